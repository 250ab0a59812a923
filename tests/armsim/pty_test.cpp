// The emulator on a real pseudo-terminal, through QSerialPort: round trips,
// pacing at the line rate, line troubles, and the armsim program itself.
#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "tests/support/test_paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

struct Timed {
  QByteArray reply;
  double firstMs = -1;  // from the write to the first character
  double lastMs = -1;   // from the write to the last expected character
};

// Writes a command and reads until `length` characters arrived or the line
// has been quiet for quietMs.
Timed roundTrip(QSerialPort& port, const QByteArray& command, int length, int quietMs = 300) {
  Timed t;
  port.clear(QSerialPort::Input);
  QElapsedTimer clock;
  clock.start();
  port.write(command);
  port.waitForBytesWritten(100);
  while (t.reply.size() < length) {
    if (!port.waitForReadyRead(quietMs)) break;
    const double now = clock.nsecsElapsed() / 1e6;
    if (t.reply.isEmpty()) t.firstMs = now;
    t.reply += port.readAll();
    if (t.reply.size() >= length) t.lastMs = now;
  }
  return t;
}

class PtyTest : public ::testing::Test {
 protected:
  void open(armsim::ServerOptions options = {}) {
    server_ = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server_->start(&error)) << error.toStdString();
    port_.setPortName(server_->devicePath());
    ASSERT_TRUE(port_.open(QIODevice::ReadWrite)) << port_.errorString().toStdString();
    port_.setBaudRate(options.baud);
  }
  std::unique_ptr<armsim::PtyServer> server_;
  QSerialPort port_;
};

TEST_F(PtyTest, PacedRepliesTakeTheirTimeOnTheWire) {
  open();
  roundTrip(port_, "_P", 74);  // starts the controller's clock
  const Timed p = roundTrip(port_, "_P", 74);
  ASSERT_EQ(p.reply.size(), 74);
  // 74 characters of 10 bits at 9600 baud: 77.1 ms; the command's 2 characters
  // come before them (2.1 ms).
  const double wire = p.lastMs - 2 * 10.0 * 1000 / 9600;
  std::printf(
      "9600 baud _P: round trip %.1f ms, reply on the wire %.1f ms (line: 79.2 and 77.1),"
      " first to last character %.1f ms\n",
      p.lastMs, wire, p.lastMs - p.firstMs);
  EXPECT_NEAR(wire, 77.1, 5.0);
  EXPECT_GT(p.lastMs - p.firstMs, 65.0);  // the characters trickle in, not in one burst
  EXPECT_EQ(server_->controller().requestsInFlight(), 0);

  // `_A` changes the rate for everything after it.
  port_.write("_A115200 N 8 1");
  port_.waitForBytesWritten(100);
  QThread::msleep(20);
  const Timed fast = roundTrip(port_, "_P", 74);
  ASSERT_EQ(fast.reply.size(), 74);
  std::printf("115200 baud _P: round trip %.2f ms (line 6.60)\n", fast.lastMs);
  EXPECT_LT(fast.lastMs, 20.0);
  EXPECT_GT(fast.lastMs, 5.0);
  // `_M` restores the power-on rate.
  port_.write("_M");
  port_.waitForBytesWritten(100);
  QThread::msleep(20);
  EXPECT_GT(roundTrip(port_, "_G", 285).lastMs, 290.0);
}

TEST_F(PtyTest, UnpacedRepliesComeAtOnce) {
  armsim::ServerOptions options;
  options.paced = false;
  open(options);
  const Timed g = roundTrip(port_, "_G", 285);
  ASSERT_EQ(g.reply.size(), 285);
  EXPECT_LT(g.lastMs, 50.0);
}

TEST_F(PtyTest, DroppedGarbledAndUnpluggedLines) {
  armsim::ServerOptions options;
  options.baud = 115200;
  open(options);
  armsim::Controller& c = server_->controller();
  c.dropReplies(1);
  EXPECT_TRUE(roundTrip(port_, "_P", 74, 200).reply.isEmpty());
  EXPECT_EQ(roundTrip(port_, "_P", 74).reply.size(), 74);

  c.garbleReplies(1);
  const QByteArray bad = roundTrip(port_, "_P", 74).reply;
  EXPECT_EQ(bad.size(), 74);
  int s;
  EXPECT_EQ(std::sscanf(bad.constData(), "%d", &s), 0);

  c.unplug();
  EXPECT_TRUE(roundTrip(port_, "_P", 74, 200).reply.isEmpty());
  c.plug();
  EXPECT_EQ(roundTrip(port_, "_P", 74).reply.size(), 74);

  // A short reply (fewer characters than asked for) arrives as it is.
  const Timed i = roundTrip(port_, "_I", 40, 100);
  EXPECT_EQ(i.reply, QByteArray("115200 N 8 1\r\n"));

  // A command with a line end, alone in its write.
  const QByteArray one = roundTrip(port_, "_a1\r\n", 43).reply;
  EXPECT_TRUE(one.startsWith("1 +000.0000 +000.0000 +002.5000")) << one.toStdString();
}

