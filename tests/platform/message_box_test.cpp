/*
 * Tests messageBox(), which takes Windows-style flags and returns the number of the chosen button,
 * first with a scripted responder and then on the real QMessageBox. A real box blocks in its own
 * event loop, so showRealBox() queues a timer beforehand that inspects the box and closes it from
 * inside that loop. The tests cover button order, default button, icon and answer for each set of
 * flags, the order under several desktop layouts, the width needed by the caption, and which
 * windows a box blocks.
 */
#include "platform/message_box.h"
#include "platform/modal_scope.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/user_input.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The text is compared whole, with its mnemonic mark: "&Yes" finds the button, "Yes" does not.
QAbstractButton* buttonWithText(QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Runs `check` on the real box once it is shown, then clicks the button with
// the text `click` (or, for an empty text, closes the box without a button).
int showRealBox(unsigned flags, const QString& click,
                const std::function<void(QMessageBox&)>& check, QWidget* owner = nullptr,
                const QString& caption = "the caption") {
  // The timer has to be queued before messageBox() is called, because that call does not return
  // until the box is closed.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    check(*box);
    if (click.isEmpty()) {
      // Closes the box with no button clicked, so messageBox() has to derive an answer from the
      // flags.
      box->reject();
    } else {
      QAbstractButton* button = buttonWithText(*box, click);
      ASSERT_NE(button, nullptr) << click.toStdString();
      button->click();
    }
  });
  return messageBox(owner, "the text", caption, flags);
}

// The texts of the box's buttons as they stand, left to right.
QStringList buttonOrder(QMessageBox& box) {
  QList<QAbstractButton*> buttons = box.buttons();
  // The box's button list need not follow the layout, so the buttons are sorted by their position
  // on the screen. This needs a box that is already shown and laid out.
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
  });
  QStringList texts;
  for (QAbstractButton* button : buttons) texts << button->text();
  return texts;
}

// A style that lays dialog buttons out as one of the desktops does.
class ButtonLayoutStyle : public QProxyStyle {
 public:
  explicit ButtonLayoutStyle(int layout) : layout_(layout) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // Only the button layout is overridden; every other hint comes from the base style.
    if (hint == SH_DialogButtonLayout) return layout_;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

 private:
  int layout_;
};

}  // namespace
TEST(MessageBox, ResponderRecordsEveryBoxAndAnswersFromItsScript) {
  testsupport::ScriptedMessageBoxes boxes;
  // The answers are used up in the order given, IDNO for the first box and IDRETRY for the second.
  boxes.answer(IDNO, "Reset?\n\nAll settings");
  boxes.answer(IDRETRY);
  QWidget owner;
  EXPECT_EQ(messageBox(&owner, "Reset?\n\nAll settings", "KelmArm",
                       MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(messageBox(nullptr, "Serial Timeout!", "", MB_ABORTRETRYIGNORE | MB_SYSTEMMODAL),
            IDRETRY);
  ASSERT_EQ(boxes.records().size(), 2u);
  EXPECT_EQ(boxes.records()[0].text, "Reset?\n\nAll settings");
  EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
  // The flags are recorded as passed, with icon, default button and modality bits still in them.
  EXPECT_EQ(boxes.records()[0].flags, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
  EXPECT_TRUE(boxes.records()[0].hasOwner);
  // An empty caption shows "Error".
  EXPECT_EQ(boxes.records()[1].caption, "Error");
  EXPECT_FALSE(boxes.records()[1].hasOwner);
  EXPECT_EQ(boxes.records()[1].flags, unsigned(MB_ABORTRETRYIGNORE | MB_SYSTEMMODAL));
}

// One set of flags with all that the real box must show and answer for it.
struct RealBoxCase {
  unsigned flags;
  // The buttons, left to right, with the answer each gives.
  std::vector<std::pair<QString, int>> buttons;
  QString defaultButton;
  QMessageBox::Icon icon;
  // In the rows below, a box with a Cancel button answers IDCANCEL when closed; one without
  // answers as its default button, so Abort, Retry, Ignore gives IDABORT, or IDRETRY with
  // MB_DEFBUTTON2.
  int closeAnswer;  // closed without a button
};

class RealMessageBox : public testing::TestWithParam<RealBoxCase> {};

TEST_P(RealMessageBox, ShowsTheButtonsInOrderWithIconAndDefaultAndAnswersWithTheirNumbers) {
  const RealBoxCase& c = GetParam();
  QStringList order;
  for (const auto& shown : c.buttons) order << shown.first;
  // A click closes the box, so a new one is opened for each button and one more for closing
  // without a button: a row of three buttons opens four boxes.
  for (const auto& [button, expected] : c.buttons) {
    const int answer = showRealBox(c.flags, button, [&](QMessageBox& box) {
      EXPECT_EQ(box.text(), "the text");
      EXPECT_EQ(box.windowTitle(), "the caption");
      EXPECT_EQ(box.icon(), c.icon);
      EXPECT_EQ(buttonOrder(box).join(", "), order.join(", "));
      // A failed assertion leaves only this check; showRealBox() still clicks the button, so the
      // box does not stay open.
      ASSERT_NE(box.defaultButton(), nullptr);
      EXPECT_EQ(box.defaultButton()->text(), c.defaultButton);
    });
    EXPECT_EQ(answer, expected) << button.toStdString();
  }
  EXPECT_EQ(showRealBox(c.flags, QString(), [](QMessageBox&) {}), c.closeAnswer);
}

// The last row tells the two closing rules apart: Retry is the default there, yet closing the box
// answers IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Flags, RealMessageBox,
    testing::Values(RealBoxCase{MB_OK, {{"OK", IDOK}}, "OK", QMessageBox::NoIcon, IDOK},
                    RealBoxCase{MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
                                {{"OK", IDOK}, {"Cancel", IDCANCEL}},
                                "Cancel",
                                QMessageBox::Question,
                                IDCANCEL},
                    RealBoxCase{MB_ABORTRETRYIGNORE | MB_ICONHAND,
                                {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}},
                                "&Abort",
                                QMessageBox::Critical,
                                IDABORT},
                    RealBoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2,
                                {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}},
                                "&Retry",
                                QMessageBox::NoIcon,
                                IDRETRY},
                    RealBoxCase{MB_YESNOCANCEL | MB_ICONASTERISK | MB_DEFBUTTON3,
                                {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}},
                                "Cancel",
                                QMessageBox::Information,
                                IDCANCEL},
                    RealBoxCase{MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                                {{"&Yes", IDYES}, {"&No", IDNO}},
                                "&No",
                                QMessageBox::Warning,
                                IDNO},
                    RealBoxCase{MB_RETRYCANCEL,
                                {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}},
                                "&Retry",
                                QMessageBox::NoIcon,
                                IDCANCEL}));

