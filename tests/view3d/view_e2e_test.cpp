// The 3D view in the program against the arm emulator: opened from the
// settings, two stream passes drawn in their colours as they are taken, the
// live probe, picking into the buffer and back, and its state stored.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "link/comm_library.h"
#include "resources/main_menu.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/test_paths.h"
#include "view3d/view_dock.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

class ViewEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    qputenv("KELMCOMM_PORT1", "sim");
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

TEST_F(ViewEndToEnd, StreamPassesAreDrawnByPassAndPickedIntoTheBuffer) {
  sandbox.writeSettingsFile(
      "BAUD=115200\r\nTOGGLE_DRO=0\r\nDATA_COLLECTION_MODE=1\r\nSTREAM=1.0\r\n"
      "VIEW3D_STATE=1\r\nVIEW3D_AREA=1\r\n");
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("view3d/two_passes.scn").toLocal8Bit());
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  window = std::make_unique<MainWindow>(state, library);
  window->resize(1000, 700);
  window->show();
  view3d::View3dDock* dock = window->view3d();
  ASSERT_NE(dock, nullptr) << "VIEW3D_STATE=1 opens the view";
  EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
  window->updateMenuState();
  EXPECT_TRUE(res::menuAction(window->menuBar(), res::MenuCommand::view3d)->isChecked());
  ASSERT_TRUE(waitFor([&] { return state.link.online; }, 10000));
  // The live probe is shown once positions come in.
  ASSERT_TRUE(waitFor([&] { return dock->view()->probe().has_value(); }, 3000));

  // Both passes taken: the second ends when FRONT is released at 9 s.
  ASSERT_TRUE(waitFor(
      [&] {
        const auto& points = dock->points().points();
        return !points.empty() && points.back().pass == 2 &&
               !window->continuousCapture().streamState().streamActive;
      },
      20000));
  QTest::qWait(2 * view3d::kRefreshMs);
  const auto& points = dock->points().points();
  ASSERT_EQ(points.size(), state.dataBuffer.lastPointIndex);
  int first = 0, second = 0;
  for (const view3d::ShownPoint& p : points) {
    ASSERT_TRUE(p.pass == 1 || p.pass == 2) << p.index;
    EXPECT_NEAR(p.y, p.pass == 1 ? 2.0 : 6.0, 1e-3) << p.index;
    (p.pass == 1 ? first : second)++;
  }
  EXPECT_EQ(first, 11);
  EXPECT_GE(second, 10);
  EXPECT_EQ(dock->view()->drawnPoints(), points.size());

  dock->view()->showStandardView(view3d::StandardView::isometric);
  const QImage shot = dock->view()->grabFramebuffer();
  if (const QString folder = qEnvironmentVariable("MORAVEL_VIEW3D_SHOTS"); !folder.isEmpty())
    shot.save(folder + "/stream_passes.png");

  // A click on a point of the second pass selects its line in the buffer.
  view3d::View3dWidget* view = dock->view();
  const view3d::ShownPoint& picked = points[std::size_t(first + 3)];
  QTest::mouseClick(view, Qt::LeftButton, {},
                    view->camera().project(QVector3D(picked.x, picked.y, picked.z)).toPoint());
  QPlainTextEdit* edit = window->bufferWindow()->editControl();
  EXPECT_EQ(edit->textCursor().blockNumber(), picked.line);
  EXPECT_EQ(edit->textCursor().selectedText().left(4).toUInt(), picked.index);
  // The caret put on another line in the buffer selects that line's point.
  QTextCursor cursor(edit->document()->findBlockByNumber(points[2].line));
  edit->setTextCursor(cursor);
  EXPECT_EQ(view->selectedPoint(), 2);

  // Closed from the menu and opened again, it reads the whole buffer.
  window->runCommand(res::MenuCommand::view3d);
  ASSERT_TRUE(waitFor([&] { return window->view3d() == nullptr; }, 1000));
  EXPECT_FALSE(res::menuAction(window->menuBar(), res::MenuCommand::view3d)->isChecked());
  window->runCommand(res::MenuCommand::view3d);
  ASSERT_NE(window->view3d(), nullptr);
  EXPECT_EQ(window->view3d()->points().points().size(), state.dataBuffer.lastPointIndex);

  // The end of the run stores the open view's state after the documented keys.
  state.dataBuffer.dataFileModified = false;
  window->close();
  const QByteArray settings = sandbox.settingsFile();
  EXPECT_TRUE(settings.contains("EDIT_FONT_SIZE=12\r\nVIEW3D_STATE=1\r\nVIEW3D_AREA=1\r\n"))
      << settings.constData();
}

}  // namespace
