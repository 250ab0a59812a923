/*
 * Writes alignment and datum files into a temporary folder, compares them byte by byte and reads
 * them back, then feeds the readers files with other line ends, missing lines and odd kind words.
 * Alignment files keep plain text, whereas datum files hold kinds and numbers. Failures come back
 * as an empty result or false.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "align/alignment_files.h"

namespace {

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  // The file closes when f goes out of scope, so the bytes are on disk before a test reads them.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(AlignmentFile, KeepsTheFieldsAsTyped) {
  QTemporaryDir dir;
  const QString path = dir.filePath("part.alg");
  // "abc" and the empty field show that nothing is checked as a number on the way in or out.
  const AlignmentFields fields{"-1234.5679", "+0.5000", "3", "abc", "+90.0000", ""};
  ASSERT_TRUE(writeAlignmentFile(path, fields));
  EXPECT_EQ(bytesOf(path), "-1234.5679\r\n+0.5000\r\n3\r\nabc\r\n+90.0000\r\n\r\n");
  int lines = 0;
  EXPECT_EQ(readAlignmentFile(path, &lines), fields);
  EXPECT_EQ(lines, 6);

  // A file written elsewhere with LF only, and one with lines missing.
  writeBytes(path, "1\n2\n3\n4\n5\n6\n");
  EXPECT_EQ(readAlignmentFile(path), (AlignmentFields{"1", "2", "3", "4", "5", "6"}));
  writeBytes(path, "1\r\n2\r\n");
  // Missing lines read as empty fields; only the line count of 2 tells them from fields left
  // blank.
  EXPECT_EQ(readAlignmentFile(path, &lines), (AlignmentFields{"1", "2", "", "", "", ""}));
  EXPECT_EQ(lines, 2);
  EXPECT_FALSE(readAlignmentFile(dir.filePath("none.alg")));
  EXPECT_FALSE(writeAlignmentFile(dir.filePath("no/such/folder/x.alg"), fields));
}

TEST(DatumFile, WritesTwelveLinesAndReadsThemBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("part.DTM");
  DatumSet set;
  set.kind = {0, 1, 2};
  set.nominal = {{{1.5f, -2, 0}, {10, 0.25f, 3}, {-1234.5f, 7, 8}}};
  ASSERT_TRUE(writeDatumFile(path, set));
  EXPECT_EQ(bytesOf(path),
            "POINT\r\n1.500000\r\n-2.000000\r\n0.000000\r\n"
            "CIRCLE\r\n10.000000\r\n0.250000\r\n3.000000\r\n"
            "SPHERE\r\n-1234.500000\r\n7.000000\r\n8.000000\r\n");
  const auto back = readDatumFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, set.kind);
  EXPECT_EQ(back->nominal, set.nominal);
  EXPECT_EQ(back->text[1][1], "0.250000");
  EXPECT_EQ(back->valuesRead, 9);

  // The kind word is compared exactly: lower case is a point; a CR before the
  // line end is not part of the word.
  writeBytes(path, "sphere\n1\n2\n3\nCIRCLE\r\n4\r\n5\r\n6\r\nSPHERE \n7\n8\n9");
  // The blank after SPHERE does not stop it from reading as kind 2, and the last 9 counts without
  // a line end.
  const auto odd = readDatumFile(path);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->kind, (std::array<int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(odd->text[1][0], "4");
  EXPECT_EQ(odd->nominal[2][2], 9.0f);
  EXPECT_EQ(odd->valuesRead, 9);
  EXPECT_FALSE(writeDatumFile(dir.filePath("missing/part.DTM"), set));
}

TEST(DatumFile, NameAlwaysEndsInDotDtm) {
  // Both slash and backslash end the folder part, and the name is cut at its first dot. In
  // ".hidden" nothing stands before that dot, which leaves just ".DTM".
  const std::pair<const char*, const char*> cases[] = {
      {"/data/v1.2/part.a.b", "/data/v1.2/part.DTM"},
      {"C:\\data.old\\fixture.dtm", "C:\\data.old\\fixture.DTM"},
      {"C:\\data.old/sub\\fixture", "C:\\data.old/sub\\fixture.DTM"},
      {"part", "part.DTM"},
      {"/a.b/c", "/a.b/c.DTM"},
      {".hidden", ".DTM"},
  };
  for (const auto& [chosen, expected] : cases)
    EXPECT_EQ(datumFileName(chosen), QString::fromLatin1(expected)) << chosen;
}

}  // namespace
