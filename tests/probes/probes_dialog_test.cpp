/*
 * The tests here open the Probes dialog through a ProbeFrontEnd that is given no probe library
 * link, and work its controls from a scripted step. Each test then compares three things: the text
 * and state of the controls, the commands the communications double recorded since mark, and the
 * tip table in the settings. The tip data set up before each test is the source of the expected
 * texts, so a change there changes the expected strings too.
 */
#include <QDialog>
#include <QTest>
#include <QLineEdit>
#include <QWidget>

#include "capture/button_targets.h"
#include "platform/dialog_items.h"
#include "platform/registry_key.h"
#include "probes/probe_front_end.h"
#include "probes/probes_dialog.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/scripted_responders.h"

namespace {

using namespace probes::probes_box;
using testsupport::ScriptedDialogs;

class ProbesDialogTest : public SettingsDialogsTest {
 protected:
  // The base set-up has to come first, since the front end is built from its settings, link and
  // engine. Tip 1 is current, so an untouched dialog shows Z 2.5, diameter 0.25 and error 0.0006.
  void SetUp() override {
    SettingsDialogsTest::SetUp();
    TipTable& t = settings.controller.tipTable;
    t.tipOffsets = {{{0, 0, 2}, {0, 0, 2.5f}, {0.1f, -0.2f, 3}, {0, 1, 3}}};
    t.tipDiameters = {0.0f, 0.25f, 0.125f, 0.5f};
    t.currentTip = 1;
    t.currentTipError = 0.0006f;
    front = std::make_unique<probes::ProbeFrontEnd>(
        probes::ProbeContext{settings, link, *engine, buttons, [this] { return context(); }, {}},
        nullptr);
  }
  // The front end goes before the base fixture takes down the engine and link it was built on.
  void TearDown() override {
    front.reset();
    SettingsDialogsTest::TearDown();
  }

  // Opens Settings > Probes with one scripted step.
  void run(ScriptedDialogs::Step step) {
    // The script is local to this call, so the step must be queued before openProbes and has run
    // by the time that returns. Checks after run() therefore see the closed dialog's effects.
    ScriptedDialogs dialogs;
    dialogs.then(std::move(step));
    front->openProbes(nullptr);
  }

  ButtonTargetRegistry buttons;
  std::unique_ptr<probes::ProbeFrontEnd> front;
};

// A control that does not exist counts as disabled.
bool enabled(QDialog& d, int id) {
  QWidget* w = platform::item(&d, id);
  return w && w->isEnabled();
}

TEST_F(ProbesDialogTest, OffLineShowsTheStoredValuesWithTipAndCalibrationControlsOff) {
  settings.controller.controllerVersion = 470;
  run([&](QDialog& d) {
    EXPECT_TRUE(platform::isChecked(&d, kTipFirst + 1));
    EXPECT_EQ(platform::itemText(&d, kZ), "Z:+2.5000");
    EXPECT_EQ(platform::itemText(&d, kDiameter), "0.2500");
    EXPECT_EQ(platform::itemText(&d, kErrorValue), "0.0006");
    for (int id : {kTipFirst, kTipFirst + 1, kTipFirst + 2, kTipFirst + 3, kDiameter, kSingleHole,
                   kOneInchBall, kEnterLength, kStemMounted})
      EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_TRUE(enabled(d, kOk));
    platform::clickItem(&d, kCancel);
  });
  EXPECT_EQ(dbl.sentCount(), mark);
}

TEST_F(ProbesDialogTest, RadioThenOkSelectsTheTipAndCancelSendsNothing) {
  online(470);
  run([&](QDialog& d) {
    platform::clickItem(&d, kTipFirst + 2);
    EXPECT_EQ(platform::itemText(&d, kX), "X:+0.1000");
    EXPECT_EQ(platform::itemText(&d, kDiameter), "0.1250");
    EXPECT_FALSE(enabled(d, kErrorValue));  // not the controller's tip
    platform::clickItem(&d, kCancel);
  });
  EXPECT_EQ(sentSinceMark(), "_G");
  EXPECT_EQ(settings.controller.tipTable.currentTip, 1);

  // Moving mark drops the first run's request, so the next comparison holds only what the second
  // opening and its OK sent.
  mark = dbl.sentCount();
  run([&](QDialog& d) {
    platform::clickItem(&d, kTipFirst + 2);
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(sentSinceMark(), "_G _H2\r\n _G");
  EXPECT_EQ(settings.controller.tipTable.currentTip, 2);
}

// The dialog must not write back a whole copy of the settings taken when it opened: the mode
// changed while it was open has to survive OK, next to the new diameter.
TEST_F(ProbesDialogTest, OkMergesOnlyTheProbeFields) {
  online(470);
  run([&](QDialog& d) {
    // A calibration run switched the trigger mode meanwhile.
    settings.modes.triggerMode = TriggerMode::K;
    platform::setItemText(&d, kDiameter, QStringLiteral("0.1875"));
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(settings.modes.triggerMode, TriggerMode::K);
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipDiameters[1], 0.1875f);
  EXPECT_TRUE(settingsFileWritten());
}

TEST_F(ProbesDialogTest, RefusedDiameterKeepsTheOldValueAndNothingIsSent) {
  online(470);
  for (const char* bad : {"", "-1", "nan", "2.5", "1x"}) {
    SCOPED_TRACE(bad);
    boxes.clear();
    mark = dbl.sentCount();
    run([&](QDialog& d) {
      platform::setItemText(&d, kDiameter, QString::fromLatin1(bad));
      platform::clickItem(&d, kOneInchBall);  // refused: no procedure opens
      // The text is entered again because a refusal puts the stored value back in the field, as
      // the check after OK shows.
      platform::setItemText(&d, kDiameter, QString::fromLatin1(bad));
      platform::clickItem(&d, kOk);  // refused: the dialog stays
      EXPECT_EQ(platform::itemText(&d, kDiameter), "0.2500");
      platform::clickItem(&d, kCancel);
    });
    // One message for each of the two refused clicks; the list is cleared for every bad value.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(sentSinceMark(), "_G");
    EXPECT_FLOAT_EQ(settings.controller.tipTable.tipDiameters[1], 0.25f);
  }
}

TEST_F(ProbesDialogTest, StatusReplyOfTheDialogRefreshesIt) {
  online(470);
  run([&](QDialog& d) {
    // Opening the dialog on line sends a status request, which is the newest entry at this point.
    const int request = dbl.sentCount() - 1;
    ASSERT_EQ(dbl.command(request), "_G");
    dbl.complete(request, statusReply("4.70", 1.0, "KA1234", 3));
    // The reply is handled in the event loop, so the test waits for it, for at most 100 rounds of
    // 10 ms.
    for (int i = 0; i < 100 && !platform::isChecked(&d, kTipFirst + 3); ++i) QTest::qWait(10);
    EXPECT_TRUE(platform::isChecked(&d, kTipFirst + 3));
    // X can only come from the reply, as the stored X of tip 3 is 0. The diameter is the stored
    // entry for tip 3.
    EXPECT_EQ(platform::itemText(&d, kX), "X:+4.1000");
    EXPECT_EQ(platform::itemText(&d, kDiameter), "0.5000");
    platform::clickItem(&d, kCancel);
  });
}

}  // namespace
