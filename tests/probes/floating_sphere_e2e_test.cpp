// The floating-sphere calibration end to end: the Probes dialog's Stem
// Mounted against the arm emulator on its simulated port. The scenario takes
// the 25 touches as the flange poses of a known tip; the module finds the tip
// from them and the program writes it to the controller. A run cancelled in
// its third pass writes the old tip back.
#include <QDialog>
#include <QDir>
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
#include "platform/registry_key.h"
#include "probes/probe_front_end.h"
#include "probes/probes_dialog.h"
#include "probes/tip_guard.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::waitFor;
using namespace probes::probes_box;

constexpr double kTrue[3] = {0.0123, -0.0345, 2.3456};
constexpr double kOld[3] = {0.0, 0.0, 2.0};

void shoot(QWidget& w, const QString& name) {
  const QString folder = testsupport::binDir() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  w.grab().save(folder + QLatin1Char('/') + name);
}

struct SphereRun {
  const char* name;
  int cancelPass;  // 1-based pass whose dialog is cancelled; 0: none
};

class FloatingSphereEndToEnd : public testing::TestWithParam<SphereRun> {};

TEST_P(FloatingSphereEndToEnd, StemMountedFindsTheTrueTipOrWritesTheOldOneBack) {
  const SphereRun& run = GetParam();
  SettingsSandbox sandbox;
  ASSERT_TRUE(sandbox.isValid());
  qputenv("KELMCOMM_PORT1", "sim");
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("probes/floating_sphere.scn").toLocal8Bit());
  sandbox.writeSettingsFile("BAUD=115200\r\nTIP_DIAMETER_1=0.25\r\n");
  AppState state;
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  auto window = std::make_unique<MainWindow>(state, library);
  window->show();
  ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
  TipTable& tips = state.settings.controller.tipTable;
  ASSERT_TRUE(waitFor([&] { return std::fabs(tips.tipOffsets[0][2] - 2.0f) < 1e-6; }, 5000));
  const TriggerMode triggerBefore = state.settings.modes.requestedTriggerMode;

  testsupport::ScriptedDialogs dialogs;
  dialogs.setWatchdog(60000);
  bool stemEnabled = false;
  dialogs.then([&](QDialog& d) {
    stemEnabled = platform::item(&d, kStemMounted)->isEnabled();
    platform::setItemText(&d, kSphereDiameter, QStringLiteral("1.0000"));
    platform::clickItem(&d, kStemMounted);  // the whole calibration runs inside
    shoot(d, QStringLiteral("floating_sphere_%1_probes_dialog.png").arg(run.name));
    platform::clickItem(&d, kCancel);
  });
  const int passes = run.cancelPass ? run.cancelPass : 6;
  for (int pass = 1; pass <= passes; ++pass)
    dialogs.then([&, pass](QDialog& d) {
      // Full poses are polled for the touches.
      EXPECT_EQ(state.settings.modes.requestedTriggerMode, TriggerMode::F);
      EXPECT_EQ(state.buttons.currentButtonTarget.data(), &d);
      if (pass == 2) {
        waitFor([&] { return platform::itemText(&d, 1069) == "1"; }, 10000);
        shoot(d, QStringLiteral("floating_sphere_%1_pass2.png").arg(run.name));
      }
      if (pass == run.cancelPass) platform::clickItem(&d, 2);
    });
  if (!run.cancelPass) dialogs.then([](QDialog&) {});  // "Wait...", ends by itself
  window->runCommand(res::MenuCommand::probes);

  EXPECT_TRUE(stemEnabled);
  EXPECT_EQ(state.settings.modes.requestedTriggerMode, triggerBefore);
  const double* expected = run.cancelPass ? kOld : kTrue;
  // The controller holds it: a fresh status reply says so.
  ArmLink& engine = window->armLink();
  ASSERT_TRUE(waitFor([&] { return !window->probes().tipGuard().owed(); }, 5000));
  tips.tipOffsets[0] = {9, 9, 9};
  engine.requests().sendRequest(nullptr, cmd::status, engine.replies().statusHandler());
  ASSERT_TRUE(waitFor([&] { return tips.tipOffsets[0][0] != 9.0f; }, 5000));
  // Within the arm's target accuracy (its serial number gives 0.005 in).
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(tips.tipOffsets[0][i], expected[i], 0.0005) << i;
  if (!run.cancelPass) {
    EXPECT_GT(tips.currentTipError, 0.0f);
    EXPECT_LT(tips.currentTipError, probes::targetAccuracy("KA-2-10345"));
  }
  window.reset();
}

INSTANTIATE_TEST_SUITE_P(Runs, FloatingSphereEndToEnd,
                         testing::Values(SphereRun{"complete", 0}, SphereRun{"cancelled", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
