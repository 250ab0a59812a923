// The module against the controller emulator on a pty: every command the
// program sends, the emulator's line faults, pacing, the built-in simulated arm
// and the settings dialog.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "tests/comm/kelmcomm_fixture.h"

namespace commtest {
namespace {

class EmulatorTest : public KelmcommTest {
 protected:
  void startEmulator(int baud) {
    armsim::ServerOptions options;
    options.baud = baud;
    server_ = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server_->start(&error)) << error.toStdString();
    mapPort(5, server_->devicePath());
    baud_ = baud;
  }
  void TearDown() override {
    closeComm(&window);
    KelmcommTest::TearDown();
    server_.reset();
  }

  CompletionWindow window;
  std::unique_ptr<armsim::PtyServer> server_;
  int baud_ = 9600;
};

struct CommandCase {
  const char* command;
  uint32_t length;
  uint32_t timeoutMs;
  // Reads the reply as the program does; returns the number of fields read
  // that it needs, or -1 when the check is only the length.
  int (*read)(const char* reply);
  int fieldsNeeded;
};

int readPosition(const char* r) {
  int status;
  float v[8];
  return std::sscanf(r, "%d %f %f %f %f %f %f %f %f", &status, &v[0], &v[1], &v[2], &v[3], &v[4],
                     &v[5], &v[6], &v[7]);
}
int readStatus(const char* r) {
  int status, tip;
  float version, temperature, v[19];
  char serial[32], date[32];
  double unit;
  int flags;
  return std::sscanf(r,
                     "%d %*s %*s %*s %*s %*s %f %*s %*s %31s %*s %*s %31s %d %lf %f\r\n"
                     "%f %f %f %f %f %f %f %f %f %f %f %f %d %f\r\n%f %f %f %f %f %f\r\n",
                     &status, &version, serial, date, &flags, &unit, &temperature, &v[0], &v[1],
                     &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &tip,
                     &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18]);
}
int readPortParameters(const char* r) {
  long baud;
  char parity;
  int data, stop;
  return std::sscanf(r, "%ld %c %d %d", &baud, &parity, &data, &stop);
}
int readWords(const char* r) {
  unsigned w[10];
  return std::sscanf(r, "%x %x %x %x %x %x %x %x %x %x", &w[0], &w[1], &w[2], &w[3], &w[4], &w[5],
                     &w[6], &w[7], &w[8], &w[9]);
}
int readDiagnostic(const char* r) {
  char kind;
  int status;
  float first;
  return std::sscanf(r, " %c %d %f", &kind, &status, &first);
}
int readStatusWord(const char* r) {
  int status;
  return std::sscanf(r, "%d", &status);
}