// Every desktop's button layout keeps the order the button set names.
TEST(MessageBox, ButtonOrderHoldsUnderEveryDesktopLayout) {
  // Left to itself, QDialogButtonBox arranges buttons by their role in an order that differs
  // between these layouts.
  const int layouts[] = {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout,
                         QDialogButtonBox::KdeLayout, QDialogButtonBox::GnomeLayout,
                         QDialogButtonBox::AndroidLayout};
  for (int layout : layouts) {
    // No delete is needed: the application takes ownership of the style set on it, and the proxy
    // style takes ownership of its base.
    auto* style = new ButtonLayoutStyle(layout);
    style->setBaseStyle(QStyleFactory::create("Fusion"));
    QApplication::setStyle(style);
    for (const auto& [flags, order] : std::vector<std::pair<unsigned, QStringList>>{
             {MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}},
             {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}},
             {MB_YESNO, {"&Yes", "&No"}},
             {MB_OKCANCEL, {"OK", "Cancel"}}}) {
      // The last button is clicked merely to close the box; the answer is not looked at here.
      showRealBox(flags, order.back(), [&](QMessageBox& box) {
        EXPECT_EQ(buttonOrder(box).join(", "), order.join(", ")) << "layout " << layout;
      });
    }
  }
}

TEST(MessageBox, TheBoxIsWideEnoughForItsWholeCaption) {
  const QString caption = "Translation of the measurement file to the selected format";
  showRealBox(
      MB_OK, "OK",
      [&](QMessageBox& box) {
        // The box's text is short, so the caption has to set the width. It is measured in bold,
        // normally the wider face, with 100 pixels on top.
        QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        title.setBold(true);
        EXPECT_GE(box.width(), QFontMetrics(title).horizontalAdvance(caption) + 100);
      },
      nullptr, caption);
}

// Boxes of every modality block the program's windows and nothing else: a
// window of the process that the program does not own stays usable.
TEST(MessageBox, BoxesBlockTheProgramsWindowsOnly) {
  QWidget main;
  auto* mainButton = new QPushButton("main", &main);
  main.show();
  // It has no parent and is never named as the program's window, so a window-modal box on main
  // must leave it alone.
  QWidget stranger;  // as the simulated arm's panel
  auto* strangerButton = new QPushButton("stranger", &stranger);
  stranger.show();
  int mainClicks = 0, strangerClicks = 0;
  QObject::connect(mainButton, &QPushButton::clicked, [&] { ++mainClicks; });
  QObject::connect(strangerButton, &QPushButton::clicked, [&] { ++strangerClicks; });
  // From here on a box without an owner takes main as its parent, which the null owner in the loop
  // below checks.
  platform::setProgramWindow(&main);
  int boxes = 0;
  // Three modalities with two owners each make six boxes.
  for (unsigned modality : {MB_APPLMODAL, MB_TASKMODAL, MB_SYSTEMMODAL}) {
    for (QWidget* owner : {&main, static_cast<QWidget*>(nullptr)}) {
      showRealBox(
          MB_OK | modality, "OK",
          [&](QMessageBox& box) {
            // Task and system modality do not widen the block: the box stays window modal, and
            // MB_SYSTEMMODAL only adds staying on top.
            EXPECT_EQ(box.windowModality(), Qt::WindowModal);
            EXPECT_EQ(box.parentWidget(), &main);
            EXPECT_EQ(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                      modality == MB_SYSTEMMODAL);
            EXPECT_FALSE(box.windowFlags() & Qt::WindowMinMaxButtonsHint);
            // Calling click() on the button would bypass modality; the click has to arrive as user
            // input for the block to count.
            testsupport::clickAsUser(mainButton);
            testsupport::clickAsUser(strangerButton);
            ++boxes;
          },
          owner);
    }
  }
  // Shows that the checks really ran in all six boxes; without it, zero clicks on the main button
  // would prove nothing.
  EXPECT_EQ(boxes, 6);
  EXPECT_EQ(mainClicks, 0);
  EXPECT_EQ(strangerClicks, 6);
  // Clears the pointer to main, a local of this test, and sets up the case below.
  platform::setProgramWindow(nullptr);
  // Before the main window exists a box without owner blocks everything.
  showRealBox(MB_OK, "OK", [&](QMessageBox& box) {
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    testsupport::clickAsUser(strangerButton);
  });
  // The count stays at 6: the click made during the last box was blocked, since that box is
  // application modal.
  EXPECT_EQ(strangerClicks, 6);
}
