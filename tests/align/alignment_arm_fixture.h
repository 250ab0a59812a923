// The alignment procedures against the arm emulator on a pty: the request
// engine and the real communications library, the button dispatch, and an
// operator who moves the emulated probe and presses its buttons.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "align/dialogs/alignment_host.h"
#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "capture/button_targets.h"
#include "config/settings_file.h"
#include "geometry/coord_system.h"
#include "platform/paths.h"
#include "tests/support/link_rig.h"
#include "tests/support/wait_until.h"

class AlignmentArmTest : public ::testing::Test, protected testsupport::LinkRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    armsim::ServerOptions options;
    options.baud = 115200;
    server = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    qputenv("KELMCOMM_PORT1", server->devicePath().toLocal8Bit());
    ASSERT_TRUE(library.bind());
    platform::setProgramFolderForTests(folder.path() + QLatin1Char('/'));
    config::setDefaultSettings(settings);
    makeEngine(window);
    engine->hooks().dispatchButtons = [this] { dispatchButtons(buttons, sample, settings); };
    link.ignoreNextActivation = true;
    if (engine->session().requestControl() == 0) engine->session().updateTitle();
    engine->session().onActivateApp(true);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return link.online && settings.controller.unitFactor > 0; }, 10000));
    host.engine = engine.get();
    host.settings = &settings;
    host.link = &link;
    host.buttons = &buttons;
    host.digitize.buttons = &buttons;
    host.recoveryFolder = folder.path() + QLatin1Char('/');
  }

  void TearDown() override {
    if (engine) engine->session().shutdown();
    dropEngine(window);
    if (server) server->stop();
    platform::setProgramFolderForTests(QString());
  }

  armsim::Controller& arm() { return server->controller(); }

  // The probe goes to a point given in machine coordinates; returns once the
  // program reports it in the current alignment.
  void moveProbe(const Vector3& machine) {
    arm().setPose(armsim::Pose{machine.x, machine.y, machine.z, 0, 0, 0});
    const Vector3 expected = toSystem(settings.controller.alignment.system, machine);
    ASSERT_TRUE(testsupport::waitUntil([&] { return length(reported() - expected) < 2e-3; }, 5000))
        << "probe at " << reported().x << " " << reported().y << " " << reported().z
        << ", expected " << expected.x << " " << expected.y << " " << expected.z;
  }

  Vector3 reported() const { return {double(sample.x), double(sample.y), double(sample.z)}; }

  // A press and release of FRONT or BACK as the program sees them.
  void click(int bits) {
    const auto held = [&] { return (bits & armsim::kFront) ? sample.front : sample.back; };
    arm().press(bits);
    ASSERT_TRUE(testsupport::waitUntil(held, 5000));
    arm().release(bits);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !held(); }, 5000));
  }

  void hit(const Vector3& machine) {
    moveProbe(machine);
    click(armsim::kFront);
    click(armsim::kBack);
  }
  // A double BACK: the step is done.
  void nextStep() {
    click(armsim::kBack);
    click(armsim::kBack);
  }

  // Waits until the controller's echo has changed the program's alignment.
  bool alignmentBecomes(const CoordSystem& expected, double tolerance) {
    double last = 0.0;
    const bool became = testsupport::waitUntil(
        [&] {
          const CoordSystem& now = settings.controller.alignment.system;
          double d = length(now.translation - expected.translation);
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
              d = std::fmax(d, std::fabs(now.rotation(r, c) - expected.rotation(r, c)));
          last = d;
          return d < tolerance;
        },
        5000);
    if (!became) ADD_FAILURE() << "alignment differs by " << last;
    return became;
  }

  QTemporaryDir folder;
  std::unique_ptr<armsim::PtyServer> server;
  testsupport::EngineWindow window;
  ButtonTargetRegistry buttons;
  AlignmentHost host;
  QWidget owner;
};
