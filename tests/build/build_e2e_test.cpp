// Build mode end to end: a measured file translated to ACL by our translation,
// the program against the arm emulator on a pseudo-terminal, and a scenario
// that moves the probe onto each target and steps with FRONT and BACK.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "build/build_mode_dialog.h"
#include "files/translate.h"
#include "link/comm_library.h"
#include "link/position_tasks.h"
#include "link/arm_link.h"
#include "platform/dialog_items.h"
#include "resources/main_menu.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QDialog>
#include <QMenuBar>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace ctl = build::ctl;

QStringList fileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll()).split("\r\n");
}

TEST(BuildEndToEnd, TheProbeIsGuidedOntoEachTargetAndFrontStepsOn) {
  SettingsSandbox sandbox;
  ASSERT_TRUE(sandbox.isValid());
  sandbox.writeSettingsFile(
      "BAUD=115200\r\nTOGGLE_DRO=0\r\nBUILD_MODE_XYZ=0.010000\r\nBUILD_MODE_IJK=0.010000\r\n"
      "BUILD_MODE_PLANE=3\r\n");

  // The targets: the measured file translated to ACL.
  files::TranslateRequest request;
  request.inputPath = testsupport::dataPath("build/targets.vrn");
  request.outputPath = sandbox.filePath("targets.acl");
  request.format = files::TranslateFormat::Acl;
  files::TranslateProgress quiet;
  ASSERT_TRUE(files::translateDataFile(request, quiet).ok());
  const QStringList acl = fileLines(request.outputPath);
  ASSERT_EQ(acl.size(), 7);  // six lines and the end after the last CR LF
  EXPECT_EQ(acl[0], "GOTO/1.00000,2.00000,3.00000,-0.00000,0.00000,-1.00000");
  EXPECT_EQ(acl[1], "FOR_0002 second bore");

  qputenv("KELMCOMM_PORT1", "sim");
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("build/targets.scn").toLocal8Bit());
  AppState state;
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  auto window = std::make_unique<MainWindow>(state, library);
  window->show();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return window->windowTitle().contains("[Point Probe]"); }, 10000))
      << window->windowTitle().toStdString();

  // What the dialog shows, line number and status, each change once.
  QStringList seen;
  QStringList planes;
  const QString shots = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
  testsupport::ScriptedFileDialogs files;
  files.answer(request.outputPath);
  testsupport::ScriptedDialogs dialogs;
  dialogs.setWatchdog(40000);
  dialogs.then([&](QDialog& dialog) {
    auto* build = dynamic_cast<build::BuildModeDialog*>(&dialog);
    ASSERT_NE(build, nullptr);
    EXPECT_TRUE(state.buttons.isCurrent(&dialog));
    EXPECT_EQ(window->armLink().polling().tasks().currentSlot(state.settings.modes),
              TaskSlot::buildMode);
    platform::clickItem(&dialog, ctl::fileButton);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const QString now = platform::itemText(&dialog, ctl::lineNumber) + ":" +
                          platform::itemText(&dialog, ctl::status);
      if (seen.isEmpty() || seen.last() != now) {
        seen << now;
        planes << platform::itemText(&dialog, ctl::labelTipHorizontal).simplified();
        if (!shots.isEmpty() && (now == "1:OFF" || now == "3:ON"))
          dialog.grab().save(shots + "/build_" + QString(now).replace(':', '_') + ".png");
      }
    });
    watch.start(10);
    // BACK at the end returns to the second target with the probe on the third.
    const bool done = testsupport::waitUntil(
        [&] { return seen.size() > 1 && seen.last() == "3:OFF" && seen.contains("4:ON"); }, 30000);
    EXPECT_TRUE(done) << seen.join(" ").toStdString();
    watch.stop();
    platform::clickItem(&dialog, 2);
  });
  // The Build menu's "&Build..." item, as the operator chooses it.
  window->updateMenuState();
  QAction* buildItem = res::menuAction(window->menuBar(), res::MenuCommand::build);
  ASSERT_NE(buildItem, nullptr);
  ASSERT_TRUE(buildItem->isEnabled());
  EXPECT_EQ(buildItem->text(), "&Build...");
  buildItem->trigger();

  const QStringList expected = {"1:OFF", "1:ON",  "2:TEXT", "3:OFF",
                                "3:ON",  "4:OFF", "4:ON",   "3:OFF"};
  EXPECT_EQ(seen, expected) << seen.join(" ").toStdString();
  // AUTO chose the plane of each target: (0,0,-1) XY, (-1,0,0) YZ, (0,1,0) XZ.
  if (seen == expected) {
    EXPECT_EQ(planes[1], "(-) X (+)");
    EXPECT_EQ(planes[4], "(-) Y (+)");
    EXPECT_EQ(planes[6], "(-) X (+)");
  }
  // FRONT and BACK went to build mode only; the buffer window has the
  // buttons back and recorded nothing.
  EXPECT_TRUE(state.buttons.isCurrent(window->bufferWindow()));
  EXPECT_EQ(window->armLink().polling().tasks().currentSlot(state.settings.modes),
            TaskSlot::singlePoint);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 0u);
  EXPECT_FALSE(state.capture.capturePending);

  window.reset();
  library.unload();
  qunsetenv("KELMCOMM_PORT1");
  qunsetenv("ARMSIM_SCENARIO");
}

}  // namespace
