/*
 * Runs the check and the compaction of data files on files in a temporary folder. The check only
 * reports; the compaction reads one file and writes another. The tests compare the counts, the
 * warnings and the error texts, and make sure that the input keeps its bytes and that a refused
 * input produces no output.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data_file_test_support.h"
#include "files/buffer_text.h"
#include "files/data_file_check.h"

namespace {

using namespace datafiletest;

const QString kHeader = "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)";

// The counts follow from each other: header, five lines and two pieces make 8, and 8 less the 2
// kept makes 6 dropped. Translation leaves out the three points, "junk" and the long line, so 5.
// The highest index is 2, so the next is 3.
TEST(DataFileCheck, CompactsAFileIntoAnotherAndReportsIt) {
  QTemporaryDir dir;
  // One pair of names serves both halves of the test, so the second compaction also replaces an
  // existing output file.
  const QString in = dir.path() + "/in.vrn", out = dir.path() + "/out.vrn";
  const QByteArray original =
      crlf({kHeader, "0002 b", "0001 a", "0002 again", "REM  DELETE_POINT 1", "junk"}) +
      QByteArray(120, 'x');
  writeBytes(in, original);
  QString report, error, warning;
  ASSERT_TRUE(files::checkFile(in, report, error));
  // Compaction keeps the header and the newer point 2 of the eight lines read
  // (the 120 characters arrive as two pieces); "junk" and the two pieces are
  // unreadable; translation reads the long line whole and cannot read the
  // points with letters for coordinates.
  for (const char* line :
       {"lines: 8\n", "points: 3\n", "deletion lines: 1\n", "re-measured points: 1\n",
        "lines split into pieces: 1\n", "unreadable lines (neither points nor remarks): 3\n",
        "lines compaction drops: 6\n", "lines translation leaves out: 5\n",
        "final line break: no\n", "next index: 3\n", "compaction changes the file: yes\n"})
    EXPECT_TRUE(report.contains(line)) << line << "\n" << report.toStdString();

  ASSERT_TRUE(files::compactFileForCli(in, out, error, warning)) << error.toStdString();
  EXPECT_EQ(readBytes(out), crlf({kHeader, "0002 again"}));
  EXPECT_EQ(readBytes(in), original);
  EXPECT_EQ(warning,
            in + ": 1 line(s) longer than 99 characters were split into lines of their own. "
                 "3 line(s) are neither points nor remarks; the next save leaves them out.");

  // A clean file: no warning, nothing dropped.
  writeBytes(in, crlf({kHeader, "0001 +1 +2 +3 +0 +0 +0"}));
  ASSERT_TRUE(files::compactFileForCli(in, out, error, warning));
  EXPECT_TRUE(warning.isEmpty());
  ASSERT_TRUE(files::checkFile(in, report, error));
  EXPECT_TRUE(report.contains("lines compaction drops: 0\n"));
  EXPECT_TRUE(report.contains("lines translation leaves out: 0\n"));
}

TEST(DataFileCheck, RefusalsUseTheProgramsWords) {
  QTemporaryDir dir;
  const QString in = dir.path() + "/in.vrn", out = dir.path() + "/out.vrn";
  QString report, error, warning;
  // Check and compaction must refuse the same input with the same words, so each case runs through
  // both.
  const struct {
    const char* name;
    QByteArray bytes;
    QString error;
  } cases[] = {
      {"no header", "no header\r\n",
       in + ": Invalid file! (the first line does not begin with \"Index \")"},
      {"beyond the buffer",
       (kHeader + "\r\n").toLatin1() + QByteArray(files::kBufferTextLimit, 'x'),
       in + ": Memory Error (the file is larger than the buffer holds, 8388608 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(in, c.bytes);
    EXPECT_FALSE(files::checkFile(in, report, error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(files::compactFileForCli(in, out, error, warning));
    EXPECT_EQ(error, c.error);
    // The refusal comes before the output is opened, so not even an empty file appears.
    EXPECT_FALSE(QFile::exists(out));
  }
  EXPECT_FALSE(files::checkFile(dir.path() + "/none.vrn", report, error));
  EXPECT_EQ(error, dir.path() + "/none.vrn: Invalid file! (there is no such file)");
  // The input is valid this time, so the error can come only from the output folder, which does
  // not exist.
  writeBytes(in, crlf({kHeader}));
  EXPECT_FALSE(files::compactFileForCli(in, dir.path() + "/gone/out.vrn", error, warning));
  EXPECT_EQ(error, "Cannot write to " + dir.path() + "/gone/out.vrn.");
}

// IN is only read: OUT naming the same file, directly or through a link, is
// refused and IN keeps every byte.
TEST(DataFileCheck, CompactRefusesToReplaceItsInput) {
  QTemporaryDir dir;
  const QString in = dir.path() + "/in.vrn";
  const QByteArray original = crlf({kHeader, "0002 b", "0001 a", "REM  DELETE_POINT 1"});
  writeBytes(in, original);
  ASSERT_TRUE(QFile::link(in, dir.path() + "/link.vrn"));
  // The target of this link is relative to the folder of the link, not to the working folder of
  // the test, so comparing names as text would not find the match.
  ASSERT_TRUE(QFile::link("in.vrn", dir.path() + "/relative.vrn"));
  for (const QString& out :
       {in, dir.path() + "/link.vrn", dir.path() + "/./in.vrn", dir.path() + "/relative.vrn"}) {
    SCOPED_TRACE(out.toStdString());
    QString error, warning;
    EXPECT_FALSE(files::compactFileForCli(in, out, error, warning));
    EXPECT_EQ(error, "Cannot write to " + out + ".\nThe output file is the input file.");
    // Compaction would remove point 1 and the deletion line, so a write through any of these names
    // would show here.
    EXPECT_EQ(readBytes(in), original);
  }
}

}  // namespace