// Every command text of the command set, with the reply length and time-out
// the program uses.
const CommandCase kCommands[] = {
    {"_P", 74, 1000, readPosition, 7},
    {"_K", 90, 1000, readPosition, 9},
    {"_F", 96, 1000, readPosition, 9},
    {"_G", 285, 2000, readStatus, 27},
    {"_I", 14, 1000, readPortParameters, 4},
    {"_I", 12, 1000, readPortParameters, 4},
    {"_O", 129, 1000, readDiagnostic, 3},
    {"_C2 0.0 0.0 0.0 0.0 0.0 0.0\r\n", 74, 1000, readPosition, 7},
    {"_C2 +0.500000000 -1.250000000 +2.000000000 +10.000000000 +0.000000000 -5.000000000\r\n", 74,
     1000, readPosition, 7},
    {"_C2 +00.5000 -01.2500 +02.0000 +10.0000 +00.0000 -05.0000\r\n", 74, 1000, readPosition, 7},
    {"_Y1", 64, 1000, readWords, 7},
    {"_G STATS", 89, 1000, readWords, 10},
    {"_Y2 1700000000", 19, 1000, readPosition, 2},
    {"_a0\r\n", 43, 1000, readPosition, 5},
    {"_a1 +001.0000 +002.0000 +003.0000 +00.00100\r\n", 43, 1000, readPosition, 5},
    {"_a1 0000.0000 0000.0000 0000.0000 000.00000\r\n", 43, 1000, readPosition, 5},
    {"_H1", 0, 500, nullptr, 0},
    {"_H0\r\n", 0, 500, nullptr, 0},
    {"_J+06.00000", 0, 500, nullptr, 0},
    {"_B0.2500", 43, 15000, readStatusWord, 1},
    {"_W", 43, 15000, readStatusWord, 1},
    {"_L0 PERIOD", 12, 1000, readPosition, 3},
    {"_L0 PERIOD 40", 12, 1000, readPosition, 3},
    {"_L0 PERIOD\r\n", 12, 1000, readPosition, 3},
    {"_L1", 0, 500, nullptr, 0},
    {"_L0\r\n", 0, 500, nullptr, 0},
    {"_D1", 0, 500, nullptr, 0},
    {"_D0", 0, 500, nullptr, 0},
    {"_S0 0 1000 2000", 0, 500, nullptr, 0},
    {"_d VOLUME +31", 7, 1000, readStatusWord, 1},
    {"_d VOLUME -31", 7, 1000, readStatusWord, 1},
    {"_d VOLUME +1", 7, 1000, readStatusWord, 1},
    {"_d VOLUME -1", 7, 1000, readStatusWord, 1},
    {"_d SOUND 1000 250", 7, 1000, readStatusWord, 1},
    {"_X typed text", 12, 1000, readStatusWord, 1},
    {"_A115200 N 8 1", 0, 200, nullptr, 0},
    {"_M", 0, 600, nullptr, 0},
};

TEST_F(EmulatorTest, EveryCommandRoundTrips) {
  startEmulator(115200);
  ASSERT_EQ(takeControl(window, 5, 115200), 0u);
  for (const CommandCase& c : kCommands) {
    const ArmRequest done = roundTrip(window, c.command, c.length, c.timeoutMs);
    EXPECT_EQ(done.status, 0u) << c.command;
    EXPECT_STREQ(done.command, c.command);
    if (c.length == 0) {
      EXPECT_STREQ(done.reply, "") << c.command;
      continue;
    }
    EXPECT_GE(std::strlen(done.reply), c.length) << c.command;
    EXPECT_GE(c.read(done.reply), c.fieldsNeeded) << c.command << ": " << done.reply;
  }
  // A zero-length command's later answer (there is none here) or any stray
  // byte would show up in the next reply: it still starts with the status.
  const ArmRequest after = roundTrip(window, "_P", 74);
  EXPECT_EQ(readPosition(after.reply), 7) << after.reply;
}

TEST_F(EmulatorTest, LineFaultsOfTheController) {
  startEmulator(115200);
  ASSERT_EQ(takeControl(window, 5, 115200), 0u);
  armsim::Controller& arm = server_->controller();

  arm.dropReplies(1);
  EXPECT_EQ(roundTrip(window, "_P", 74, 200, 3).status, 0u);
  arm.dropReplies(3);
  const ArmRequest lost = roundTrip(window, "_P", 74, 200, 2);
  EXPECT_EQ(lost.status, KELM_STATUS_TIMEOUT);
  EXPECT_STREQ(lost.reply, "");

  // A position reply that comes after its request timed out is not taken as
  // the answer to the next command.
  arm.delayNextReply(50, "_P");
  EXPECT_EQ(roundTrip(window, "_P", 74, 40).status, KELM_STATUS_TIMEOUT);
  const ArmRequest port = roundTrip(window, "_I", 14);
  EXPECT_EQ(std::string(port.reply).rfind("115200 ", 0), 0u) << port.reply;
  EXPECT_EQ(readPosition(roundTrip(window, "_P", 74).reply), 7);

  closeComm(&window);
  arm.unplug();
  EXPECT_EQ(takeControl(window, 5, 115200), KELM_STATUS_NOT_CONNECTED);
  arm.plug();
  EXPECT_EQ(takeControl(window, 5, 115200), 0u);
}

