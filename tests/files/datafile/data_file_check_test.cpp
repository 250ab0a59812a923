#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data_file_test_support.h"
#include "files/buffer_text.h"
#include "files/data_file_check.h"

namespace {

using namespace datafiletest;

TEST(DataFileCheck, CompactsAFileIntoAnotherAndReportsIt) {
  QTemporaryDir dir;
  const QString in = dir.path() + "/in.vrn", out = dir.path() + "/out.vrn";
  const QString h = "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)";
  writeBytes(in, crlf({h, "0002 b", "0001 a", "0002 again", "REM  DELETE_POINT 1", "junk"}) +
                     QByteArray(120, 'x'));
  QString report;
  ASSERT_TRUE(files::checkFile(in, report));
  for (const char* line :
       {"points: 3\n", "deletion lines: 1\n", "re-measured points: 1\n",
        "lines compaction drops: 3\n", "lines split into pieces: 1\n", "final line break: no\n",
        "next index: 3\n", "compaction changes the file: yes\n"})
    EXPECT_TRUE(report.contains(line)) << line << "\n" << report.toStdString();

  QString error;
  ASSERT_TRUE(files::compactFileForCli(in, out, error)) << error.toStdString();
  EXPECT_EQ(readBytes(out), crlf({h, "0002 again"}));
  EXPECT_EQ(
      readBytes(in).size(),
      crlf({h, "0002 b", "0001 a", "0002 again", "REM  DELETE_POINT 1", "junk"}).size() + 120);

  writeBytes(in, "no header\r\n");
  EXPECT_FALSE(files::checkFile(in, report));
  EXPECT_FALSE(files::compactFileForCli(in, out, error));
  EXPECT_TRUE(error.contains("Invalid file!"));
  EXPECT_FALSE(files::compactFileForCli(dir.path() + "/none.vrn", out, error));
  EXPECT_FALSE(files::compactFileForCli(in, dir.path() + "/gone/out.vrn", error));

  // Open refuses a file beyond the buffer's room with "Memory Error".
  writeBytes(in, (h + "\r\n").toLatin1() + QByteArray(files::kBufferTextLimit, 'x'));
  EXPECT_FALSE(files::checkFile(in, report));
  EXPECT_TRUE(report.contains("Memory Error")) << report.toStdString();
}

}  // namespace
