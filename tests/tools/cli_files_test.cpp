// moravel3d-cli against files that must be refused or reported: its input as
// output, long and unreadable lines, no header, FIFOs and devices, a file-size
// limit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/test_paths.h"

namespace {

// Ends in CRLF like the lines of point(), so a file put together from both can be compared byte
// for byte with the program's output.
const QByteArray kHeader =
    "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)\r\n";

// The index is padded to four digits and the rest is fixed: point(7) starts with 0007. Up to 9999
// each line is 70 characters and CRLF, 72 bytes in all.
QByteArray point(int index) {
  return QString::asprintf(
             "%04d +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n", index)
      .toLatin1();
}

struct CliRun {
  int exitCode = -1;  // -1: killed or did not finish in time
  QString out, err;
};

CliRun cli(const QStringList& args, qint64 fileSizeLimit = 0) {
  QProcess process;
  if (fileSizeLimit > 0) {
    // Runs in the child before the program starts, so the limit does not bind the test process,
    // which goes on writing its own files freely.
    process.setChildProcessModifier([fileSizeLimit] {
      const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
  }
  process.start(testsupport::binDir() + "/moravel3d-cli", args);
  // Also reached when the program could not be started. Killing and waiting again ends the child
  // before the QProcess goes away, and the empty result carries exit code -1, which none of the
  // tests expects.
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  // exitCode() means something only after a normal exit; a crash is turned into -1.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardOutput()),
          QString::fromLocal8Bit(process.readAllStandardError())};
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is flushed and closed on return, so the program started next sees all the bytes. A
// failed ASSERT leaves only this helper; the calling test goes on.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class CliFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Names in the folder other than the ones a test made (a temporary left behind).
  QStringList leftovers(const QStringList& made) const {
    // Hidden finds names that start with a dot, and System is what makes QDir list FIFOs and
    // devices on Unix.
    QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : made) names.removeAll(name);
    return names;
  }
  QTemporaryDir dir_;
};

TEST_F(CliFiles, CompactNeverReplacesItsInput) {
  const QByteArray original = kHeader + point(2) + point(1) + "REM  DELETE_POINT 1\r\n";
  write(path("in.vrn"), original);
  // The link reaches the same file under another name, so comparing the two path strings would not
  // be enough to notice it.
  ASSERT_TRUE(QFile::link(path("in.vrn"), path("link.vrn")));
  for (const QString& out : {path("in.vrn"), path("link.vrn")}) {
    const CliRun run = cli({"compact", path("in.vrn"), out});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.err,
              "moravel3d-cli: Cannot write to " + out + ".\nThe output file is the input file.\n");
    EXPECT_EQ(readAll(path("in.vrn")), original);
  }
}

TEST_F(CliFiles, SplitAndDroppedLinesAreReported) {
  // The 150 characters exceed the limit of 99 and become two pieces. Neither is a point or a
  // remark, and with the END line that makes the three dropped lines expected below.
  write(path("in.vrn"), kHeader + point(1) + QByteArray(150, 'x') + "\r\nEND\r\n" + point(2));
  const CliRun compact = cli({"compact", path("in.vrn"), path("out.vrn")});
  EXPECT_EQ(compact.exitCode, 0);
  EXPECT_EQ(compact.err, "moravel3d-cli: warning: " + path("in.vrn") +
                             ": 1 line(s) longer than 99 characters were split into lines of "
                             "their own. 3 line(s) are neither points nor remarks; the next save "
                             "leaves them out.\n");
  // Point 2 stands after END and is still kept: END is dropped like other unknown lines and does
  // not stop the compaction.
  EXPECT_EQ(readAll(path("out.vrn")), kHeader + point(1) + point(2));

  const CliRun check = cli({"check", path("in.vrn")});
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_TRUE(check.out.contains("lines split into pieces: 1\n")) << check.out.toStdString();
  EXPECT_TRUE(check.out.contains("lines compaction drops: 3\n"));
  EXPECT_TRUE(check.out.contains("lines translation leaves out: 2\n"));

  // A clean file compacts without a word.
  EXPECT_EQ(cli({"compact", path("out.vrn"), path("again.vrn")}).err, "");
}

TEST_F(CliFiles, CheckTakesOneFile) {
  write(path("in.vrn"), kHeader);
  const CliRun run = cli({"check", path("in.vrn"), path("in.vrn")});
  // Wrong usage exits with 2, whereas a refused file exits with 1.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.startsWith("moravel3d-cli: check takes one file\n")) << run.err.toStdString();
}

