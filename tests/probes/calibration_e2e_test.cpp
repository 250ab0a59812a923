// The tip calibrations end to end: the program's windows and request engine
// against the arm emulator on its simulated port. The emulator's scenario
// takes the points with a known true tip; the controller computes the tip
// from the flange poses and the dialog shows what it answered.
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "link/comm_library.h"
#include "link/command_set.h"
#include "link/arm_link.h"
#include "platform/dialog_items.h"
#include "platform/message_box.h"
#include "probes/probe_front_end.h"
#include "probes/probes_dialog.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::waitFor;

using namespace probes::probes_box;

void shoot(QWidget& w, const QString& name) {
  const QString folder = testsupport::binDir() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  w.grab().save(folder + QLatin1Char('/') + name);
}

struct CalibrationRun {
  const char* scenario;
  int button;
  bool solvable;
  double tolerance;  // inches
  // Lock Angles on and an alignment other than the machine's while the points
  // are taken: neither changes what the controller solves from.
  bool lockedAndAligned = false;
};

constexpr double kTrue[3] = {0.0123, -0.0345, 2.3456};
constexpr double kOld[3] = {0.0, 0.0, 2.0};

class ProbeCalibrationEndToEnd : public testing::TestWithParam<CalibrationRun> {};

TEST_P(ProbeCalibrationEndToEnd, ControllerFindsTheTrueTipFromTheFlangePoses) {
  const CalibrationRun& run = GetParam();
  SettingsSandbox sandbox;
  ASSERT_TRUE(sandbox.isValid());
  qputenv("KELMCOMM_PORT1", "sim");
  qputenv("ARMSIM_SCENARIO",
          testsupport::dataPath(QStringLiteral("probes/") + run.scenario).toLocal8Bit());
  sandbox.writeSettingsFile("BAUD=115200\r\nTIP_DIAMETER_1=0.25\r\n");
  AppState state;
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  auto window = std::make_unique<MainWindow>(state, library);
  window->show();
  ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
  TipTable& tips = state.settings.controller.tipTable;
  ASSERT_TRUE(waitFor([&] { return std::fabs(tips.tipOffsets[0][2] - 2.0f) < 1e-6; }, 5000));

  if (run.lockedAndAligned) {
    state.settings.modes.lockAngles = 1;
    const float pose[6] = {10.0f, -5.0f, 3.0f, 30.0f, 20.0f, 10.0f};
    ArmLink& link = window->armLink();
    link.requests().sendRequest(nullptr, cmd::alignment(pose), RequestEngine::acceptHandler());
    link.requests().sendRequest(nullptr, cmd::status, link.replies().statusHandler());
    ASSERT_TRUE(waitFor([&] { return state.settings.controller.alignment.pose.a == 30.0f; }, 5000));
  }
  float anglesBefore[2] = {};

  testsupport::ScriptedMessageBoxes boxes;
  if (!run.solvable) boxes.answer(platform::IDOK);  // the controller's fault report
  testsupport::ScriptedDialogs dialogs;
  dialogs.setWatchdog(60000);
  probes::ProbeFrontEnd& front = window->probes();
  QString shown[3];
  const QString shot = QString::fromLatin1(run.scenario).section(QLatin1Char('.'), 0, 0);
  dialogs.then([&](QDialog& d) {
    EXPECT_EQ(platform::itemText(&d, kZ), "Z:+2.0000");
    anglesBefore[0] = state.sample.a;
    anglesBefore[1] = state.sample.b;
    shoot(d, shot + QStringLiteral("_probes_dialog.png"));
    platform::clickItem(&d, run.button);  // the procedure runs inside
    EXPECT_TRUE(waitFor(
        [&] { return front.calibrationState() != probes::CalibrationState::pending; }, 20000));
    EXPECT_TRUE(waitFor([&] { return platform::item(&d, kOk)->isEnabled(); }, 2000));
    for (int i = 0; i < 3; ++i) shown[i] = platform::itemText(&d, kX + i);
    shoot(d, shot + QStringLiteral("_probes_dialog_after.png"));
    platform::clickItem(&d, kCancel);
  });
  dialogs.then([&](QDialog& d) {
    // Left to the arm; a picture of the run half way.
    EXPECT_EQ(state.buttons.currentButtonTarget.data(), &d);
    waitFor([&] { return platform::itemText(&d, 1069) == "12"; }, 20000);
    // The sample follows the handle's tilt, Lock Angles or not.
    EXPECT_TRUE(state.sample.a != anglesBefore[0] || state.sample.b != anglesBefore[1]);
    shoot(d, shot + QStringLiteral("_in_progress.png"));
  });
  window->runCommand(res::MenuCommand::probes);

  const double* expected = run.solvable ? kTrue : kOld;
  EXPECT_EQ(front.calibrationState(),
            run.solvable ? probes::CalibrationState::good : probes::CalibrationState::failed);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(tips.tipOffsets[0][i], expected[i], run.tolerance) << i;
    EXPECT_EQ(shown[i], QString::asprintf("%c:%+5.4f", "XYZ"[i], double(tips.tipOffsets[0][i])));
  }
  // The controller holds it: a fresh status reply and tip query say the same.
  tips.tipOffsets[0] = {9, 9, 9};
  ArmLink& engine = window->armLink();
  engine.requests().sendRequest(nullptr, cmd::status, engine.replies().statusHandler());
  ASSERT_TRUE(waitFor([&] { return tips.tipOffsets[0][0] != 9.0f; }, 5000));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(tips.tipOffsets[0][i], expected[i], run.tolerance) << i;
  window.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProbeCalibrationEndToEnd,
    testing::Values(CalibrationRun{"single_hole_exact.scn", kSingleHole, true, 1e-6},
                    CalibrationRun{"single_hole.scn", kSingleHole, true, 0.0005},
                    CalibrationRun{"single_hole_no_tilt.scn", kSingleHole, false, 1e-6},
                    CalibrationRun{"sphere_exact.scn", kOneInchBall, true, 1e-6},
                    CalibrationRun{"sphere.scn", kOneInchBall, true, 0.0005},
                    CalibrationRun{"single_hole_exact.scn", kSingleHole, true, 1e-6, true}),
    [](const testing::TestParamInfo<CalibrationRun>& info) {
      std::string name = info.param.scenario;
      name = name.substr(0, name.find('.'));
      return info.param.lockedAndAligned ? name + "_locked_aligned" : name;
    });

}  // namespace
