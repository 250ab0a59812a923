// The capture journal in the program as a user meets it: the program on the
// simulated arm takes points (single points and stream passes, saving now and
// then) and is killed with SIGKILL at a random moment; started again on the
// same measurement file it offers the journal, which is taken. Every point
// line the buffer window showed before a kill is back after the restart, in
// order and none twice, and the measurement file is never cut (the
// companion's check opens it cleanly after every kill). A program driver
// plugin reports the indexes the buffer window shows after each change.
// MORAVEL_KILL_SOAK_RUNS sets the number of runs (the suite's short run: 6;
// the full soak: 200 or more).
#include "config/settings_file.h"
#include "files/data_file_lines.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A point line as the driver reports it: its index and a hash of its text.
struct Shown {
  long index = 0;
  QByteArray hash;
  bool operator==(const Shown&) const = default;
};
using ShownList = std::vector<Shown>;

// "SHOWN 1:a3f 2:77c" as its points.
ShownList parseShown(const QByteArray& line) {
  ShownList out;
  for (const QByteArray& item : line.mid(6).split(' ')) {
    const qsizetype colon = item.indexOf(':');
    if (colon > 0) out.push_back({item.left(colon).toLong(), item.mid(colon + 1)});
  }
  return out;
}

// The whole SHOWN lines of the output so far (a line cut by the kill is not one).
std::vector<ShownList> shownLines(const QByteArray& output) {
  std::vector<ShownList> out;
  const QList<QByteArray> lines = output.split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].startsWith("SHOWN")) out.push_back(parseShown(lines[i]));
  return out;
}

bool startsWith(const ShownList& list, const ShownList& prefix) {
  return list.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), list.begin());
}

// One run's timeline: single points (at new poses) or stream
// passes (FRONT held while the probe moves).
QByteArray scenario(bool stream, std::mt19937& random) {
  std::uniform_real_distribution<double> coordinate(-4, 4);
  QByteArray text = "at 0 pose 10 2 -1 0 0 0\n";
  if (stream) {
    double x = 10;
    for (double t = 0.8; t < 9; t += 2.2) {
      const double to = x > 10 ? 6 : 14;
      text += QString::asprintf(
                  "at %.2f press front\nat %.2f move %.1f 2 -1 0 0 0 over 1.5\n"
                  "at %.2f release front\n",
                  t, t + 0.1, to, t + 1.8)
                  .toLatin1();
      x = to;
    }
  } else {
    // FRONT takes the point, BACK confirms it.
    for (double t = 0.8; t < 9; t += 0.7)
      text += QString::asprintf(
                  "at %.2f pose %.3f %.3f -1 0 0 0\nat %.2f click front\n"
                  "at %.2f click back\n",
                  t, 10 + coordinate(random), 2 + coordinate(random), t + 0.1, t + 0.45)
                  .toLatin1();
  }
  return text;
}

class KillSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    part_ = dir_.filePath("PART.VRN");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("plugins/generic")));
    ASSERT_TRUE(QFile::copy(testsupport::binDir() + "/generic/libmoravel_program_driver.so",
                            dir_.filePath("plugins/generic/libmoravel_program_driver.so")));
    SettingsRecord defaults;
    config::setDefaultSettings(defaults);
    config::applyAfterReadRules(defaults);
    header_ = (files::headerLineFor(defaults) + "\r\n").toLatin1();
    writeFile(part_, header_);
  }

  // Starts the program on the measurement file with the run's settings and timeline.
  void start(QProcess& program, bool stream, const QByteArray& timeline, int saveMs) {
    writeFile(dir_.filePath("vostrane.ini"),
              QByteArray("BAUD=115200\r\nSTREAM=0.5\r\nDATA_COLLECTION_MODE=") +
                  (stream ? "1" : "0") + "\r\n");
    writeFile(dir_.filePath("run.scn"), timeline);
    // The journal's question is answered Yes; anything else by its default.
    writeFile(dir_.filePath("answers.txt"), "yes\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DOZAVIVI", dir_.path());
    env.insert("HOME", dir_.path());
    env.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env.insert("KELMCOMM_PORT1", "sim");
    env.insert("ARMSIM_SCENARIO", dir_.filePath("run.scn"));
    env.insert("MORAVEL_ANSWERS", dir_.filePath("answers.txt"));
    env.insert("MORAVEL_BOX_LOG", dir_.filePath("boxes.log"));
    env.insert("QT_PLUGIN_PATH", dir_.filePath("plugins"));
    env.insert("QT_QPA_GENERIC_PLUGINS", "moravelprogramdriver");
    env.insert("MORAVEL_DRIVER_SHOWN", "1");
    if (saveMs > 0) env.insert("MORAVEL_DRIVER_SAVE_MS", QString::number(saveMs));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir_.path());
    program.start(testsupport::binDir() + "/moravel3d", {part_});
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  // The companion opens the file as the program's Open does.
  void expectFileWhole(int run) {
    const QByteArray bytes = readAll(part_);
    ASSERT_TRUE(bytes.endsWith("\r\n")) << "the file was cut in run " << run;
    QProcess check;
    check.start(testsupport::binDir() + "/moravel3d-cli", {"check", part_});
    ASSERT_TRUE(check.waitForFinished(20000));
    ASSERT_EQ(check.exitCode(), 0) << "run " << run << ": " << check.readAll().constData();
  }

  QTemporaryDir dir_;
  QString part_;
  QByteArray header_;
};

