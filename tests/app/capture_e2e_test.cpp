// The road of a measured point, end to end: the program's windows and request
// engine against the arm emulator on a pseudo-terminal, through the real
// communications library. The emulator plays a scenario that clicks FRONT and
// BACK at known poses.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "files/buffer_text.h"
#include "link/comm_library.h"
#include "link/arm_link.h"
#include "platform/dialog_items.h"
#include "resources/main_menu.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::fileBytes;
using testsupport::waitFor;

class CaptureEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    qputenv("KELMCOMM_PORT1", "sim");
    sandbox.writeSettingsFile("BAUD=115200\r\nTOGGLE_DRO=1\r\n");
  }
  void TearDown() override {
    window.reset();
    library.unload();
    qunsetenv("KELMCOMM_PORT1");
    qunsetenv("ARMSIM_SCENARIO");
  }

  SettingsSandbox sandbox;
  AppState state;
  CommLibrary library;
  std::unique_ptr<MainWindow> window;
};

TEST_F(CaptureEndToEnd, PointsTakenWithTheArmButtonsAreSavedRemeasuredAndCompacted) {
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("app/measure_points.scn").toLocal8Bit());
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  QStringList titles;
  window = std::make_unique<MainWindow>(state, library);
  QObject::connect(window.get(), &QWidget::windowTitleChanged,
                   [&](const QString& title) { titles << title; });
  window->show();

  ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000))
      << window->windowTitle().toStdString();
  EXPECT_EQ(window->windowTitle(), "Moravel 3D - On Line - [Point Probe]");
  EXPECT_TRUE(titles.contains("Moravel 3D - On Line - [Getting Info...]"));

  // FRONT shows the pending point in the capture band; BACK appends its line.
  ASSERT_TRUE(waitFor([&] { return state.capture.capturePending; }, 8000));
  EXPECT_NEAR(state.capture.capturedPoint.x, 1.0f, 1e-3);
  ASSERT_TRUE(waitFor([&] { return state.dataBuffer.lastPointIndex == 3; }, 8000));
  BufferWindow* buffer = window->bufferWindow();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->nextIndexField()->text(), "4");
  EXPECT_FALSE(state.capture.capturePending);
  // Only one position request is ever in flight.
  EXPECT_LE(window->armLink().requests().outstandingPositionRequests(), 1);

  const QString header = "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)";
  const QString p1 = "0001 +0001.0000 +0002.0000 +0003.0000 +0010.0000 +0020.0000 +0030.0000";
  const QString p2 = "0002 -0004.5000 +0005.2500 -0006.0000 +0000.0000 +0090.0000 +0000.0000";
  const QString p3 = "0003 +0010.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000";
  EXPECT_EQ(buffer->bufferText()->text(), header + "\n" + p1 + "\n" + p2 + "\n" + p3 + "\n");

  // The readout shows the probe where the scenario left it.
  ASSERT_NE(window->readoutWindow(), nullptr);
  EXPECT_EQ(window->readoutWindow()->rememberedText(0), "+0010.0000\" ");

  // MORAVEL_SCREENSHOT_DIR keeps pictures of the windows for a look.
  const QString shots = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    window->grab().save(shots + "/main_window.png");
    window->readoutWindow()->grab().save(shots + "/readout.png");
  }

  // Save As writes the exact bytes, CR LF.
  const QString path = sandbox.filePath("part.vrn");
  {
    testsupport::ScriptedFileDialogs files;
    files.answer(path);
    window->runCommand(res::MenuCommand::saveAs);
  }
  EXPECT_EQ(fileBytes(path),
            (header + "\r\n" + p1 + "\r\n" + p2 + "\r\n" + p3 + "\r\n").toLatin1());
  EXPECT_FALSE(state.dataBuffer.dataFileModified);
  EXPECT_TRUE(window->windowTitle().contains(path)) << window->windowTitle().toStdString();

  // The Next Index field set back to 2 and a remark for it; the arm then
  // measures point 2 again.
  buffer->nextIndexField()->setText("2");
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([](QDialog& dialog) {
    platform::setItemText(&dialog, 1140, "second bore");
    platform::clickItem(&dialog, 1);
  });
  window->runCommand(res::MenuCommand::remark);
  ASSERT_TRUE(waitFor([&] { return buffer->nextIndexField()->text() == "3"; }, 8000));
  const QString p2again = "0002 +0007.0000 +0008.0000 +0009.0000 +0000.0000 +0000.0000 +0000.0000";
  EXPECT_TRUE(
      buffer->bufferText()->text().endsWith(p3 + "\nREM  FOR_0002 second bore\n" + p2again + "\n"));

  // Delete Point with a range, then Save: the compacted file.
  dialogs.then([](QDialog& dialog) {
    platform::setItemText(&dialog, 1140, "3-4");
    platform::clickItem(&dialog, 1);
  });
  platform::clickItem(buffer->toolbar(), 4098);
  window->runCommand(res::MenuCommand::save);
  EXPECT_EQ(
      fileBytes(path),
      (header + "\r\n" + p1 + "\r\nREM  FOR_0002 second bore\r\n" + p2again + "\r\n").toLatin1());
}

// General Configuration switches the units on line: the readout follows within
// a second and the next point line is written in millimetres.
TEST_F(CaptureEndToEnd, SwitchingToMillimetresOnLine) {
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("app/one_point_later.scn").toLocal8Bit());
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  window = std::make_unique<MainWindow>(state, library);
  window->show();
  ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
  ASSERT_TRUE(
      waitFor([&] { return window->readoutWindow()->rememberedText(0) == "+0001.0000\" "; }, 3000));

  testsupport::ScriptedDialogs dialogs;
  dialogs.then([](QDialog& dialog) {
    platform::clickItem(&dialog, 1005);  // millimetres
    platform::clickItem(&dialog, 1);
  });
  window->runCommand(res::MenuCommand::configuration);
  QElapsedTimer sinceOk;
  sinceOk.start();
  ASSERT_TRUE(
      waitFor([&] { return window->readoutWindow()->rememberedText(0) == "+00025.400mm"; }, 1000))
      << window->readoutWindow()->rememberedText(0).toStdString();
  EXPECT_LT(sinceOk.elapsed(), 1000);

  ASSERT_TRUE(waitFor([&] { return state.dataBuffer.lastPointIndex == 1; }, 8000));
  const QString text = window->bufferWindow()->bufferText()->text();
  EXPECT_TRUE(text.startsWith("Index     Xmm        Ymm        Zmm     A(deg)"))
      << text.toStdString();
  EXPECT_TRUE(
      text.endsWith("0001 +00025.400 +00000.000 +00000.000 +0000.0000 +0000.0000 +0000.0000\n"))
      << text.toStdString();
}

// On the simulated arm the Communications menu offers its panel: closed, the
// panel comes back through that command.
TEST_F(CaptureEndToEnd, SimulatorPanelCommandShowsThePanelAgain) {
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  window = std::make_unique<MainWindow>(state, library);
  window->show();
  auto panel = [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == "Arm Simulator") return w;
    }
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(waitFor([&] { return panel() && panel()->isVisible(); }, 10000));
  panel()->close();
  EXPECT_FALSE(panel()->isVisible());
  window->updateMenuState();
  QAction* command = res::menuAction(window->menuBar(), res::MenuCommand::simulatorPanel);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->isVisible());
  EXPECT_TRUE(command->isEnabled());
  command->trigger();
  EXPECT_TRUE(panel()->isVisible());
}

}  // namespace
