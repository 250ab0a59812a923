// The Alignments and Measure menus of the program against the arm emulator on
// a pty: the operator aligns to a part, then measures a sphere on it, and the
// feature lands in the measurement buffer in part coordinates.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "digitize/feature_dialog.h"
#include "files/buffer_text.h"
#include "link/comm_library.h"
#include "platform/dialog_items.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::ScriptedDialogs;
using testsupport::waitUntil;

constexpr double kPi = 3.14159265358979323846;

// Joins the program to an emulated arm and lets a test play the operator. hit() moves the arm and
// clicks a position in, nextStep() ends a step of the open dialog, and both go through click(),
// which waits for the program to see each button change.
class MenuEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    armsim::ServerOptions options;
    options.baud = 115200;
    server = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    // The port variable and the settings file are in place before the window is created, which
    // then has ten seconds to show the probe in its title.
    qputenv("KELMCOMM_PORT1", server->devicePath().toLocal8Bit());
    sandbox.writeSettingsFile("BAUD=115200\r\nTIP_DIAMETER_1=0.250000\r\n");
    ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
    window = std::make_unique<MainWindow>(state, library);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000))
        << window->windowTitle().toStdString();
  }
  void TearDown() override {
    // The window was built on state and library, so it goes first; the server stops last. It is
    // null if SetUp failed before creating it.
    window.reset();
    library.unload();
    if (server) server->stop();
    qunsetenv("KELMCOMM_PORT1");
  }

  Vector3 reported() const {
    return {double(state.sample.x), double(state.sample.y), double(state.sample.z)};
  }
  // The expected position uses the alignment current at this moment, so the same call works before
  // and after the part is aligned. Clicking only starts once the report has come within 2e-3 of
  // it; otherwise the click could take the position of the previous hit.
  void hit(const Vector3& machine) {
    server->controller().setPose(armsim::Pose{machine.x, machine.y, machine.z, 0, 0, 0});
    const Vector3 expected = toSystem(state.settings.controller.alignment.system, machine);
    ASSERT_TRUE(waitUntil([&] { return length(reported() - expected) < 2e-3; }, 5000))
        << reported().x << " " << reported().y << " " << reported().z << " / " << expected.x << " "
        << expected.y << " " << expected.z;
    click(armsim::kFront);
    click(armsim::kBack);
  }
  // Waits for the press to show in the sample before letting go, and for the release before
  // returning, so that two clicks in a row stay two clicks. Pass one button at a time: with both
  // bits set only the front one is watched.
  void click(int bits) {
    const auto held = [&] {
      return (bits & armsim::kFront) ? state.sample.front : state.sample.back;
    };
    server->controller().press(bits);
    ASSERT_TRUE(waitUntil(held, 5000));
    server->controller().release(bits);
    ASSERT_TRUE(waitUntil([&] { return !held(); }, 5000));
  }
  // These come on top of the single BACK that ends each hit().
  void nextStep() {
    click(armsim::kBack);
    click(armsim::kBack);
  }

  SettingsSandbox sandbox;
  // Any box the program shows is unexpected here: it fails the test with its text.
  testsupport::ScriptedMessageBoxes boxes;
  std::unique_ptr<armsim::PtyServer> server;
  AppState state;
  CommLibrary library;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MenuEndToEnd, AlignToThePartThenASphereIsRecordedInPartCoordinates) {
  const CoordSystem part = poseToSystem(DoublePose{-6, 12, -3, 0, 0, 50});
  const auto onMachine = [&](const Vector3& q) { return fromSystem(part, q); };
  QObject* bufferTarget = state.buttons.currentButtonTarget.data();
  ASSERT_NE(bufferTarget, nullptr);

  ScriptedDialogs dialogs;
  dialogs.setWatchdog(40000);
  // The script is queued before the command runs, because the dialog is expected to be over when
  // runCommand returns: the pending count is checked right after it.
  dialogs.then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Three Point Alignment");
    for (const Vector3 q : {Vector3{0, 0, 0}, Vector3{6, 0, 0}, Vector3{1, 4, 0}}) {
      hit(onMachine(q));
      nextStep();
    }
  });
  window->runCommand(res::MenuCommand::threePoint);
  ASSERT_EQ(dialogs.pending(), 0u);
  // Compares the translation and all nine rotation elements and keeps the largest difference, so
  // one tolerance covers the whole system.
  const auto aligned = [&] {
    const CoordSystem& now = state.settings.controller.alignment.system;
    double d = length(now.translation - part.translation);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        d = std::fmax(d, std::fabs(now.rotation(r, c) - part.rotation(r, c)));
    return d < 1e-3;
  };
  ASSERT_TRUE(waitUntil(aligned, 5000)) << state.settings.controller.alignment.pose.x << " "
                                        << state.settings.controller.alignment.pose.c;
  // Between the dialogs and after them the buffer's capture took no point.
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 0u);
  EXPECT_EQ(state.buttons.currentButtonTarget.data(), bufferTarget);

  // A sphere of radius 1 about (2, 3, 1) on the part, touched from outside.
  const Vector3 centre{2, 3, 1};
  dialogs.then([&](QDialog&) {
    // Eight touches go round in steps of 45 degrees, each at distance 1 from the centre. The
    // alternating tilt keeps them off a single plane, where they would lie on one circle and not
    // fix a sphere.
    for (int i = 0; i < 8; ++i) {
      const double t = 2 * kPi * i / 8, tilt = (i % 2 ? 0.5 : -0.4);
      hit(onMachine(centre + Vector3{std::cos(t) * std::cos(tilt), std::sin(t) * std::cos(tilt),
                                     std::sin(tilt)}));
    }
    // This position is 1.6 from the centre, well outside the touched radius. The reported error is
    // still zero, so it does not enter the fit.
    hit(onMachine(centre + Vector3{0, 0, 1.6}));
    nextStep();
  });
  dialogs.then([&](QDialog& dialog) {
    EXPECT_TRUE(platform::item(&dialog, feature_box::kSaveNext)->isEnabled());
    platform::clickItem(&dialog, feature_box::kSaveClose);
  });
  window->runCommand(res::MenuCommand::measureSphere);
  ASSERT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 1u);
  const QString text = window->bufferWindow()->bufferText()->text();
  // The touches are tip centres at radius 1, and the tip diameter is 0.25, so the surface lies at
  // 1 - 0.125 = 0.875.
  EXPECT_TRUE(text.contains("REM  FOR_0001 SPHERE, radius:+0.8750\" , error:+0.0000\" \n"))
      << text.toStdString();
  // The point line after it holds the centre in part coordinates.
  const qsizetype at = text.indexOf("\n0001 ");
  ASSERT_GE(at, 0) << text.toStdString();
  // The angles start at 1 so that the zeros expected below must have been read from the line.
  double x = 0, y = 0, z = 0, a = 1, b = 1, c = 1;
  // The search text is six characters long, a line feed, four digits and a space, so at + 6 is
  // where the first coordinate begins.
  ASSERT_EQ(std::sscanf(text.mid(at + 6).toLatin1().constData(), "%lf %lf %lf %lf %lf %lf", &x, &y,
                        &z, &a, &b, &c),
            6);
  EXPECT_LT(length(Vector3{x, y, z} - centre), 2e-3);
  EXPECT_EQ(Vector3(a, b, c), Vector3(0, 0, 0));
  EXPECT_EQ(window->bufferWindow()->nextIndexField()->text(), "2");
}

}  // namespace
