// The terminal and the temperature monitor against the arm emulator on a pty,
// through the real communications library.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <cmath>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "config/settings_file.h"
#include "diag/diagnostic_display.h"
#include "diag/temperature_monitor.h"
#include "diag/terminal_dialog.h"
#include "platform/dialog_items.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_dialog.h"
#include "tests/support/link_rig.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using diag::TemperatureMonitor;
using diag::TerminalDialog;
using testsupport::waitUntil;

// The pictures go to a screenshots folder beside the binary folder, which is created when absent.
// The result of the save is not checked, so a picture that cannot be written does not fail a test.
void saveScreenshot(QWidget& window, const QString& name) {
  const QString folder = testsupport::binDir() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  window.grab().save(folder + QLatin1Char('/') + name);
}

class DiagE2eTest : public ::testing::Test, protected testsupport::LinkRig {
 protected:
  // Starts the emulator on the given scenario, then the library and the engine, and waits until
  // the link is up. The scenario file is closed before the server is given its path, so the whole
  // text is on disk by then.
  void start(const std::string& scenario) {
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("scenario.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scenario.c_str());
    file.close();
    armsim::ServerOptions options;
    options.baud = 115200;
    options.scenarioPath = path;
    server = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    // The emulator's device path is known only once the server has started, and it is put in the
    // environment before the library is bound and the engine made.
    qputenv("KELMCOMM_PORT1", server->devicePath().toLocal8Bit());
    // Message boxes are recorded and answered with abort, so none waits for a user; the tests
    // later check that none appeared.
    platform::setMessageBoxResponder([this](const platform::MessageBoxRecord& box) {
      boxes.push_back(box);
      return int(platform::IDABORT);
    });
    ASSERT_TRUE(library.bind());
    platform::setProgramFolderForTests(folder.path() + QLatin1Char('/'));
    config::setDefaultSettings(settings);
    makeEngine(window);
    if (engine->session().requestControl() == 0) engine->session().updateTitle();
    // Being online is not enough: a nonzero version shows that the controller's details have
    // reached the settings too.
    ASSERT_TRUE(waitUntil([&] { return link.online && settings.controller.controllerVersion != 0; },
                          10000));
  }
  // The session is shut down while the engine and the emulator still exist, and the server stops
  // last. The program folder and the responder are global and outlive the fixture, and the
  // responder captures this object, so both are reset. The null checks cover a start that ended
  // early.
  void TearDown() override {
    if (engine) engine->session().shutdown();
    dropEngine(window);
    if (server) server->stop();
    platform::setProgramFolderForTests(QString());
    platform::setMessageBoxResponder({});
  }

  QTemporaryDir folder;
  std::unique_ptr<armsim::PtyServer> server;
  testsupport::EngineWindow window;
  std::vector<platform::MessageBoxRecord> boxes;
};

TEST_F(DiagE2eTest, TerminalShowsTheControllersStatusReply) {
  start("at 0 pose 10 5 3 0 0 0\n");
  TerminalDialog terminal(*engine, link);
  terminal.show();
  platform::setItemText(&terminal, TerminalDialog::kCommand, QStringLiteral("_G"));
  platform::clickItem(&terminal, TerminalDialog::kSend);
  EXPECT_EQ(platform::itemText(&terminal, TerminalDialog::kSentLength),
            QStringLiteral("LENGTH: 2"));
  // The received length stays empty until a reply arrives, so its first text marks the moment when
  // the reply can be checked.
  ASSERT_TRUE(waitUntil(
      [&] { return !platform::itemText(&terminal, TerminalDialog::kReceivedLength).isEmpty(); },
      5000));
  EXPECT_EQ(platform::itemText(&terminal, TerminalDialog::kReceivedLength),
            QStringLiteral("LENGTH: 285"));
  const QString shown =
      qobject_cast<QPlainTextEdit*>(platform::item(&terminal, TerminalDialog::kReply))
          ->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral(" ARM 2 AXES 6 VER "))) << shown.toStdString();
  EXPECT_TRUE(boxes.empty());
  saveScreenshot(terminal, QStringLiteral("terminal.png"));
}