// Commands written back to back in one piece are told apart at their line
// ends, and each is answered as soon as its own line end is through.
TEST_F(PtyTest, CommandsBackToBackAreSplitAtTheirLineEnds) {
  open();                      // 9600 baud: a character takes 1.04 ms
  roundTrip(port_, "_P", 74);  // starts the controller's clock
  const QByteArray tip1 = "1 +000.0000 +000.0000 +002.5000 +0.00060 \r\n";
  const QByteArray tip2 = "2 +000.0000 +000.0000 +003.0000 +0.00080 \r\n";
  struct Case {
    const char* name;
    QByteArray written;
    QByteArray replies;
  };
  const Case cases[] = {
      {"CR LF", "_a1\r\n_a2\r\n", tip1 + tip2},
      {"CR", "_a1\r_a2\r", tip1 + tip2},
      {"LF", "_a1\n_a2\n", tip1 + tip2},
      {"last without a line end", "_a1\r\n_a2", tip1 + tip2},
      {"no line ends at all", "_a1_a2", tip1 + tip2},
      {"no reply in between", "_a1\r\n_D1\r\n_D0\r\n_a2\r\n", tip1 + tip2},
  };
  for (const Case& c : cases) {
    const Timed t = roundTrip(port_, c.written, static_cast<int>(c.replies.size()));
    EXPECT_EQ(t.reply, c.replies) << c.name;
  }
  // The first reply does not wait for the 40 characters behind its command:
  // it starts once "_a1\r\n" is through (5.2 ms), not after 47 ms.
  const Timed early = roundTrip(port_, "_a1\r\n_S0 0 01000 02000 0000000000000000000\r\n", 43);
  EXPECT_EQ(early.reply, tip1);
  EXPECT_LT(early.firstMs, 30.0);
  EXPECT_GT(early.firstMs, 5.0);
}

TEST(ArmsimProgram, PrintsTheDeviceServesTheScenarioAndStopsOnSigterm) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.txt"), bad = dir.filePath("bad.txt");
  {
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("at 0 pose 12.5 -3 4 0 180 0\nat 0 press back\n");
    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("at 0 pose 1 2 3 4 5 6\n\nat 1 wiggle\n");
  }
  const QString program = testsupport::binDir() + "/armsim";

  QProcess failing;
  failing.start(program, {"--pty", "--scenario", bad});
  ASSERT_TRUE(failing.waitForFinished(5000));
  EXPECT_EQ(failing.exitCode(), 1);
  EXPECT_TRUE(failing.readAllStandardError().contains("line 3: unknown action \"wiggle\""));

  QProcess armsimProcess;
  armsimProcess.start(program, {"--pty", "--baud", "115200", "--scenario", good});
  ASSERT_TRUE(armsimProcess.waitForStarted(5000));
  ASSERT_TRUE(armsimProcess.waitForReadyRead(5000));
  const QString device = QString::fromLocal8Bit(armsimProcess.readLine()).trimmed();
  ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();
  QSerialPort port(device);
  ASSERT_TRUE(port.open(QIODevice::ReadWrite));
  const QByteArray reply = roundTrip(port, "_P", 74).reply;
  int s = -1;
  float x = 0, y = 0;
  ASSERT_EQ(std::sscanf(reply.constData(), "%d %f %f", &s, &x, &y), 3) << reply.toStdString();
  EXPECT_EQ(s, 1);
  EXPECT_FLOAT_EQ(x, 12.5f);
  EXPECT_FLOAT_EQ(y, -3.0f);
  port.close();
  ::kill(static_cast<pid_t>(armsimProcess.processId()), SIGTERM);
  ASSERT_TRUE(armsimProcess.waitForFinished(5000));
  EXPECT_EQ(armsimProcess.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(armsimProcess.exitCode(), 0);

  // SIGINT ends it too, and so does either signal with the panel shown.
  const struct {
    QStringList args;
    int signal;
  } stops[] = {
      {{"--pty"}, SIGINT}, {{"--pty", "--panel"}, SIGTERM}, {{"--pty", "--panel"}, SIGINT}};
  for (const auto& stop : stops) {
    const std::string what = stop.args.join(' ').toStdString() + " " + std::to_string(stop.signal);
    QProcess p;
    p.start(program, stop.args);
    ASSERT_TRUE(p.waitForReadyRead(5000)) << what;
    EXPECT_TRUE(p.readLine().startsWith("/dev/")) << what;
    ::kill(static_cast<pid_t>(p.processId()), stop.signal);
    ASSERT_TRUE(p.waitForFinished(5000)) << what;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
    EXPECT_EQ(p.exitCode(), 0) << what;
  }
}

}  // namespace
