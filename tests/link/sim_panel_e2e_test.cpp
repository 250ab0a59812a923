// The simulated arm's panel while the program waits for an answer: the
// operator unplugs the simulated arm, the serial time-out question comes up,
// and the panel still takes the click that plugs the arm back in, so Retry
// goes on line again. Real boxes and clicks delivered as a person's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <string>

#include "config/settings_file.h"
#include "platform/modal_scope.h"
#include "tests/support/link_rig.h"
#include "tests/support/user_input.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::clickAsUser;
using testsupport::waitUntil;

QWidget* simulatorPanel() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == "Arm Simulator" && w->isVisible()) return w;
  }
  return nullptr;
}

QStringList buttonOrder(QMessageBox& box) {
  QList<QAbstractButton*> buttons = box.buttons();
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
  });
  QStringList texts;
  for (QAbstractButton* button : buttons) texts << button->text().remove('&');
  return texts;
}

class SimulatedArmPanel : public ::testing::Test, protected testsupport::LinkRig {
 protected:
  void SetUp() override {
    qputenv("KELMCOMM_PORT1", "sim");
    qunsetenv("ARMSIM_SCENARIO");  // a person moves the arm: the panel is shown
    main.show();
    platform::setProgramWindow(&main);
  }
  void TearDown() override {
    if (engine) engine->session().shutdown();
    dropEngine(window);
    platform::setProgramWindow(nullptr);
    qunsetenv("KELMCOMM_PORT1");
  }

  QWidget main;  // the main window: it owns the program's boxes
  testsupport::EngineWindow window;
  int positions = 0;
};

TEST_F(SimulatedArmPanel, PlugsTheArmBackInWhileTheTimeOutQuestionIsOpen) {
  ASSERT_TRUE(library.bind());
  config::setDefaultSettings(settings);
  makeEngine(window);
  engine->setWindow(&window, &main);
  engine->hooks().dispatchButtons = [this] {
    if (std::string(link.lastReply.command) == "_P") ++positions;
  };
  engine->session().requestControl();
  ASSERT_TRUE(waitUntil([&] { return positions >= 3; }, 10000));
  QWidget* panel = simulatorPanel();
  ASSERT_NE(panel, nullptr);
  auto* unplugged = panel->findChild<QCheckBox*>("unplugged");
  ASSERT_NE(unplugged, nullptr);

  // While the question is open (its own event loop runs), clear Unplugged on
  // the panel, then answer Retry.
  // A panel that does not take the click leaves the question open: after a
  // while the script answers Abort, so the test fails instead of hanging.
  enum Step { waitingForQuestion, replugging, answered, gaveUp } step = waitingForQuestion;
  QString text;
  QStringList order;
  QElapsedTimer replugTime;
  int laterQuestions = 0;
  QTimer script;
  auto answer = [](QMessageBox& box, const QString& with) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == with) clickAsUser(button);
    }
  };
  QObject::connect(&script, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (step == waitingForQuestion) {
      text = box->text();
      order = buttonOrder(*box);
      clickAsUser(unplugged);
      replugTime.start();
      step = replugging;
    } else if (step == replugging && !unplugged->isChecked()) {
      answer(*box, "&Retry");
      step = answered;
    } else if (step == replugging && replugTime.elapsed() > 3000) {
      box->done(0);
      step = gaveUp;
    } else if (step >= answered && box->isVisible()) {
      // A further question (the arm still silent after Retry) is answered
      // Abort, so that the test reports it instead of waiting for ever.
      ++laterQuestions;
      answer(*box, "&Abort");
    }
  });
  script.start(50);

  clickAsUser(unplugged);
  ASSERT_TRUE(unplugged->isChecked());
  ASSERT_TRUE(waitUntil([&] { return step >= answered; }, 15000)) << "step " << int(step);
  ASSERT_EQ(step, answered) << "the panel did not take the click while the question was open";
  EXPECT_EQ(text.toStdString(),
            "Serial Timeout!  The controller did not respond to the last command.\n\nAbort: run "
            "off line\nRetry: retry last\nIgnore: continue");
  EXPECT_EQ(order.join(", "), "Abort, Retry, Ignore");

  const int after = positions;
  ASSERT_TRUE(waitUntil([&] { return link.online && positions >= after + 5; }, 10000));
  EXPECT_FALSE(link.timeoutPromptOpen);
  EXPECT_FALSE(unplugged->isChecked());
  EXPECT_EQ(laterQuestions, 0);
}

}  // namespace
