/*
 * Pins the exact text of data file lines and how such text is read back. The formatting tests fix
 * column positions, widths and CR LF endings, since a reader finds the fields by eye under the
 * header. The parsing tests run tables of input and expected result through line classification,
 * delete entries and file name extension, mostly edge cases.
 */
#include <gtest/gtest.h>

#include "files/data_file.h"
#include "files/data_file_lines.h"

namespace {

using files::LineKind;

TEST(DataFileLines, HeaderColumnsStandOverTheFields) {
  const QString inch = files::headerLine("\" ", false);
  const QString mm = files::headerLine("mm", true);
  EXPECT_EQ(inch, "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)");
  EXPECT_EQ(inch.size(), 68);
  // The millimetre header is as long as a point line with option values, 86 characters; without
  // the option titles it ends at 68.
  EXPECT_EQ(mm.size(), 86);
  const std::pair<const char*, int> columns[] = {{"X", 10},      {"Y", 21},      {"Z", 32},
                                                 {"A(deg)", 40}, {"B(deg)", 51}, {"C(deg)", 62},
                                                 {"Opt1", 71},   {"Opt2", 79}};
  for (const auto& [title, at] : columns) EXPECT_EQ(mm.indexOf(title), at) << title;
}

TEST(DataFileLines, FourPointFormats) {
  const files::PointValues v{1.5f, -2.25f, 100.0f, 90.0f, -45.5f, 0.0f, 2.5f, -0.125f};
  struct Case {
    bool mm, opt;
    const char* expected;
  } cases[] = {
      {false, false, "0007 +0001.5000 -0002.2500 +0100.0000 +0090.0000 -0045.5000 +0000.0000\r\n"},
      {true, false, "0007 +00001.500 -00002.250 +00100.000 +0090.0000 -0045.5000 +0000.0000\r\n"},
      {false, true,
       "0007 +0001.5000 -0002.2500 +0100.0000 +0090.0000 -0045.5000 +0000.0000 +2.5000 "
       "-0.1250\r\n"},
      {true, true,
       "0007 +00001.500 -00002.250 +00100.000 +0090.0000 -0045.5000 +0000.0000 +2.5000 "
       "-0.1250\r\n"},
  };
  for (const Case& c : cases) {
    const QString line = files::pointLine(7, v, c.mm, c.opt);
    EXPECT_EQ(line, c.expected);
    // Five characters for index and space, six values of ten and five spaces between them make 70;
    // two option values of seven, each after a space, make 86. CR LF adds two.
    EXPECT_EQ(line.size(), (c.opt ? 86 : 70) + 2);
    for (int at : {5, 16, 27, 38, 49, 60}) EXPECT_EQ(line[at - 1], u' ') << at;
  }
  // Four digits is a minimum width: a longer index is kept whole and pushes the later columns
  // right.
  EXPECT_EQ(files::pointLine(12345, v, false, false).left(6), "12345 ");
  EXPECT_EQ(files::remarkLine(5, "edge"), "REM  FOR_0005 edge\r\n");
  EXPECT_EQ(files::deletionLine(42), "REM  DELETE_POINT 42\r\n");
}

// A number too large for 32 bits saturates instead of wrapping. A remark's index is read from at
// most four digits, so FOR_12345 gives 1234, and a remark without a readable one gets 9999.
TEST(DataFileLines, KindAndIndexOfEveryLine) {
  struct Case {
    const char* text;
    LineKind kind;
    uint32_t index;
    bool valid;
  } cases[] = {
      {"Index     X\" ", LineKind::Header, 0, true},
      {"Indexes are here", LineKind::Header, 0, true},
      {"0012 +0001.0000", LineKind::Point, 12, true},
      {"  42 trailing", LineKind::Point, 42, true},
      {"12345 big", LineKind::Point, 12345, true},
      {"99999999999 huge", LineKind::Point, UINT32_MAX, true},
      {"", LineKind::Point, 0, true},
      {" \t ", LineKind::Point, 0, true},
      {"x0001 garbage", LineKind::Point, 0, false},
      {"-5 negative", LineKind::Point, 0, false},
      {"REM  FOR_0005 text", LineKind::Remark, 5, true},
      {"REM  FOR_12345 text", LineKind::Remark, 1234, true},
      {"REM  FOR_x", LineKind::Remark, 9999, true},
      {"REM free text", LineKind::Remark, 9999, true},
      {"REMARKABLE", LineKind::Remark, 9999, true},
      {"REM  DELETE_POINT 7", LineKind::Delete, 7, true},
      {"REM  DELETE_POINT", LineKind::Delete, 0, false},
      {"REM  DELETE_POINTS", LineKind::Delete, 0, false},
  };
  for (const Case& c : cases) {
    const files::DataFileLine line = files::classifyLine(QString::fromLatin1(c.text));
    EXPECT_EQ(line.kind, c.kind) << c.text;
    EXPECT_EQ(line.valid, c.valid) << c.text;
    // The index of an invalid line is left unchecked, so callers must look at valid first.
    if (c.valid) {
      EXPECT_EQ(line.index, c.index) << c.text;
    }
  }
  // Text beyond 127 characters is cut off.
  EXPECT_EQ(files::classifyLine(QString(200, u'7')).text.size(), 127);
}

// Indexes outside 1 to 9999 are dropped one by one, so 9998-10000 still yields 9998. A reversed
// range keeps just its start, and in 1-3-5 the second dash adds nothing.
TEST(DeletePointEntry, SeparatorsRangesAndIgnoredNumbers) {
  using V = std::vector<uint32_t>;
  const std::pair<const char*, V> cases[] = {
      {"3-7", V{3, 4, 5, 6, 7}},
      {"2, 5;9", V{2, 5, 9}},
      {"-5", V{}},
      {"4-2", V{4}},
      {"3 - 5", V{3, 4, 5}},
      {"0 10000 12", V{12}},
      {"9998-10000", V{9998}},
      {"1-3-5", V{1, 2, 3}},
      {"abc 6x", V{6}},
      {"", V{}},
      {",,;  ", V{}},
      {"9999", V{9999}},
  };
  for (const auto& [entry, expected] : cases)
    EXPECT_EQ(files::deletePointIndexes(entry), expected) << entry;
}

// Dots in folder names don't count. An extension that already matches in any case is kept as
// typed, but part.b.vrn has .b.vrn from its first dot and becomes part.VRN.
TEST(VrnExtension, FromTheFirstDotOfTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"/d/part", "/d/part.VRN"},
      {"/d/data.old/part", "/d/data.old/part.VRN"},
      {"C:\\data.old\\part", "C:\\data.old\\part.VRN"},
      {"/d/part.txt", "/d/part.VRN"},
      {"/d/part.b.vrn", "/d/part.VRN"},
      {"/d/part.vrn", "/d/part.vrn"},
      {"/d/part.Vrn", "/d/part.Vrn"},
      {"/d/part.VRN", "/d/part.VRN"},
      {"/d/part.", "/d/part.VRN"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(files::withVrnExtension(in), out) << in;
}

}  // namespace
