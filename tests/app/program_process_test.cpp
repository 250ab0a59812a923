// The program as a process: started with a settings folder holding odd values
// and ended with SIGTERM, it writes the file back normalised, in key order, CR LF.
#include "tests/support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment isolatedEnvironment(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("DOZAVIVI", dir.path());
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("HOME", dir.path());
  env.insert("KELMCOMM_PORT1", dir.filePath("no-such-serial-device"));
  env.insert("MORAVEL_BOX_LOG", dir.filePath("boxes.log"));
  env.insert("MORAVEL_ANSWERS", dir.filePath("answers.txt"));
  return env;
}

TEST(ProgramProcess, SigtermRewritesOddSettingsNormalised) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(
      QFile::copy(testsupport::dataPath("app/odd_settings.ini"), dir.filePath("vostrane.ini")));
  QFile::setPermissions(dir.filePath("vostrane.ini"), QFile::ReadOwner | QFile::WriteOwner);

  QProcess program;
  program.setProcessEnvironment(isolatedEnvironment(dir));
  program.start(testsupport::binDir() + "/moravel3d", {});
  ASSERT_TRUE(program.waitForStarted(10000));
  QThread::msleep(2000);  // let it come up completely
  ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);

  // The buffer window's rectangle follows the main window's client area, whose
  // menu bar height depends on the fonts: those four lines are checked by form.
  QList<QByteArray> written = readAll(dir.filePath("vostrane.ini")).split('\n');
  const QList<QByteArray> expected =
      readAll(testsupport::dataPath("app/odd_settings_normalised.ini")).split('\n');
  ASSERT_EQ(written.size(), expected.size());
  for (qsizetype n = 0; n < written.size(); ++n) {
    if (expected[n].startsWith("FILE_WINDOW_")) {
      const QByteArray key = expected[n].left(expected[n].indexOf('=') + 1);
      ASSERT_TRUE(written[n].startsWith(key)) << written[n].constData();
      bool isNumber = false;
      written[n].mid(key.size()).trimmed().toInt(&isNumber);
      EXPECT_TRUE(isNumber) << written[n].constData();
      EXPECT_TRUE(written[n].endsWith('\r'));
    } else {
      EXPECT_EQ(written[n], expected[n]) << "line " << n + 1;
    }
  }
}

TEST(ProgramProcess, GarbageSettingsFileNeverStopsTheProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile garbage(dir.filePath("vostrane.ini"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  QByteArray bytes;
  for (int i = 0; i < 20000; ++i) bytes.append(static_cast<char>((i * 7919) % 256));
  garbage.write(bytes);
  garbage.close();

  QProcess program;
  program.setProcessEnvironment(isolatedEnvironment(dir));
  program.start(testsupport::binDir() + "/moravel3d", {});
  ASSERT_TRUE(program.waitForStarted(10000));
  QThread::msleep(2000);
  ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitCode(), 0);
  // The garbage was replaced by a complete file of defaults.
  const QByteArray written = readAll(dir.filePath("vostrane.ini"));
  EXPECT_TRUE(written.startsWith("PORT=1\r\nBAUD=9600\r\n")) << written.left(200).constData();
  EXPECT_TRUE(written.endsWith("EDIT_FONT_SIZE=12\r\n"));
}

// On the simulated arm without a scenario the emulator's panel is shown; the
// program comes on line and ends cleanly on SIGTERM (the library unloads the
// emulator and its panel).
TEST(ProgramProcess, SimulatedArmWithItsPanelEndsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcessEnvironment env = isolatedEnvironment(dir);
  env.insert("KELMCOMM_PORT1", "sim");
  env.remove("ARMSIM_SCENARIO");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(testsupport::binDir() + "/moravel3d", {});
  ASSERT_TRUE(program.waitForStarted(10000));
  QThread::msleep(3000);
  ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  // Nothing went wrong on the way: no message box was needed.
  QFile boxes(dir.filePath("boxes.log"));
  EXPECT_FALSE(boxes.exists()) << (boxes.open(QIODevice::ReadOnly) ? boxes.readAll().constData()
                                                                   : "");
}

// The session ends (SIGTERM) while the serial time-out question is open: the
// end of the session runs inside the box's loop, and the communications module
// may go only once that loop and the completion that opened the box have
// unwound. The program ends with 0 and writes its settings.
TEST(ProgramProcess, SigtermInsideTheTimeoutQuestionEndsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile scenario(dir.filePath("unplug.scn"));
  ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
  scenario.write("at 0 pose 12 4 2 0 0 0\nat 2 unplug\n");
  scenario.close();
  QFile answers(dir.filePath("answers.txt"));
  ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
  answers.write("wait\n");
  answers.close();
  QProcessEnvironment env = isolatedEnvironment(dir);
  env.insert("KELMCOMM_PORT1", "sim");
  env.insert("ARMSIM_SCENARIO", dir.filePath("unplug.scn"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(testsupport::binDir() + "/moravel3d", {});
  ASSERT_TRUE(program.waitForStarted(10000));
  bool questionOpen = false;
  for (int i = 0; i < 200 && !questionOpen && program.state() == QProcess::Running; ++i) {
    QThread::msleep(100);
    questionOpen = readAll(dir.filePath("boxes.log")).contains("Serial Timeout!");
  }
  ASSERT_TRUE(questionOpen) << readAll(dir.filePath("boxes.log")).constData()
                            << program.readAllStandardError().constData();
  EXPECT_TRUE(readAll(dir.filePath("boxes.log")).trimmed().endsWith("|wait"));
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
      << program.readAllStandardError().constData();
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(readAll(dir.filePath("vostrane.ini")).startsWith("PORT=1\r\n"));
}

}  // namespace
