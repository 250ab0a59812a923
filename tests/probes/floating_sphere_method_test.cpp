// The probe library's "Non KelmArm Sphere" method on the library double: the
// record's tip is cleared, the touches come through the arm's buttons, and
// the record's new values go to the controller with the wait for its reply.
#include <QDialog>
#include <gtest/gtest.h>

#include "capture/button_targets.h"
#include "link/position_sample.h"
#include "platform/registry_key.h"
#include "platform/run_dialog.h"
#include "probes/floating_sphere_calibration.h"
#include "probes/probe_front_end.h"
#include "tests/calib/sphere_touches.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/scripted_responders.h"

namespace {

// Runs the method against a front end built on the settings dialogs fixture, whose double records
// the commands sent. A test plays both sides: touch stands for the arm, and completing the last
// command stands for the controller's reply.
class SphereMethodTest : public SettingsDialogsTest {
 protected:
  void SetUp() override {
    SettingsDialogsTest::SetUp();
    settings.user.beepOnCapture = 0;
    settings.controller.unitFactor = 25.4;
    // Built here and not as a plain member, because it needs the engine that the base SetUp
    // provides.
    front = std::make_unique<probes::ProbeFrontEnd>(
        probes::ProbeContext{settings, link, *engine, buttons, [this] { return context(); }, {}},
        &libraryLink);
    libraryLink.makeReplyEvent();
    record = emptyProbeLibraryRecord();
    // Tip 2 ties the test together: the commands start with "_a2", the replies with "2", and the
    // record's row 2 is the one that changes.
    record.currentTip = 2;
    record.tipOffsets[2][2] = 76.2;  // 3 in, as the record holds display units
    record.tipErrors[2] = 0.02;
    record.tipDiameter = 6.35;
    record.sphereDiameter = 25.4;
    touches = testsupport::sphereTouches(scene, 25);
    online(470);
  }
  void TearDown() override {
    // The front end refers to the base fixture's link and engine, so it goes before the base takes
    // those down.
    front.reset();
    SettingsDialogsTest::TearDown();
  }

  void touch(const calib::SphereTouch& t) {
    PositionSample sample;
    sample.x = float(t.x * 25.4);
    sample.y = float(t.y * 25.4);
    sample.z = float(t.z * 25.4);
    sample.a = float(t.a);
    sample.b = float(t.b);
    sample.c = float(t.c);
    // This loop variable hides the fixture's front end of the same name. The pair of buttons takes
    // one step, with a released sample after each press.
    for (bool front : {true, false}) {
      sample.front = front;
      sample.back = !front;
      dispatchButtons(buttons, sample, settings);
      sample.front = sample.back = false;
      dispatchButtons(buttons, sample, settings);
    }
  }

  testsupport::SphereScene scene;
  std::vector<calib::SphereTouch> touches;
  ProbeLibraryLink libraryLink;
  ButtonTargetRegistry buttons;
  std::unique_ptr<probes::ProbeFrontEnd> front;
  ProbeLibraryRecord record{};
};

TEST_F(SphereMethodTest, TheRecordTakesTheSolvedTipAndTheControllerIsWaitedFor) {
  testsupport::ScriptedDialogs dialogs;
  int next = 0;
  // The steps are captured by value, since they change with the loop, and next by reference, so
  // the passes carry on through the 25 touches.
  for (int steps : {4, 4, 4, 4, 4, 5})
    dialogs.then([&, steps](QDialog&) {
      for (int i = 0; i < steps; ++i) touch(touches[std::size_t(next++)]);
    });
  dialogs.then([](QDialog&) {});  // "Wait...": ends at the done event
  std::string written;
  dialogs.then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Probe Calibration");
    written = dbl.command(dbl.sentCount() - 1);
    // The controller answers with the tip number first, so the digit is taken from the command
    // itself: in "_a2 ..." it is the character at index 2. This reply is what lets the waiting
    // dialog end.
    dbl.complete(dbl.sentCount() - 1, written.substr(2, 1) + " 6.35 -3.81 114.3 0.00100\r\n");
  });
  EXPECT_EQ(probes::runSphereMethod(*front, nullptr, record), 1);
  // The first command after the mark clears the tip, so the touches are taken with zero offsets;
  // the solved values follow in the last command.
  EXPECT_EQ(dbl.command(mark), "_a2 0000.0000 0000.0000 0000.0000 000.00000\r\n");
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(record.tipOffsets[2][k], scene.tip[k] * 25.4, 0.003);
  EXPECT_GT(record.tipErrors[2], 0.0);
  EXPECT_EQ(written.substr(0, 4), "_a2 ");
  // The command carries coordinates with a sign and nine characters, as 76.2 becomes "+076.2000",
  // so the record's new z is looked for in that form.
  EXPECT_NE(written.find(QString::asprintf("%+09.4f", record.tipOffsets[2][2]).toStdString()),
            std::string::npos)
      << written;
  // Once the controller has answered, no tip remains to be written back.
  EXPECT_FALSE(front->tipGuard().owed());
  EXPECT_EQ(settings.modes.requestedTriggerMode, settings.modes.triggerMode);
}

TEST_F(SphereMethodTest, ACancelledRunWritesTheRecordsOldTipBack) {
  testsupport::ScriptedDialogs dialogs;
  // Result 0 ends the first pass, and the next dialog is already the wait for the old tip to be
  // written.
  dialogs.then([](QDialog& d) { platform::endDialog(d, 0); });
  std::string written;
  dialogs.then([&](QDialog&) {
    written = dbl.command(dbl.sentCount() - 1);
    dbl.complete(dbl.sentCount() - 1, "2 0 0 76.2 0.02\r\n");
  });
  EXPECT_EQ(probes::runSphereMethod(*front, nullptr, record), 0);
  // The tip was cleared before the pass, so the record's old values, 76.2 and error 0.02, must go
  // out again in full.
  EXPECT_EQ(written, "_a2 +000.0000 +000.0000 +076.2000 +00.02000\r\n");
  EXPECT_EQ(record.tipOffsets[2][2], 76.2);
  EXPECT_FALSE(front->tipGuard().owed());
}

TEST_F(SphereMethodTest, WithoutASphereDiameterNothingIsClearedOrSent) {
  record.sphereDiameter = 0;  // and nothing stored either
  boxes.clear();
  EXPECT_EQ(probes::runSphereMethod(*front, nullptr, record), 0);
  // The diameter is checked before the tip is cleared: a refusal shows one message box and sends
  // no command.
  EXPECT_EQ(dbl.sentCount(), mark);
  ASSERT_EQ(boxes.size(), 1u);
  // The stored diameter (inches) stands in for the record's.
  platform::RegistryKey key;
  key.setDouble(QString::fromLatin1(probes::kFloatingSphereDiameterValue), 1.0);
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([](QDialog& d) { platform::endDialog(d, 0); });
  dialogs.then([&](QDialog&) { dbl.complete(dbl.sentCount() - 1, "2 0 0 76.2 0.02\r\n"); });
  EXPECT_EQ(probes::runSphereMethod(*front, nullptr, record), 0);
  // The run is cancelled again, so the result is 0 as before; commands sent past the mark are what
  // show that the stored diameter let it start.
  EXPECT_GT(dbl.sentCount(), mark);
}

}  // namespace
