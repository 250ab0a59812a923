// A guided job end to end: the program's windows and request engine against
// the arm emulator on a pseudo-terminal; the emulator's scenario moves the
// probe and presses the buttons, and nothing else drives the dialog.
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "digitize/digitize_dialog.h"
#include "link/comm_library.h"
#include "platform/dialog_items.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::waitFor;

TEST(DigitizeEndToEnd, ThreeStepJobDrivenByTheArmButtonsFillsTheHitList) {
  SettingsSandbox sandbox;
  ASSERT_TRUE(sandbox.isValid());
  qputenv("KELMCOMM_PORT1", "sim");
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("digitize/three_step_job.scn").toLocal8Bit());
  sandbox.writeSettingsFile("BAUD=115200\r\nTOGGLE_DRO=1\r\n");
  AppState state;
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  auto window = std::make_unique<MainWindow>(state, library);
  window->show();
  ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000))
      << window->windowTitle().toStdString();
  QObject* bufferTarget = state.buttons.currentButtonTarget.data();
  ASSERT_NE(bufferTarget, nullptr);

  DigitizeSetup setup;
  setup.title = "Define User Plane";
  setup.textId = 69;
  setup.pictureId = 143;
  setup.stepCount = 3;
  setup.maxHits = 50;
  setup.minHits = 1;
  setup.allowStepping = true;
  setup.allowDelete = true;

  testsupport::ScriptedDialogs dialogs;
  dialogs.setWatchdog(25000);
  dialogs.then([&](QDialog& dialog) {
    // The dialog is left to the arm.
    EXPECT_EQ(state.buttons.currentButtonTarget.data(), &dialog);
  });
  DigitizeHost host;
  host.buttons = &state.buttons;
  DigitizeOutcome outcome = runDigitizeJob(window.get(), host, setup, 1025);
  EXPECT_EQ(outcome.result, 1);

  struct Hit {
    uint32_t step;
    float x, y, z, b, c;
  };
  const Hit expected[] = {
      {0, 1, 2, 3, 0, 0}, {0, 1.5f, 2, 3, 0, 0}, {1, 5, 0, 0, 90, 0}, {2, 0, 7, 0, 0, 45}};
  const HitRecord* hit = outcome.hits.head;
  for (const Hit& e : expected) {
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->step, e.step);
    EXPECT_NEAR(hit->x, e.x, 1e-3);
    EXPECT_NEAR(hit->y, e.y, 1e-3);
    EXPECT_NEAR(hit->z, e.z, 1e-3);
    EXPECT_NEAR(hit->b, e.b, 1e-2);
    EXPECT_NEAR(hit->c, e.c, 1e-2);
    hit = hit->next;
  }
  EXPECT_EQ(hit, nullptr);
  // The buffer window has the buttons again and took none of the presses.
  EXPECT_EQ(state.buttons.currentButtonTarget.data(), bufferTarget);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 0u);

  window.reset();
  library.unload();
  qunsetenv("KELMCOMM_PORT1");
  qunsetenv("ARMSIM_SCENARIO");
}

}  // namespace