// Two clocks run here. The emulator's temperature steps follow its own scenario time, while the
// monitor reads the variable now, which the test moves by hand, so five monitored minutes pass
// without being waited for.
TEST_F(DiagE2eTest, TemperatureMonitorFollowsTheArmsTemperature) {
  start("at 0 temperature 20.0\nat 3 temperature 22.9\nat 6 temperature 23.4\n");
  float current = 0.0f;
  int64_t now = 0;
  QPointer<TemperatureMonitor> monitor = new TemperatureMonitor(*engine, link, current);
  monitor->setClock([&] { return now; });
  monitor->show();
  ASSERT_TRUE(waitUntil([&] { return current == 20.0f; }, 5000));
  // The emulator's temperature steps; each ten seconds of the monitor's clock
  // take a new sample from the line.
  const auto sampleAt = [&](double armTime, int64_t seconds, float expected) {
    // The arm must be past its temperature step before the monitor samples: the step to 22.9 comes
    // at 3 seconds, and the wait runs to 3.3.
    ASSERT_TRUE(waitUntil([&] { return server->controller().scenarioTime() > armTime; }, 8000));
    // The clock moves one second per tick, so no second is skipped; the first call makes ten
    // ticks, from 0 to 10000 ms.
    while (now < seconds * 1000) {
      now += 1000;
      monitor->tick();
    }
    ASSERT_TRUE(waitUntil([&] { return current == expected; }, 5000)) << expected;
  };
  sampleAt(3.3, 10, 22.9f);
  EXPECT_EQ(platform::itemText(monitor, TemperatureMonitor::kMinimum),
            QString::fromUtf8("+20.00\u00b0C"));
  EXPECT_EQ(platform::itemText(monitor, TemperatureMonitor::kMaximum),
            QString::fromUtf8("+22.90\u00b0C"));
  // 2.9 degrees apart: the first period is stable.
  now = 5 * 60 * 1000 - 1000;
  // This tick is at 299000 ms and the next at 300000 ms, so the second lands exactly on the
  // five-minute mark, after which the verdict is read.
  monitor->tick();
  now += 1000;
  monitor->tick();
  EXPECT_EQ(platform::itemText(monitor, TemperatureMonitor::kVerdict),
            QString::fromUtf8("Stable \u00b13\u00b0C"));
  sampleAt(6.3, 5 * 60 + 10, 23.4f);
  // The clock stands at 5 * 60 + 10 = 310 seconds, shown as 00:05:10.
  EXPECT_EQ(platform::itemText(monitor, TemperatureMonitor::kTime), QStringLiteral("00:05:10"));
  saveScreenshot(*monitor, QStringLiteral("temperature_monitor.png"));
  EXPECT_TRUE(boxes.empty());
  // Had the monitor already been destroyed, the QPointer would be null and this delete would do
  // nothing.
  delete monitor.data();
}

// The display takes polling over; the emulator's joints move and its BACK
// button is pressed, and the display follows; closing hands polling back.
class DiagnosticDisplayE2eTest : public DiagE2eTest {
 protected:
  // The display runs modally, so the checks made while it is open sit in the dialog responder,
  // which ends by clicking Close to let runDialog return. What it saw comes back through the
  // captured locals and is checked afterwards.
  void watch(bool seven) {
    // The arm type helps decide the kind of sample: with type 0 a 140-character reply counts as
    // seven-axis, so a six-axis arm could be misjudged if the display opened too early.
    ASSERT_TRUE(waitUntil([&] { return settings.controller.armType != 0; }, 5000));
    uint64_t commands = 0;
    QString firstX, lastX;
    platform::setDialogResponder([&](QDialog& dialog) {
      auto& display = static_cast<diag::DiagnosticDisplay&>(dialog);
      const auto x = [&] { return platform::itemText(&display, diag::DiagnosticDisplay::kX); };
      ASSERT_TRUE(waitUntil([&] { return !x().isEmpty(); }, 5000));
      firstX = x();
      EXPECT_EQ(display.kind() == diag::SampleKind::sevenAxis, seven);
      EXPECT_EQ(platform::item(&display, diag::DiagnosticDisplay::kAngle7)->isVisible(), seven);
      ASSERT_TRUE(waitUntil(
          [&] { return platform::item(&display, diag::DiagnosticDisplay::kBack)->isEnabled(); },
          5000));
      const uint64_t before = server->controller().commandsReceived();
      // The move starts at 0.5 and takes 1.5 seconds, so it ends at 2.0; by 2.7 the probe is at
      // rest at x = 25.
      ASSERT_TRUE(waitUntil([&] { return server->controller().scenarioTime() > 2.7; }, 8000));
      // The condition never holds, so this is a fixed 200 ms pause that gives the display time to
      // show the final position.
      waitUntil([] { return false; }, 200);
      lastX = x();
      commands = server->controller().commandsReceived() - before;
      // One request at a time, the display's own.
      EXPECT_LE(engine->requests().outstandingRequests(), 1);
      saveScreenshot(display, seven ? QStringLiteral("diagnostic_display_7.png")
                                    : QStringLiteral("diagnostic_display_6.png"));
      platform::clickItem(&display, diag::DiagnosticDisplay::kClose);
    });
    diag::DiagnosticDisplay display(*engine, link, settings);
    platform::runDialog(display);
    // The responder refers to locals of this method, so it is removed before they go out of scope.
    platform::setDialogResponder({});
    EXPECT_NE(firstX, lastX);
    EXPECT_TRUE(lastX.startsWith(QStringLiteral("+0025.0000"))) << lastX.toStdString();
    EXPECT_GT(commands, 10u);
    // Normal polling again: the position sample follows the probe.
    sample.x = 0;
    // With sample.x cleared first, 25 has to come from a position reply taken after the display
    // closed, not from an older one.
    ASSERT_TRUE(waitUntil([&] { return std::abs(sample.x - 25.0f) < 1e-3f; }, 5000));
    EXPECT_TRUE(boxes.empty());
  }
};

TEST_F(DiagnosticDisplayE2eTest, SixAxisArm) {
  start("at 0 pose 20 5 3 0 0 0\nat 0.5 move 25 10 8 0 0 0 over 1.5\nat 1 press back\n");
  watch(false);
}

TEST_F(DiagnosticDisplayE2eTest, SevenAxisArm) {
  // Axis count and arm type are both set, since a long reply from an arm of type 1 or 2 would
  // still be shown as six-axis.
  start(
      "at 0 axes 7\nat 0 armtype 3\nat 0 pose 20 5 3 0 0 0\nat 0.5 joint7 35\n"
      "at 0.5 move 25 10 8 0 0 0 over 1.5\nat 1 press back\n");
  watch(true);
}

}  // namespace
