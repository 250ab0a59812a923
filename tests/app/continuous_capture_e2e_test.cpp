// Stream and locked-plane collection end to end: the program's windows and
// request engine against the arm emulator on a pseudo-terminal. The emulator
// moves the probe along a known straight path with FRONT held.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "files/buffer_text.h"
#include "geometry/vector3.h"
#include "link/comm_library.h"
#include "link/arm_link.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <cstdio>
#include <vector>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;

class ContinuousCaptureEndToEnd : public ::testing::Test {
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

  // Runs the scenario until FRONT has been released and the pass's points are
  // in the buffer; the buffer's point lines, each up to the end of Z.
  QStringList runPass(const char* scenario, const QByteArray& settings, uint32_t points) {
    sandbox.writeSettingsFile("BAUD=115200\r\nTOGGLE_DRO=0\r\n" + settings);
    qputenv("ARMSIM_SCENARIO", testsupport::dataPath(scenario).toLocal8Bit());
    EXPECT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
    window = std::make_unique<MainWindow>(state, library);
    window->show();
    EXPECT_TRUE(waitFor([&] { return state.link.online; }, 10000));
    // The pass ends when FRONT is released: the Next Index field then follows.
    const QString next = QString::number(points + 1);
    EXPECT_TRUE(waitFor(
        [&] {
          return window->bufferWindow() &&
                 window->bufferWindow()->nextIndexField()->text() == next &&
                 !window->continuousCapture().streamState().streamActive &&
                 !window->continuousCapture().planeState().planeActive &&
                 state.dataBuffer.lastPointIndex == points;
        },
        15000))
        << state.dataBuffer.lastPointIndex;
    QTest::qWait(500);  // nothing more arrives at rest
    QStringList lines =
        window->bufferWindow()->bufferText()->text().split('\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) lines.removeFirst();  // the header
    for (QString& line : lines) line = line.left(38);
    return lines;
  }

  // Each line's index and x, y, z against the expected points: the emulator
  // reports four decimals, so the points agree to a few ten-thousandths.
  static void expectPoints(const QStringList& lines, const std::vector<Vector3>& expected) {
    ASSERT_EQ(lines.size(), qsizetype(expected.size())) << lines.join('\n').toStdString();
    for (qsizetype n = 0; n < lines.size(); ++n) {
      unsigned index = 0;
      double x = 0, y = 0, z = 0;
      ASSERT_EQ(std::sscanf(lines[n].toLatin1().constData(), "%4u %lf %lf %lf", &index, &x, &y, &z),
                4);
      EXPECT_EQ(index, unsigned(n + 1));
      const Vector3& e = expected[std::size_t(n)];
      EXPECT_NEAR(x, e.x, 3e-4) << lines[n].toStdString();
      EXPECT_NEAR(y, e.y, 3e-4) << lines[n].toStdString();
      EXPECT_NEAR(z, e.z, 3e-4) << lines[n].toStdString();
    }
  }

  SettingsSandbox sandbox;
  AppState state;
  CommLibrary library;
  std::unique_ptr<MainWindow> window;
};

TEST_F(ContinuousCaptureEndToEnd, StreamPassWritesAPointEveryResolutionAlongThePath) {
  const QStringList lines =
      runPass("app/stream_pass.scn", "DATA_COLLECTION_MODE=1\r\nSTREAM=1.0\r\n", 11);
  std::vector<Vector3> expected;
  for (int n = 0; n <= 10; ++n) expected.push_back({double(n), 2, -1});
  expectPoints(lines, expected);
  EXPECT_TRUE(state.dataBuffer.dataFileModified);
}

TEST_F(ContinuousCaptureEndToEnd, LockedPlanePassWritesOnePointPerCrossing) {
  const QStringList lines = runPass("app/locked_plane_pass.scn",
                                    "DATA_COLLECTION_MODE=2\r\nLOCKED_PLANE=0\r\n"
                                    "LOCKED_PLANE_RANGE_BEGIN=0.0\r\nLOCKED_PLANE_INCREMENT=1.0\r\n"
                                    "LOCKED_PLANE_RANGE_NUMBER=5\r\n",
                                    7);
  // Up through Z = 0 .. 4 on the line from (0, 0, -0.5) to (10, 5, 4.5), then
  // back down through 4 and 3 on the way to (6, 3, 2.5).
  expectPoints(
      lines,
      {{1, 0.5, 0}, {3, 1.5, 1}, {5, 2.5, 2}, {7, 3.5, 3}, {9, 4.5, 4}, {9, 4.5, 4}, {7, 3.5, 3}});
}

}  // namespace
