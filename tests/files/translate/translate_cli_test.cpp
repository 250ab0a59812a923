/*
 * Runs the command line program as a child process and checks its exit code, its two output
 * streams and the files it writes. Exit code 2 stands for bad usage, 1 for a failed command and 0
 * for success. Converted files are compared byte for byte with what the library gives for the same
 * request, which works because both sides are given the same fixed time. The other tests cover
 * help, error messages, compacting and checking a file.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "files/translate.h"
#include "tests/support/test_paths.h"

namespace {

QString fixture(const QString& name) {
  return testsupport::dataPath("files/translate/" + name);
}

// A file that can't be opened gives the same empty result as an empty one, so a test that cares
// about the difference has to check that the file exists.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CliRun {
  int exitCode = -1;
  QByteArray out, err;
};

// The child gets this time through SOURCE_DATE_EPOCH and the library through the request's
// timestamp. With the real clock, a time written into the output could differ between the two.
constexpr qint64 epoch = 1700000000;

CliRun cli(const QStringList& args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SOURCE_DATE_EPOCH", QString::number(epoch));
  process.setProcessEnvironment(env);
  process.start(testsupport::binDir() + "/moravel3d-cli", args);
  // A run that takes over 30 seconds returns the default result with exit code -1, which no test
  // expects.
  if (!process.waitForFinished(30000)) return {};
  // After a crash exitCode() means nothing, so -1 is reported in its place.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(TranslateCli, BadUsageExitsWithTwo) {
  const QString in = fixture("inch.vrn");
  // Each list is wrong in its own way: no command or an unknown one, a missing, unknown or
  // incomplete option, a bad value such as a line break in the part number, or too few or too many
  // files. The input file itself is a good one, so only the usage can be at fault.
  const QStringList cases[] = {
      {},
      {"convert"},
      {"translate", in, "out.txt"},
      {"translate", "--format", "9", in, "out.txt"},
      {"translate", "--format", "STEP", in, "out.txt"},
      {"translate", "--format"},
      {"translate", "--format", "0", in},
      {"translate", "--format", "0", in, "out.txt", "extra.txt"},
      {"translate", "--format", "4", "--units", "feet", in, "out.txt"},
      {"translate", "--format", "0", "--verbose", in, "out.txt"},
      {"translate", "--format", "7", "--part-number", "A\nB", in, "out.txt"},
      {"compact", in},
      {"compact", "--fast", in, "out.txt"},
      {"check"},
      {"check", in, in},
  };
  for (const QStringList& args : cases) {
    const CliRun run = cli(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_FALSE(run.err.isEmpty()) << args.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << args.join(' ').toStdString();
  }
  // The name is relative, and the child inherits the test's working folder, so this is where a
  // wrongly accepted command would have written.
  EXPECT_FALSE(QFile::exists("out.txt"));
}

TEST(TranslateCli, HelpIsShownForTheProgramAndEachCommand) {
  for (const QStringList& args :
       {QStringList{"--help"}, QStringList{"translate", "--help"}, QStringList{"compact", "--help"},
        QStringList{"check", "--help"}}) {
    const CliRun run = cli(args);
    EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
    EXPECT_TRUE(run.out.startsWith("usage: moravel3d-cli")) << run.out.constData();
  }
  EXPECT_TRUE(cli({"translate", "--help"}).out.contains("6  IGES"));
}

// The command writes what the library writes for the same request.
TEST(TranslateCli, WritesTheLibrarysBytes) {
  QTemporaryDir dir;
  // The cases mix the ways to name a format: by number, by name, in lower case, and with a blank
  // or an equals sign after the option. The unit factor is what the option must amount to, so "mm"
  // has to give 25.4 and "inch" 1.0.
  const struct {
    QStringList options;
    files::TranslateFormat format;
    double unitFactor;
    QString part;
  } cases[] = {
      {{"--format", "0"}, files::TranslateFormat::XyzAbc, 1.0, {}},
      {{"--format=XYZ IJK(into part)"}, files::TranslateFormat::XyzIjkIntoPart, 1.0, {}},
      {{"--format", "2"}, files::TranslateFormat::XyzIjkOutOfPart, 1.0, {}},
      {{"--format", "xyz only"}, files::TranslateFormat::XyzOnly, 1.0, {}},
      {{"--format", "SPECIAL", "--units", "mm"}, files::TranslateFormat::Special, 25.4, {}},
      {{"--format", "SPECIAL", "--units=inch"}, files::TranslateFormat::Special, 1.0, {}},
      {{"--format", "DXF"}, files::TranslateFormat::Dxf, 1.0, {}},
      {{"--format", "IGES"}, files::TranslateFormat::Iges, 1.0, {}},
      {{"--format", "7", "--part-number", "BRACKET 7"},
       files::TranslateFormat::Acl,
       1.0,
       "BRACKET 7"},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const char* input : {"inch.vrn", "mm_options.vrn"}) {
      const QString in = fixture(input);
      // The counter gives each run a new file. Nine cases with two inputs make out0 to out17, so
      // no run can pass on the output of an earlier one.
      const QString out = dir.filePath(QString("out%1").arg(n++));
      const CliRun run = cli(QStringList{"translate"} << c.options << in << out);
      ASSERT_EQ(run.exitCode, 0) << run.err.constData();

      files::TranslateRequest request;
      request.inputPath = in;
      request.format = c.format;
      request.unitFactor = c.unitFactor;
      request.timestamp = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
      // The library asks for the part number through this override, whereas the command line
      // program is given it as an option.
      struct : files::TranslateProgress {
        QString part;
        QString partNumber() override { return part; }
      } progress;
      progress.part = c.part;
      QBuffer expected;
      expected.open(QIODevice::WriteOnly);
      // Hands out a newly opened device at each call, so the input can be read from the start more
      // than once. A null pointer reports that it could not be opened.
      const files::OpenInput open = [in]() -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(in);
        if (!file->open(QIODevice::ReadOnly)) return nullptr;
        return file;
      };
      ASSERT_TRUE(files::translateDevices(request, progress, open, expected).ok());
      EXPECT_EQ(readAll(out).toStdString(), expected.data().toStdString())
          << c.options.join(' ').toStdString() << " " << input;
    }
  }
}

TEST(TranslateCli, FailuresExitWithOneAndSayWhy) {
  QTemporaryDir dir;
  const CliRun missing =
      cli({"translate", "--format", "0", dir.filePath("none.vrn"), dir.filePath("out.txt")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("Error reading " + dir.filePath("none.vrn").toUtf8() + "."));

  const CliRun unwritable =
      cli({"translate", "--format", "5", fixture("inch.vrn"), dir.filePath("no/folder/out.dxf")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.err.contains("Cannot write to"));

  // On Linux /dev/full can be opened, but writing to it fails as if the disk were full. The check
  // is skipped on systems that don't have it.
  if (QFile::exists("/dev/full")) {
    const CliRun full = cli({"translate", "--format", "6", fixture("inch.vrn"), "/dev/full"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("Error Writing/Disk Full")) << full.err.constData();
  }
}

TEST(TranslateCli, UnreadableLinesAreMentioned) {
  QTemporaryDir dir;
  QFile in(dir.filePath("in.vrn"));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  // The added line breaks off in words where numbers belong. It must be counted and reported on
  // the error stream, yet the conversion still succeeds with exit code 0.
  in.write(readAll(fixture("inch.vrn")) + "0009 +0001.0000 what\r\n");
  in.close();
  const CliRun run = cli({"translate", "--format", "3", in.fileName(), dir.filePath("out.txt")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.err.contains("1 line(s)")) << run.err.constData();
}

TEST(TranslateCli, CompactWritesWhatSaveWouldAndLeavesTheInput) {
  QTemporaryDir dir;
  // The points are out of order, point 3 is deleted by a later remark, and the last line ends in a
  // bare LF. The output must have points 1 and 2 in order, neither point 3 nor the remark, and CR
  // LF throughout.
  const QByteArray input =
      "Index     X\"         Y\"\r\n"
      "0003 +0003.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "0001 +0001.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "REM  DELETE_POINT 3\r\n"
      "0002 +0002.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000\n";
  QFile in(dir.filePath("in.vrn"));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write(input);
  in.close();
  const CliRun run = cli({"compact", in.fileName(), dir.filePath("out.vrn")});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  EXPECT_EQ(readAll(dir.filePath("out.vrn")),
            "Index     X\"         Y\"\r\n"
            "0001 +0001.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
            "0002 +0002.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000\r\n");
  EXPECT_EQ(readAll(in.fileName()), input);

  // A translated file is not accepted as input, and the failed command must not leave an output
  // file behind.
  const CliRun invalid = cli({"compact", fixture("golden/inch-4.txt"), dir.filePath("x.vrn")});
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("x.vrn")));
}

TEST(TranslateCli, CheckTellsWhetherTheProgramOpensTheFile) {
  const CliRun good = cli({"check", fixture("mm_options.vrn")});
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_TRUE(good.out.contains("points: 3")) << good.out.constData();
  // One file exists but is in another format, the other does not exist. Both must give exit code 1
  // and a message.
  for (const QString& bad : {fixture("golden/inch-7.acl"), fixture("none.vrn")}) {
    const CliRun run = cli({"check", bad});
    EXPECT_EQ(run.exitCode, 1) << bad.toStdString();
    EXPECT_FALSE(run.err.isEmpty());
  }
}

}  // namespace