// At 9600 baud a 74-character reply takes 77 ms on the wire (the two
// characters of the command 2 ms more).
TEST_F(EmulatorTest, RepliesArePacedAtTheLineRate) {
  startEmulator(9600);
  ASSERT_EQ(takeControl(window, 5, 9600), 0u);
  std::vector<double> times;
  for (int n = 0; n < 5; ++n) {
    const auto started = std::chrono::steady_clock::now();
    const ArmRequest done = roundTrip(window, "_P", 74);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
    ASSERT_EQ(std::strlen(done.reply), 74u);
  }
  std::sort(times.begin(), times.end());
  const double median = times[2];
  EXPECT_GT(median, 77.0);
  EXPECT_LT(median, 79.2 + 8.0);
}

TEST_F(EmulatorTest, SimulatedArmPlaysAScenarioOrShowsItsPanel) {
  mapPort(6, "sim");
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("comm/resting_probe.scn").toLocal8Bit());
  ASSERT_EQ(takeControl(window, 6, 115200), 0u);
  const ArmRequest done = roundTrip(window, "_P", 74);
  float x = 0, y = 0, z = 0;
  int status = -1;
  ASSERT_EQ(std::sscanf(done.reply, "%d %f %f %f", &status, &x, &y, &z), 4) << done.reply;
  EXPECT_NEAR(x, 10.0, 1e-3);
  EXPECT_NEAR(y, 20.0, 1e-3);
  EXPECT_NEAR(z, 30.0, 1e-3);
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_NE(w->windowTitle(), "Arm Simulator") << "no panel while a scenario plays";
  }
  qunsetenv("ARMSIM_SCENARIO");

  // Unloading stops the emulator; without a scenario the next one shows its panel.
  KelmcommTest::TearDown();
  SetUp();
  mapPort(6, "sim");
  ASSERT_EQ(takeControl(window, 6, 115200), 0u);
  auto shownPanel = [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == "Arm Simulator" && w->isVisible()) return w;
    }
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; }, 2000));

  // Closed, the panel comes back through the library's simulator entry, which
  // answers for the simulated arm's ports only.
  ASSERT_NE(simulatorPanel, nullptr);
  QWidget* panel = shownPanel();
  panel->close();
  EXPECT_EQ(shownPanel(), nullptr);
  EXPECT_EQ(simulatorPanel(6, 0), 1);
  EXPECT_EQ(shownPanel(), nullptr);
  EXPECT_EQ(simulatorPanel(6, 1), 1);
  EXPECT_EQ(shownPanel(), panel);
  mapPort(7, "/dev/null");
  EXPECT_EQ(simulatorPanel(7, 1), 0);
  EXPECT_EQ(simulatorPanel(0, 1), 0);
}

// Answers the dialog: picks the list entry whose text is given (or cancels).
void answerDialog(const QString& entry, int port) {
  QTimer::singleShot(50, [entry, port] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (entry.isEmpty()) {
      dialog->reject();
      return;
    }
    auto* list = dialog->findChild<QListWidget*>("devices");
    auto* spin = dialog->findChild<QSpinBox*>("port");
    ASSERT_TRUE(list && spin);
    const auto found = list->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    spin->setValue(port);
    list->setCurrentItem(found.front());
    dialog->accept();
  });
}

TEST_F(EmulatorTest, SettingsDialogChoosesAndRemembersThePort) {
  answerDialog("Simulated arm", 3);
  EXPECT_EQ(dialogBox(&window), 3);
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "KELM", "kelmcomm");
  EXPECT_EQ(settings.value("Ports/3").toString(), "sim");

  // The remembered mapping is used: port 3 now runs the simulated arm.
  qputenv("ARMSIM_SCENARIO", testsupport::dataPath("comm/resting_probe.scn").toLocal8Bit());
  EXPECT_EQ(takeControl(window, 3, 115200), 0u);
  qunsetenv("ARMSIM_SCENARIO");

  answerDialog(QString(), 0);
  EXPECT_EQ(dialogBox(&window), 0);
}

}  // namespace
}  // namespace commtest