TEST_F(CliFiles, TranslateRefusesAFileWithoutAHeader) {
  // A header that is not on the first line, binary data and an empty file. The explicit length of
  // 10 keeps the zero bytes, at which a plain C string would stop.
  const QByteArray inputs[] = {point(1) + kHeader,
                               QByteArray("\x7f"
                                          "ELF\x02\x01\x00\x00\n\xff",
                                          10),
                               ""};
  for (const QByteArray& input : inputs) {
    write(path("in.vrn"), input);
    for (const char* format : {"0", "IGES"}) {
      const CliRun run = cli({"translate", "--format", format, path("in.vrn"), path("out.txt")});
      EXPECT_EQ(run.exitCode, 1) << format;
      EXPECT_EQ(run.err, "moravel3d-cli: " + path("in.vrn") +
                             ": Invalid file! (the first line does not begin with \"Index \")\n");
      EXPECT_FALSE(QFile::exists(path("out.txt")));
    }
  }
}

// A FIFO nobody writes would block a reader for ever and /dev/zero never
// ends: both are refused at once, also behind a link, with the program's words.
TEST_F(CliFiles, FifosAndDevicesAreRefusedAtOnce) {
  // The owner may read and write the FIFO, so a refusal comes from the kind of file and not from
  // its permissions.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.vrn")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", path("zero.vrn")));
  for (const char* name : {"pipe.vrn", "zero.vrn"}) {
    SCOPED_TRACE(name);
    const QString in = path(name);
    const QString invalid = "moravel3d-cli: " + in + ": Invalid file! (it is not a regular file)\n";
    // Should the program block on the FIFO after all, cli() gives up after 20 seconds and the exit
    // code -1 fails this check, so the test run does not hang.
    const CliRun check = cli({"check", in});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, invalid);
    const CliRun compact = cli({"compact", in, path("out.vrn")});
    EXPECT_EQ(compact.exitCode, 1);
    EXPECT_EQ(compact.err, invalid);
    const CliRun translate = cli({"translate", "--format", "0", in, path("out.txt")});
    EXPECT_EQ(translate.exitCode, 1);
    EXPECT_EQ(translate.err, "moravel3d-cli: Error reading " + in + ".\n");
  }
  EXPECT_EQ(cli({"check", path("none.vrn")}).err,
            "moravel3d-cli: " + path("none.vrn") + ": Invalid file! (there is no such file)\n");
  // The outputs out.vrn and out.txt are not in the list, so this also shows that no refused run
  // created one.
  EXPECT_EQ(leftovers({"pipe.vrn", "zero.vrn"}), QStringList());
}

// Past a file-size limit the write fails with its message (not the signal),
// an existing output keeps its bytes and no temporary file stays behind.
TEST_F(CliFiles, AFileSizeLimitGivesTheWriteError) {
  QByteArray big = kHeader;
  // 400 lines of 72 bytes are 28,800 bytes, well past the limit of 8192 used below.
  for (int i = 1; i <= 400; ++i) big += point(i);
  write(path("in.vrn"), big);
  write(path("out.vrn"), "old output\r\n");
  // The limit applies to what the child writes; reading the larger input is not affected.
  const CliRun compact = cli({"compact", path("in.vrn"), path("out.vrn")}, 8192);
  EXPECT_EQ(compact.exitCode, 1);
  EXPECT_EQ(compact.err, "moravel3d-cli: Cannot write to " + path("out.vrn") + ".\n");
  EXPECT_EQ(readAll(path("out.vrn")), "old output\r\n");

  const CliRun translate =
      cli({"translate", "--format", "0", path("in.vrn"), path("out.vrn")}, 8192);
  EXPECT_EQ(translate.exitCode, 1);
  EXPECT_EQ(translate.err, "moravel3d-cli: Error Writing/Disk Full\n");
  EXPECT_EQ(readAll(path("out.vrn")), "old output\r\n");
  EXPECT_EQ(leftovers({"in.vrn", "out.vrn"}), QStringList());

  // Without the limit both succeed.
  EXPECT_EQ(cli({"compact", path("in.vrn"), path("out.vrn")}).exitCode, 0);
  // The points are already in order with nothing deleted, so compaction gives back the same bytes.
  EXPECT_EQ(readAll(path("out.vrn")), big);
}

}  // namespace
