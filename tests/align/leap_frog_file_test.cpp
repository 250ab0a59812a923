/*
 * Pins down the text form of the leap-frog recovery record from both sides. One test writes a
 * record, compares the bytes with kValid and reads them back; the other stores altered copies of
 * kValid through writeBytes and checks which of them the reader accepts.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "align/leap_frog_file.h"

namespace {

// A fatal assertion in here ends only this helper, so the caller goes on after a failed open.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The fifteen lines are three kind words with three coordinate lines each, then SYSTEM with two
// lines of three values. They hold 9 + 6 = 15 numbers.
const char* const kValid =
    "CIRCLE\r\n1.000000\r\n2.000000\r\n3.000000\r\n"
    "POINT\r\n4.000000\r\n5.000000\r\n6.000000\r\n"
    "SPHERE\r\n7.500000\r\n8.000000\r\n-9.000000\r\n"
    "SYSTEM\r\n10.000000 20.000000 30.000000\r\n0.000000 45.000000 90.000000\r\n";

TEST(RecoveryFile, WritesFifteenLinesThatReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(kRecoveryFileName);
  LeapFrogRecovery r;
  r.kind = {1, 0, 2};
  r.position = {Vector3{1, 2, 3}, Vector3{4, 5, 6}, Vector3{7.5, 8, -9}};
  r.frame = {10, 20, 30, 0, 45, 90};
  ASSERT_TRUE(writeRecoveryFile(path, r));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(kValid));
  EXPECT_EQ(readRecoveryFile(path), r);
  // The frame goes through the six-number form and comes back as a frame.
  const auto frame = triangleFrame({0, 0, 0}, {1, 1, 0}, {-1, 1, 1});
  ASSERT_TRUE(frame);
  const LeapFrogRecovery made = makeRecovery({0, 0, 0}, r.position, *frame);
  const TriangleFrame back = recoveredFrame(made);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.axes(k, c), frame->axes(k, c), 1e-6);
  // The folder "gone" is not there, so the write has to report failure.
  EXPECT_FALSE(writeRecoveryFile(dir.filePath("gone/leapfrog.rcv"), r));
}

TEST(RecoveryFile, ValidOnlyWithExactlyFifteenNumbers) {
  const QByteArray valid(kValid);
  struct Case {
    const char* name;
    QByteArray text;
    bool valid;
  };
  // Replacing SPHERE leaves two positions, so 6 + 6 = 12 numbers, and a second system gives 9 + 12
  // = 21. The pattern 5.000000 carries its line end because 45.000000 in the system line contains
  // the same digits.
  const Case cases[] = {
      {"as written", valid, true},
      {"LF line ends", QByteArray(valid).replace("\r\n", "\n"), true},
      {"a kind line with more after it", QByteArray(valid).replace("POINT\r\n", "POINTS\r\n"),
       true},
      {"an extra text line between positions",
       QByteArray(valid).replace("POINT\r\n", "remark\r\nPOINT\r\n"), true},
      {"an extra line at the end", valid + "LAST\r\n", true},
      {"a fourth position is not taken", valid + "POINT\r\n1\r\n2\r\n3\r\n", true},
      {"a coordinate line missing", QByteArray(valid).replace("5.000000\r\n", ""), false},
      {"a system line missing", QByteArray(valid).replace("0.000000 45.000000 90.000000\r\n", ""),
       false},
      {"a system value missing",
       QByteArray(valid).replace("0.000000 45.000000 90.000000", "0.000000 45.000000"), false},
      {"two systems", valid + "SYSTEM\r\n1 2 3\r\n4 5 6\r\n", false},
      {"a number that is not one", QByteArray(valid).replace("8.000000", "nan"), false},
      {"only two positions", QByteArray(valid).replace("SPHERE\r\n", "BALL\r\n"), false},
      {"empty", QByteArray(), false},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(kRecoveryFileName);
  for (const Case& c : cases) {
    writeBytes(path, c.text);
    const auto read = readRecoveryFile(path);
    EXPECT_EQ(read.has_value(), c.valid) << c.name;
  }
  writeBytes(path, QByteArray(valid).replace("POINT\r\n", "POINTS\r\n"));
  // POINTS still counts as kind 0, the same as POINT.
  EXPECT_EQ(readRecoveryFile(path)->kind, (std::array<int32_t, 3>{1, 0, 2}));
  EXPECT_FALSE(readRecoveryFile(dir.filePath("none.rcv")));
}

}  // namespace