TEST_F(KillSoak, EveryPointShownBeforeAKillIsBackAfterTheRestartOnce) {
  const int asked = qEnvironmentVariableIntValue("MORAVEL_KILL_SOAK_RUNS");
  const int runs = asked > 0 ? asked : 6;
  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> lifetime(1500, 5500), saveEvery(600, 2500);
  ShownList expected;  // every point line shown so far, in order
  int shownPoints = 0, restoredRuns = 0, startedFresh = 0;

  for (int run = 0; run < runs; ++run) {
    const bool stream = run % 2 == 1;
    const bool journalAtStart = QFile::exists(part_ + ".journal");
    QProcess program;
    start(program, stream, scenario(stream, random), run % 3 == 2 ? 0 : saveEvery(random));
    if (HasFatalFailure()) return;
    QThread::msleep(unsigned(lifetime(random)));
    ASSERT_EQ(program.state(), QProcess::Running)
        << "run " << run << ": " << program.readAllStandardError().constData();
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    const std::vector<ShownList> shown = shownLines(program.readAllStandardOutput());
    expectFileWhole(run);
    if (HasFatalFailure()) return;

    const ShownList before = expected;
    for (const ShownList& list : shown) {
      // Before the restore the buffer holds the file's points: a part of what
      // was shown before. From the restore on, all of it and then the new ones.
      if (!startsWith(list, expected)) {
        ASSERT_TRUE(startsWith(expected, list)) << "run " << run << ": a shown point is lost";
        continue;
      }
      for (size_t i = 1; i < list.size(); ++i)
        ASSERT_EQ(list[i].index, list[i - 1].index + 1)
            << "run " << run << ": index " << list[i].index;
      shownPoints += int(list.size() - expected.size());
      expected = list;
    }
    if (journalAtStart && !before.empty() &&
        std::any_of(shown.begin(), shown.end(),
                    [&](const ShownList& l) { return startsWith(l, before); }))
      ++restoredRuns;
    // A long soak starts over from an empty file now and then.
    if (expected.size() > 1500) {
      writeFile(part_, header_);
      QFile::remove(part_ + ".journal");
      expected.clear();
      ++startedFresh;
    }
  }

  // The last start: the points are back, without a new one.
  QProcess program;
  start(program, false, "at 0 pose 10 2 -1 0 0 0\n", 0);
  QElapsedTimer waited;
  waited.start();
  QByteArray output;
  bool back = false;
  while (!back && waited.elapsed() < 15000 && program.state() == QProcess::Running) {
    program.waitForReadyRead(200);
    output += program.readAllStandardOutput();
    for (const ShownList& list : shownLines(output))
      back = back || (startsWith(list, expected) && list.size() <= expected.size() + 20);
  }
  ::kill(pid_t(program.processId()), SIGKILL);
  program.waitForFinished(10000);
  EXPECT_TRUE(back) << "after " << runs << " runs the last " << expected.size()
                    << " points shown are not all back:\n"
                    << output.right(400).constData();
  std::printf(
      "kill soak: %d runs killed, %d points shown, %d restarts restored points, "
      "%d fresh starts\n",
      runs, shownPoints, restoredRuns, startedFresh);
  EXPECT_GT(shownPoints, runs);
}

}  // namespace
