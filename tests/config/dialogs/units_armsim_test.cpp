// Switching to millimetres on line, end to end: the request engine on the
// communications module, the controller emulator on a pty, the apply step, the
// readout's value format and the next point line of the buffer.
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "capture/value_format.h"
#include "config/dialogs/apply_settings.h"
#include "config/settings_file.h"
#include "files/data_file.h"
#include "link/comm_library.h"
#include "link/arm_link.h"
#include "platform/message_box.h"
#include "platform/registry_key.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/link_rig.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::waitUntil;

// Unlike the dialog tests, this fixture loads the real communications module and talks to an
// emulated controller. Only the text buffer host is borrowed from the dialogs' fixture.
class UnitsOnArmTest : public ::testing::Test, protected testsupport::LinkRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    qputenv("DOZAVIVI", dir.path().toLocal8Bit());
    config::forgetSettingsFilePath();
    platform::RegistryKey::useStoreForTests(dir.filePath(QStringLiteral("registry.ini")));
    // Answering with Abort keeps a message box from waiting for input; the texts are kept so that
    // the test can show that none appeared.
    platform::setMessageBoxResponder([this](const platform::MessageBoxRecord& box) {
      boxes.push_back(box.text.toStdString());
      return static_cast<int>(platform::IDABORT);
    });
    server = std::make_unique<armsim::PtyServer>();
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    // The module finds the device of port 5 through this variable, so the number has to match
    // settings.user.port below, and the server must already be running to have a device path.
    qputenv("KELMCOMM_PORT5", server->devicePath().toLocal8Bit());
    ASSERT_TRUE(library.bindFile(testsupport::binDir() + QStringLiteral("/libkelmcomm.so")));
    config::setDefaultSettings(settings);
    settings.user.port = 5;
    makeEngine(window);
  }

  void TearDown() override {
    // Taken down in reverse order: the session ends and the engine goes before the library it
    // calls is unloaded, and the emulator stays until nothing talks to it. The engine may be null
    // if SetUp stopped early.
    if (engine) engine->session().shutdown();
    dropEngine(window);
    library.unload();
    server.reset();
    qunsetenv("KELMCOMM_PORT5");
    qunsetenv("DOZAVIVI");
    config::forgetSettingsFilePath();
    platform::RegistryKey::useStoreForTests(QString());
    platform::setMessageBoxResponder({});
  }

  QTemporaryDir dir;
  std::unique_ptr<armsim::PtyServer> server;
  CaptureState capture;
  files::DataBufferState dataBuffer;
  TextOnlyHost host;
  testsupport::EngineWindow window;
  std::vector<std::string> boxes;
};

TEST_F(UnitsOnArmTest, MillimetresReachTheReadoutWithinASecondAndTheNextPointLine) {
  armsim::Pose pose = server->controller().pose();
  pose.x = 1.0;  // inches, machine coordinates; no alignment is applied
  server->controller().setPose(pose);
  ASSERT_NEAR(server->controller().pose().x, 1.0, 1e-9) << "pose out of reach";

  engine->session().requestControl();
  ASSERT_TRUE(
      waitUntil([&] { return link.online && settings.controller.controllerVersion > 100; }, 5000))
      << "no control or no status: " << link.title.toStdString() << " online " << link.online
      << " version " << settings.controller.controllerVersion << " boxes " << boxes.size();
  // Before the switch the readout must show exactly one inch with four decimals, so the millimetre
  // text awaited later can only come from the change.
  ASSERT_TRUE(waitUntil(
      [&] {
        return capture::formatValue(capture::Quantity::X, sample.x, settings) ==
               QStringLiteral("+0001.0000\" ");
      },
      3000))
      << capture::formatValue(capture::Quantity::X, sample.x, settings).toStdString();

  files::DataFile dataFile(dataBuffer, settings, host);
  config::SettingsApplyContext context{settings,   link,      *engine, units, capture,
                                       dataBuffer, &dataFile, &host,   {}};
  // The edited copy plays the part of the dialog's. Label and factor are changed together, as both
  // belong to the unit.
  SettingsRecord working = settings;
  working.controller.unitLabel = std::string_view("mm");
  working.controller.unitFactor = 25.4;
  QElapsedTimer clock;
  clock.start();
  config::applySettings(nullptr, working, context);
  const QString expected = QStringLiteral("+00025.400mm");
  EXPECT_TRUE(waitUntil(
      [&] {
        // The text alone is not enough: the values must also be marked as shown. One inch times
        // 25.4 gives 25.4, printed with three decimals in millimetres.
        return capture::valuesShown(units) &&
               capture::formatValue(capture::Quantity::X, sample.x, settings) == expected;
      },
      1000))
      << capture::formatValue(capture::Quantity::X, sample.x, settings).toStdString() << " after "
      << clock.elapsed() << " ms";
  // The controller itself now reports in millimetres, so the readout is not merely scaled on this
  // side.
  EXPECT_NEAR(server->controller().sample().x, 25.4, 1e-6);

  host.createBufferWindow();
  // The state is reset after the window exists and before the first point, which therefore gets
  // the number 0001.
  dataFile.resetState();
  files::PointValues values;
  values.pose() = sample.pose();
  ASSERT_EQ(dataFile.appendPoint(values), files::PointResult::Appended);
  EXPECT_TRUE(host.text->text().contains(QStringLiteral("0001 +00025.400 ")))
      << host.text->text().toStdString();
  // boxes.front() is evaluated only if the check fails, when there is at least one box.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
