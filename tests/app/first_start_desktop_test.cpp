// The first start as a new operator meets it, on a desktop with a window
// manager: where the windows open, which one is on top, what the buffer shows
// at its default size, the readout while off line and the point FRONT took.
// MORAVEL_SCREENSHOT_DIR keeps pictures of the whole screen.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "files/data_file_lines.h"
#include "link/comm_library.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/desktop_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;

// The window manager's stacking order of the managed windows, bottom first.
std::vector<WId> stackingOrder() {
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  xprop.waitForFinished(3000);
  const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
  std::vector<WId> ids;
  for (const QString& word : out.mid(out.indexOf('#') + 1).split(',', Qt::SkipEmptyParts))
    ids.push_back(word.trimmed().toULongLong(nullptr, 16));
  return ids;
}

void screenshot(const QString& name) {
  const QString dir = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name);
}

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = testsupport::desktopUnavailable(); !why.isEmpty())
      GTEST_SKIP() << "no desktop: " << why.toStdString();
    ASSERT_TRUE(sandbox.isValid());  // no settings file: the defaults
  }

  SettingsSandbox sandbox;
  AppState state;
  CommLibrary library;  // not bound: off line
};

TEST_F(FirstStart, WindowsOpenOnScreenReadoutOnTopEveryColumnShown) {
  MainWindow window(state, library);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Placed by the window manager: its frame stands around the client area.
  ASSERT_TRUE(waitFor([&] { return window.frameGeometry().top() < window.geometry().top(); }, 5000))
      << "no frame";
  ReadoutWindow* readout = window.readoutWindow();
  ASSERT_NE(readout, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(readout));
  QTest::qWait(300);

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(window.frameGeometry().top(), screen.top());
  EXPECT_GE(window.frameGeometry().left(), screen.left());
  EXPECT_GE(readout->frameGeometry().top(), screen.top());
  EXPECT_TRUE(screen.contains(window.frameGeometry())) << "main window beyond the screen";

  // The readout is above the main window.
  const std::vector<WId> order = stackingOrder();
  const auto at = [&](WId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  ASSERT_LT(at(window.winId()), qsizetype(order.size()));
  ASSERT_LT(at(readout->winId()), qsizetype(order.size()));
  EXPECT_GT(at(readout->winId()), at(window.winId()));

  // Every column of a point line fits: no horizontal scroll bar.
  BufferWindow* buffer = window.bufferWindow();
  ASSERT_NE(buffer, nullptr);
  const QString line = files::pointLine(1, {-1234.5678f, 1, 1, 359, 90, -180, 0, 0}, false, false);
  const QFontMetrics metrics(buffer->editControl()->font());
  EXPECT_GE(buffer->editControl()->viewport()->width(), metrics.horizontalAdvance(line));
  EXPECT_FALSE(buffer->editControl()->horizontalScrollBar()->isVisible());

  // Off line the readout's numbers are greyed.
  EXPECT_TRUE(waitFor([&] { return readout->drawnStale(); }, 2000));
  screenshot("first_start.png");

  // FRONT: the pending point is named in the status line.
  state.sample.front = true;
  dispatchButtons(state.buttons, state.sample, state.settings);
  buffer->repaint();
  EXPECT_EQ(buffer->lastPendingNote(), "Point 1 pending\nBACK records it");
  QTest::qWait(200);
  screenshot("pending_point.png");
}

}  // namespace
