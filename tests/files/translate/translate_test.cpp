/*
 * Runs the measurement-file translator and compares its output, status, counts and messages with
 * expected values. Most cases call translateDevices with in-memory devices through translateText,
 * so the exact bytes can be compared; the TranslateFile cases call translateDataFile on real paths
 * in a temporary folder. RecordingProgress stands between test and translator: it counts the
 * callbacks and can answer Cancel at a chosen check point. A fixed timestamp keeps the IGES output
 * repeatable. The last cases compare the number writer with snprintf, the line parser with strtof,
 * and check the format names.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/fixed_number.h"
#include "files/translate.h"
#include "files/translate_input.h"
#include "tests/support/test_paths.h"

namespace {

using files::TranslateFormat;
using files::TranslateStatus;

QString fixture(const QString& name) {
  return testsupport::dataPath("files/translate/" + name);
}

// A file that cannot be opened reads as empty, so a missing golden file shows up as a failed
// comparison and not as an error of its own.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates an existing file. A short write counts as failure, because the
// number of bytes written must equal the size.
bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The IGES header contains this time; the long file name case expects it as 240309.140507.
QDateTime fixedTime() {
  return QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7));
}

// Records what the translation shows and answers Cancel on request.
class RecordingProgress : public files::TranslateProgress {
 public:
  void started() override { ++startedCalls; }
  void showProgress(unsigned number) override { shown.push_back(number); }
  // The count is raised before the comparison, so cancelAt is the number of the check point that
  // answers Cancel: with 2, the first call gives 1 < 2 and goes on, the second gives 2 < 2 and
  // stops. Zero never cancels.
  bool keepGoing() override {
    ++checkPoints;
    return cancelAt == 0 || checkPoints < cancelAt;
  }
  QString partNumber() override {
    ++partNumberAsked;
    return part;
  }

  // The counters are not reset between runs. A test that runs twice with one object has to reckon
  // cancelAt from the total of check points so far.
  int startedCalls = 0, checkPoints = 0, cancelAt = 0, partNumberAsked = 0;
  std::vector<unsigned> shown;
  QString part;
};

// Gives a function that opens the file anew on each call, since the IGES translation asks for its
// input a second time. A null result reports that opening failed.
files::OpenInput openFile(const QString& path) {
  return [path]() -> std::unique_ptr<QIODevice> {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
  };
}

// The bytes are captured by value, so the function stays usable after the caller's array is gone,
// and each call yields a new buffer that reads from the start.
files::OpenInput openText(const QByteArray& text) {
  return [text]() -> std::unique_ptr<QIODevice> {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(text);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  };
}

struct Output {
  files::TranslateResult result;
  QByteArray bytes;
};

// The input path is only text here: the data comes from the given bytes, and the path turns up in
// messages and in the IGES header. Progress never cancels, as cancelAt keeps its zero.
Output translateText(const QByteArray& input, TranslateFormat format, double unitFactor = 1.0,
                     const QString& part = QString()) {
  files::TranslateRequest request;
  request.inputPath = "C:\\DATA\\PART.VRN";
  request.format = format;
  request.unitFactor = unitFactor;
  request.timestamp = fixedTime();
  RecordingProgress progress;
  progress.part = part;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  Output output;
  output.result = files::translateDevices(request, progress, openText(input), out);
  output.bytes = out.data();
  return output;
}

// Splitting text that ends in a line feed leaves one empty piece at the back, which is dropped so
// that the list size equals the number of lines. Each remaining line must end in CR, which is then
// cut off.
QList<QByteArray> lines(const QByteArray& bytes) {
  QList<QByteArray> list = bytes.split('\n');
  if (!list.isEmpty() && list.back().isEmpty()) list.pop_back();
  for (QByteArray& line : list) {
    EXPECT_TRUE(line.endsWith('\r')) << "line without CR LF: " << line.constData();
    line.chop(1);
  }
  return list;
}

// With its line break the header is 70 bytes long. The text of 68 characters stays below the 71 at
// which the parser assumes option voltage columns.
const QByteArray inchHeader =
    "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)\r\n";

// --- Golden files: every format from a file in inches and one in millimetres
// with option voltages, remarks and a blank line. MORAVEL_UPDATE_GOLDEN=1
// rewrites them (review the difference before committing).

struct GoldenCase {
  const char* input;
  int format;
  double unitFactor;
  const char* golden;
};

// One test body serves every row of the table; the row decides input, format, unit factor and
// golden file.
class TranslateGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TranslateGolden, OutputMatchesTheReviewedFile) {
  const GoldenCase& c = GetParam();
  files::TranslateRequest request;
  // The bare fixture name is used instead of the full path, so the golden IGES files do not depend
  // on where the source tree lies.
  request.inputPath = c.input;  // as the IGES file name
  request.format = static_cast<TranslateFormat>(c.format);
  request.unitFactor = c.unitFactor;
  request.timestamp = fixedTime();
  RecordingProgress progress;
  progress.part = "BRACKET-7";
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  const auto result = files::translateDevices(request, progress, openFile(fixture(c.input)), out);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_EQ(result.points, 3u);
  // Only ACL, format 7, has a place for the part number; the other formats must not bother the
  // operator with the question.
  EXPECT_EQ(progress.partNumberAsked, c.format == 7 ? 1 : 0);

  const QString goldenPath = fixture(QString("golden/") + c.golden);
  // When rewriting, the comparison below reads back what was just written, so such a run passes
  // whatever the translator produced.
  if (qEnvironmentVariableIsSet("MORAVEL_UPDATE_GOLDEN")) {
    QDir().mkpath(fixture("golden"));
    ASSERT_TRUE(writeAll(goldenPath, out.data()));
  }
  EXPECT_EQ(out.data().toStdString(), readAll(goldenPath).toStdString());
}

// Each of the two inputs goes through formats 0 to 7, which makes 16 cases. The factor follows the
// unit of the input, 1.0 for inches and 25.4 for millimetres.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, TranslateGolden,
    ::testing::Values(
        GoldenCase{"inch.vrn", 0, 1.0, "inch-0.txt"}, GoldenCase{"inch.vrn", 1, 1.0, "inch-1.txt"},
        GoldenCase{"inch.vrn", 2, 1.0, "inch-2.txt"}, GoldenCase{"inch.vrn", 3, 1.0, "inch-3.txt"},
        GoldenCase{"inch.vrn", 4, 1.0, "inch-4.txt"}, GoldenCase{"inch.vrn", 5, 1.0, "inch-5.dxf"},
        GoldenCase{"inch.vrn", 6, 1.0, "inch-6.igs"}, GoldenCase{"inch.vrn", 7, 1.0, "inch-7.acl"},
        GoldenCase{"mm_options.vrn", 0, 25.4, "mm_options-0.txt"},
        GoldenCase{"mm_options.vrn", 1, 25.4, "mm_options-1.txt"},
        GoldenCase{"mm_options.vrn", 2, 25.4, "mm_options-2.txt"},
        GoldenCase{"mm_options.vrn", 3, 25.4, "mm_options-3.txt"},
        GoldenCase{"mm_options.vrn", 4, 25.4, "mm_options-4.txt"},
        GoldenCase{"mm_options.vrn", 5, 25.4, "mm_options-5.dxf"},
        GoldenCase{"mm_options.vrn", 6, 25.4, "mm_options-6.igs"},
        GoldenCase{"mm_options.vrn", 7, 25.4, "mm_options-7.acl"}));

// --- Edge cases.

TEST(Translate, AnglesOfNinetyDegreesPointAlongX) {
  // With A and B both 90 the direction is +1 along X for "into part" and -1 for "out of part". The
  // other two components print as zero but keep a sign, and the expected texts fix that sign too,
  // so a change in the trigonometry or in its rounding can show here.
  const QByteArray input =
      inchHeader + "0001 +0001.0000 +0002.0000 +0003.0000 +0090.0000 +0090.0000 +0000.0000\r\n";
  EXPECT_EQ(lines(translateText(input, TranslateFormat::XyzIjkIntoPart).bytes).at(1),
            "0001 +0001.0000 +0002.0000 +0003.0000 +1.0000000 -0.0000000 +0.0000000 ");
  EXPECT_EQ(lines(translateText(input, TranslateFormat::XyzIjkOutOfPart).bytes).at(1),
            "0001 +0001.0000 +0002.0000 +0003.0000 -1.0000000 +0.0000000 -0.0000000 ");
  // ACL uses the out-of-part direction, with five decimals and no plus sign.
  EXPECT_EQ(lines(translateText(input, TranslateFormat::Acl).bytes).at(0),
            "GOTO/1.00000,2.00000,3.00000,-1.00000,0.00000,-0.00000");
}

// The unit line depends on the request's factor alone: 1.0 gives UNIT25.4 and 25.4 gives UNIT1.0,
// for the inch file and the millimetre file alike.
TEST(Translate, SpecialNamesTheCurrentUnitWhateverTheFileSays) {
  const struct {
    const char* input;
    double unitFactor;
    const char* firstLine;
  } cases[] = {{"inch.vrn", 1.0, "UNIT25.4"},
               {"inch.vrn", 25.4, "UNIT1.0"},
               {"mm_options.vrn", 1.0, "UNIT25.4"},
               {"mm_options.vrn", 25.4, "UNIT1.0"}};
  for (const auto& c : cases) {
    const Output out =
        translateText(readAll(fixture(c.input)), TranslateFormat::Special, c.unitFactor);
    EXPECT_EQ(lines(out.bytes).at(0), c.firstLine) << c.input << " " << c.unitFactor;
  }
}

// The unit is read from the word after X, so "mm" after Y alone does not count. Voltage columns
// are recognised by length only: 70 characters are too few, 71 are enough, whatever the text says.
TEST(Translate, HeaderDecidesUnitAndVoltageColumns) {
  const struct {
    std::string header;
    bool millimetres, voltages;
  } cases[] = {
      {std::string("Index     X\"         Y\""), false, false},
      {"Index     Xmm        Ymm", true, false},
      {"Index     X mm", true, false},  // the unit word may stand apart from the X
      {"Index     Ymm", false, false},
      {std::string(70, 'a'), false, false},  // 71 with its line break
      {std::string(71, 'a'), false, true},
      {"", false, false},
  };
  for (const auto& c : cases) {
    const files::TranslateHeader header = files::parseTranslateHeader(c.header);
    EXPECT_EQ(header.millimetres, c.millimetres) << c.header;
    EXPECT_EQ(header.optionVoltages, c.voltages) << c.header;
  }
}

TEST(Translate, RemarksPerFormat) {
  // The remark is far longer than an ACL line may be, which lets one input show both the formats
  // that copy it whole and the one that cuts it.
  const std::string text(300, 'r');
  const QByteArray remark = QByteArray("REM  FOR_0002 ") + text.c_str();
  // The last line ends in a bare line feed, so this input also checks that a line without CR is
  // read as a point.
  const QByteArray input =
      inchHeader + "0001 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n" +
      remark + "\r\n" + "0002 +0004.0000 +0005.0000 +0006.0000 +0000.0000 +0000.0000 +0000.0000\n";
  for (TranslateFormat format : {TranslateFormat::XyzAbc, TranslateFormat::XyzOnly}) {
    const QList<QByteArray> out = lines(translateText(input, format).bytes);
    // Four lines are the header, the first point, the remark and the second point. The size is
    // asserted first because the indexing below relies on it.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[2], remark);  // copied whole
    EXPECT_TRUE(out[3].startsWith("0002 "));
  }
  // ACL drops "REM" and its two blanks and keeps the line within 75 characters.
  const QList<QByteArray> acl = lines(translateText(input, TranslateFormat::Acl).bytes);
  // Five lines are two GOTO lines, the remark between them, and the closing END and FINI.
  ASSERT_EQ(acl.size(), 5);
  // Of the remark 74 characters remain: the nine of "FOR_0002 " and 65 of the 300 letters.
  EXPECT_EQ(acl[1], ("FOR_0002 " + text).substr(0, 74).c_str());
  EXPECT_TRUE(acl[2].startsWith("GOTO/4.00000"));
  for (TranslateFormat format :
       {TranslateFormat::Special, TranslateFormat::Dxf, TranslateFormat::Iges}) {
    // These formats have no remark lines, but a remark must not swallow the point after it, hence
    // the count of 2.
    const Output out = translateText(input, format);
    EXPECT_EQ(out.result.points, 2u);
    EXPECT_FALSE(out.bytes.contains("FOR_0002")) << static_cast<int>(format);
  }
  // A remark with nothing after "REM  " is an empty ACL line; a shorter one is no line.
  EXPECT_EQ(translateText(inchHeader + "REM  \r\nREM \r\nREM\r\n", TranslateFormat::Acl).bytes,
            "\r\nEND\r\nFINI\r\n");
}

TEST(Translate, LinesThatAreNoPointsAreLeftOutAndCounted) {
  const QByteArray input =
      inchHeader +
      "0001 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "0002 +0001.0000 abc +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "0003 +0001.0000 +0002.0000\r\n"
      "00o4 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "0005 +0001.0000 +0002.0000 +0003.0000 +0000.0000 nan +0000.0000\r\n"
      "0006 1e3 -2 3.5 0 0 0\r\n"
      "   \t\r\n";
  const Output out = translateText(input, TranslateFormat::XyzOnly);
  ASSERT_TRUE(out.result.ok());
  EXPECT_EQ(out.result.points, 2u);
  EXPECT_EQ(out.result.skippedLines, 4u);
  const QList<QByteArray> written = lines(out.bytes);
  ASSERT_EQ(written.size(), 3);
  EXPECT_EQ(written[1], "0001 +0001.0000 +0002.0000 +0003.0000 ");
  // Accepted numbers are written in the fixed layout whatever their input form, so 1e3 becomes
  // +1000.0000.
  EXPECT_EQ(written[2], "0006 +1000.0000 -0002.0000 +0003.5000 ");
}

// Input without points is no error. What is left is the fixed frame of the format: the ENTITIES
// section for DXF, END and FINI for ACL.
TEST(Translate, AHeaderAloneGivesHeaderAndTrailerOnly) {
  EXPECT_EQ(translateText(inchHeader, TranslateFormat::Dxf).bytes,
            "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  EXPECT_EQ(translateText(inchHeader, TranslateFormat::Acl).bytes, "END\r\nFINI\r\n");
}

// The header is checked as Open checks it: without one nothing is written.
TEST(Translate, InputWithoutAHeaderIsRefused) {
  // The header must be the first line, so one that follows a point does not help, and "Index"
  // needs the blank after it. The binary input is built with an explicit length because it
  // contains zero bytes, at which a C string would end.
  const QByteArray inputs[] = {
      "",
      "0001 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n" + inchHeader,
      "Index\r\n",
      QByteArray("\x7f\x45\x4c\x46\x02\x01\x00\x00\n\x00\xff", 11),
  };
  for (const QByteArray& input : inputs) {
    for (TranslateFormat format : {TranslateFormat::XyzAbc, TranslateFormat::Iges}) {
      const Output out = translateText(input, format);
      EXPECT_EQ(out.result.status, TranslateStatus::InputInvalid) << input.toStdString();
      EXPECT_EQ(out.result.message,
                "C:\\DATA\\PART.VRN: Invalid file! (the first line does not begin with "
                "\"Index \")");
      EXPECT_EQ(out.result.caption, "KelmArm");
      // The check comes before any output, so even IGES, which has a start section of its own,
      // leaves the device empty.
      EXPECT_TRUE(out.bytes.isEmpty());
    }
  }
}

// Splits an IGES file into records, checking the frame of every record.
struct IgesRecords {
  // One list per section, named by the letter in column 73, each holding the 72 data columns of
  // its records in file order.
  std::vector<std::string> s, g, d, p, t;
};

// Checks the frame while it sorts: 80 columns, the section letter in column 73, and in columns 74
// to 80 a number that runs from 1 within each section.
IgesRecords igesRecords(const QByteArray& bytes) {
  IgesRecords records;
  std::map<char, unsigned> sequence;
  for (const QByteArray& line : lines(bytes)) {
    EXPECT_EQ(line.size(), 80) << line.constData();
    // A record of the wrong length has already failed the test; it is skipped because reading
    // column 73 of a shorter one would go past its end.
    if (line.size() != 80) continue;
    const char section = line[72];
    // A letter met for the first time starts at zero in the map, so the increment makes its first
    // expected number 1.
    EXPECT_EQ(line.mid(73).toUInt(), ++sequence[section]) << line.constData();
    const std::string data = line.left(72).toStdString();
    switch (section) {
      case 'S':
        records.s.push_back(data);
        break;
      case 'G':
        records.g.push_back(data);
        break;
      case 'D':
        records.d.push_back(data);
        break;
      case 'P':
        records.p.push_back(data);
        break;
      case 'T':
        records.t.push_back(data);
        break;
      default:
        ADD_FAILURE() << "section " << section;
    }
  }
  return records;
}

// The Global section's parameters with the blank padding of each record left out.
std::string globalText(const IgesRecords& iges) {
  std::string global;
  // A record of blanks only adds nothing: find_last_not_of gives npos, and npos + 1 wraps round to
  // 0. A blank that belongs to the data but ends a record would be dropped as well.
  for (const std::string& g : iges.g) global += g.substr(0, g.find_last_not_of(' ') + 1);
  return global;
}

// Each point takes two directory records and one parameter record. They refer to each other: the
// directory entry names its parameter record (1, 2, 3), and the parameter record names the first
// of its directory records (1, 3, 5).
TEST(Translate, IgesOfThreePointsHasSixDirectoryAndThreeParameterRecords) {
  const IgesRecords iges =
      igesRecords(translateText(readAll(fixture("mm_options.vrn")), TranslateFormat::Iges).bytes);
  ASSERT_EQ(iges.d.size(), 6u);
  ASSERT_EQ(iges.p.size(), 3u);
  for (unsigned k = 0; k < 3; ++k) {
    // The first 16 columns are two right-aligned fields of eight: the entity type 116, a point,
    // and the number of its parameter record.
    EXPECT_EQ(iges.d[2 * k].substr(0, 16), "     116       " + std::to_string(k + 1));
    EXPECT_EQ(std::stoi(iges.p[k].substr(64)), static_cast<int>(2 * k + 1));  // back pointer
  }
  // The values stay in millimetres although the unit factor is 1.0. The odd digits are those of
  // the nearest float to 304.8.
  EXPECT_EQ(iges.p[2].substr(0, 34), "116,304.799988,0.003000,-0.002000;");  // not scaled
  const std::string global = globalText(iges);
  // The unit flag 2 and the name MM in the Global section must match the millimetres of the input
  // file's header.
  EXPECT_NE(global.find(",1.0,2,2HMM,32767,"), std::string::npos) << global;
  ASSERT_EQ(iges.t.size(), 1u);
  // The terminate record gives the number of records in each section, padded to seven digits. The
  // G count is taken from the records found, as it varies with the length of the texts in that
  // section.
  EXPECT_EQ(iges.t[0].substr(0, 32),
            "S0000001G" + std::string(7 - std::to_string(iges.g.size()).size(), '0') +
                std::to_string(iges.g.size()) + "D0000006P0000003");
}

TEST(Translate, IgesKeepsALongFileNameWithinEightyColumns) {
  // The path has 14 + 150 + 9 = 173 characters, more than the 72 data columns of a record, so it
  // must be continued. The data itself is read from the inch fixture, because the path does not
  // have to exist.
  const QString path = "/measurements/" + QString(150, 'x') + "/part.vrn";
  files::TranslateRequest request;
  request.inputPath = path;
  request.format = TranslateFormat::Iges;
  request.timestamp = fixedTime();
  RecordingProgress progress;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(files::translateDevices(request, progress, openFile(fixture("inch.vrn")), out).ok());
  const IgesRecords iges = igesRecords(out.data());
  const std::string global = globalText(iges);
  // The Hollerith string runs on over the records, whole.
  EXPECT_EQ(global.rfind(",,7HUNNAMED,173H" + path.toStdString() + ",16HMoravel_3D-v2.00,", 0), 0u)
      << global;
  // Unit flag 1 and INCH follow the inch header. The time stamp comes from fixedTime: 2024-03-09
  // at 14:05:07.
  EXPECT_NE(global.find("1.0,1,4HINCH,32767,3.2767D1,13H240309.140507,"), std::string::npos);
  EXPECT_EQ(global.substr(global.size() - 9), "GIES,6,0;");
}

TEST(Translate, HugeCoordinatesContinueOnAnotherParameterRecord) {
  // As a float in fixed notation 1e20 needs 21 digits, a point and six decimals. Three such values
  // with separators and the leading "116," come to 92 characters, more than the 64 data columns of
  // a parameter record.
  const QByteArray input = inchHeader +
                           "0001 1e20 -1e20 1e20 0 0 0\r\n"
                           "0002 1 2 3 0 0 0\r\n";
  const IgesRecords iges = igesRecords(translateText(input, TranslateFormat::Iges).bytes);
  ASSERT_EQ(iges.p.size(), 3u);
  ASSERT_EQ(iges.d.size(), 4u);
  EXPECT_EQ(iges.d[1].substr(24, 8), "       2");  // entity 1 takes two records
  EXPECT_EQ(iges.d[2].substr(8, 8), "       3");   // entity 2 starts at record 3
  // Column 65 must stay blank: the data ends at column 64 and the back pointer stands in the
  // columns after it.
  for (const std::string& p : iges.p) EXPECT_EQ(p.substr(64, 1), " ");
  // The continuation record points back to the same directory entry as the record it continues,
  // and the second point's entry is still number 3.
  EXPECT_EQ(std::stoi(iges.p[1].substr(65)), 1);
  EXPECT_EQ(std::stoi(iges.p[2].substr(65)), 3);
}

// --- Batches, progress and Cancel.

QByteArray pointsFile(int count) {
  QByteArray text = inchHeader;
  char line[96];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line,
                  "%04d %+010.4f %+010.4f %+010.4f +0000.0000 +0000.0000 +0000.0000\r\n", i,
                  i * 0.5, -i * 0.25, i * 1.0);
    text += line;
  }
  return text;
}

TEST(Translate, ProgressAndCheckPointsFollowTheBatches) {
  files::TranslateRequest request;
  request.format = TranslateFormat::XyzAbc;
  RecordingProgress progress;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  QByteArray input = pointsFile(45);
  // The first "0006 " in the text is the index of the sixth point, because the coordinates before
  // it end in other digits; the remark therefore goes directly before that line.
  input.insert(input.indexOf("0006 "), "REM  FOR_0006 x\r\n");
  ASSERT_TRUE(files::translateDevices(request, progress, openText(input), out).ok());
  EXPECT_EQ(progress.startedCalls, 1);
  // Header, then batches 1-5 (ended by the remark), 6-25, 26-45.
  EXPECT_EQ(progress.checkPoints, 4);
  // The display shows 0 first and then every point number up to 45, which makes 46 calls, whereas
  // check points come only once per batch.
  ASSERT_EQ(progress.shown.size(), 46u);
  EXPECT_EQ(progress.shown.front(), 0u);
  EXPECT_EQ(progress.shown.back(), 45u);
}

// Cancelling at the second check point leaves most of the 100 points untouched. The result has no
// message, so a caller has nothing to show for a stop the operator asked for, and no third check
// point may follow.
TEST(Translate, CancelStopsAtTheNextCheckPoint) {
  for (TranslateFormat format : {TranslateFormat::XyzAbc, TranslateFormat::Iges}) {
    files::TranslateRequest request;
    request.format = format;
    RecordingProgress progress;
    progress.cancelAt = 2;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const auto result = files::translateDevices(request, progress, openText(pointsFile(100)), out);
    EXPECT_EQ(result.status, TranslateStatus::Cancelled);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(progress.checkPoints, 2);
  }
}

// --- Files on disk: atomic output, failures, long paths.

class TranslateFile : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  files::TranslateResult run(const QString& in, const QString& out,
                             TranslateFormat format = TranslateFormat::XyzAbc) {
    files::TranslateRequest request;
    request.inputPath = in;
    request.outputPath = out;
    request.format = format;
    return files::translateDataFile(request, progress);
  }
  QTemporaryDir dir;
  RecordingProgress progress;
};

TEST_F(TranslateFile, MissingInputIsReportedAndNothingIsWritten) {
  const auto result = run(path("none.vrn"), path("out.txt"));
  EXPECT_EQ(result.status, TranslateStatus::InputUnreadable);
  EXPECT_EQ(result.message, "Error reading " + path("none.vrn") + ".");
  EXPECT_EQ(result.caption, "KelmArm");
  EXPECT_FALSE(QFile::exists(path("out.txt")));
  // The input is opened before progress starts, so a missing file must not reach started().
  EXPECT_EQ(progress.startedCalls, 0);
}

TEST_F(TranslateFile, OutputThatCannotBeCreatedIsReported) {
  const QString out = path("no/such/folder/out.txt");
  const auto result = run(fixture("inch.vrn"), out);
  EXPECT_EQ(result.status, TranslateStatus::OutputUncreatable);
  EXPECT_EQ(result.message, "Cannot write to " + out + ".");
  EXPECT_EQ(result.caption, "KelmArm");
}

TEST_F(TranslateFile, TheInputIsNeverItsOwnOutput) {
  const QByteArray original = readAll(fixture("inch.vrn"));
  ASSERT_TRUE(writeAll(path("part.vrn"), original));
  // The same file is reached by its own name, by a link and by a path with "/./" in it, so
  // comparing the path texts would not be enough. Opening it for output would destroy the
  // measurements, hence the check of its content after each attempt.
  ASSERT_TRUE(QFile::link(path("part.vrn"), path("link.vrn")));
  for (const QString& out : {path("part.vrn"), path("link.vrn"), dir.path() + "/./part.vrn"}) {
    EXPECT_EQ(run(path("part.vrn"), out).status, TranslateStatus::OutputIsInput);
    EXPECT_EQ(readAll(path("part.vrn")), original);
  }
}

TEST_F(TranslateFile, FullDiskIsReported) {
  // On Linux each write to this device fails as on a full disk; systems without it skip the case.
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (TranslateFormat format : {TranslateFormat::XyzAbc, TranslateFormat::Iges}) {
    const auto result = run(fixture("inch.vrn"), "/dev/full", format);
    EXPECT_EQ(result.status, TranslateStatus::WriteFailed);
    EXPECT_EQ(result.message, "Error Writing/Disk Full");
    EXPECT_TRUE(result.caption.isEmpty());
  }
}

// A device that takes a number of bytes, then fails every write.
class FailingDevice : public QIODevice {
 public:
  explicit FailingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Takes a write whole or refuses it whole, and a refused write leaves the remaining room as it
  // was.
  qint64 writeData(const char*, qint64 length) override {
    if (length > room_) return -1;
    room_ -= length;
    return length;
  }

 private:
  qint64 room_;
};

TEST(Translate, FailingWriteEndsTheRunAtTheNextCheckPoint) {
  // The header takes 70 bytes, a batch of 20 points 1460.
  const struct {
    qint64 room;
    int checkPoints;
  } cases[] = {{0, 0}, {100, 1}, {2000, 2}};
  // With 100 bytes of room the header leaves 30, too few for any point line, so only the check
  // point after the header is reached. With 2000 the first batch fits as well, 470 remain, and the
  // second batch fails.
  for (const auto& [room, checkPoints] : cases) {
    files::TranslateRequest request;
    request.format = TranslateFormat::XyzAbc;
    RecordingProgress progress;
    FailingDevice out(room);
    const auto result = files::translateDevices(request, progress, openText(pointsFile(100)), out);
    EXPECT_EQ(result.status, TranslateStatus::WriteFailed) << room;
    // The failure is seen before the caller is offered its window message.
    EXPECT_EQ(progress.checkPoints, checkPoints) << room;
  }
}

TEST(Translate, IgesSecondPassNeedsTheInputAgain) {
  files::TranslateRequest request;
  request.inputPath = "gone.vrn";
  request.format = TranslateFormat::Iges;
  RecordingProgress progress;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  int opened = 0;
  // The first call delivers three points and the second gives null, as if the file had vanished
  // between the two passes. The counter is captured by reference and must outlive the translation.
  const files::OpenInput once = [&opened]() -> std::unique_ptr<QIODevice> {
    if (opened++ > 0) return nullptr;
    return openText(pointsFile(3))();
  };
  const auto result = files::translateDevices(request, progress, once, out);
  EXPECT_EQ(result.status, TranslateStatus::InputReopenFailed);
  EXPECT_EQ(result.message, "Error reading gone.vrn.");
  // The failed second opening has the same text as a missing input but its own status and no
  // caption.
  EXPECT_TRUE(result.caption.isEmpty());
}

TEST_F(TranslateFile, OutputIsReplacedOnlyWhenComplete) {
  ASSERT_TRUE(writeAll(path("out.txt"), "old output"));
  // Cancel comes at the first check point, when translation has begun but nothing may have
  // replaced the old file yet.
  progress.cancelAt = 1;
  EXPECT_EQ(run(fixture("inch.vrn"), path("out.txt")).status, TranslateStatus::Cancelled);
  EXPECT_EQ(readAll(path("out.txt")), "old output");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});  // no leftovers

  progress.cancelAt = 0;
  const QByteArray input = readAll(fixture("inch.vrn"));
  ASSERT_TRUE(run(fixture("inch.vrn"), path("out.txt")).ok());
  EXPECT_TRUE(readAll(path("out.txt")).startsWith("Index     X\""));
  EXPECT_EQ(readAll(fixture("inch.vrn")), input);
}

TEST_F(TranslateFile, LongPathsAreUsedWhole) {
  QString folder = dir.path();
  while (folder.size() < 200) folder += "/" + QString(40, 'd');
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString in = folder + "/measurement-with-a-long-name.vrn";
  const QString out = folder + "/measurement-with-a-long-name.IGS";
  ASSERT_TRUE(QFile::copy(fixture("inch.vrn"), in));
  ASSERT_TRUE(run(in, out, TranslateFormat::Iges).ok());
  QByteArray global;
  // The records are joined with their padding, so the match also requires the path to run up to
  // column 72 wherever it crosses into the next record.
  for (const QByteArray& line : lines(readAll(out)))
    if (line.size() == 80 && line[72] == 'G') global += line.left(72);
  EXPECT_TRUE(global.contains(QByteArray::number(in.size()) + "H" + in.toUtf8() + ","));
}

// --- Numbers are written as printf writes them.

TEST(FixedNumber, AgreesWithPrintf) {
  // Each printf specification is paired with the same request to appendFixed: first the decimals,
  // then the least width. The two flags are both set for the "+0" forms and both clear otherwise.
  const struct {
    const char* spec;
    files::FixedFormat format;
  } formats[] = {{"%+010.4f", {4, 10, true, true}}, {"%+010.7f", {7, 10, true, true}},
                 {"%+05.4f", {4, 5, true, true}},   {"%f", {6, 0, false, false}},
                 {"%7.5f", {5, 7, false, false}},   {"%.0f", {0, 0, false, false}}};
  // Chosen for the hard spots: negative zero, small negatives that round to zero but keep their
  // sign, ties such as 0.5 and 2.5 without decimals, and values near the top of the float range.
  std::vector<float> values = {0.0f,  -0.0f,  0.03125f,    -0.03125f, 2.5f, 0.5f,   1.5f,
                               1e-7f, -1e-5f, 9999.99995f, 123456.7f, 1e9f, -3e12f, 3.4e38f};
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-8, 12);
  for (int i = 0; i < 20000; ++i) values.push_back(unit(rng) * std::pow(10.0f, exponent(rng)));
  for (const auto& f : formats) {
    for (float v : values) {
      // The largest float has 39 digits before the point, so 512 characters are ample.
      char expected[512];
      std::snprintf(expected, sizeof expected, f.spec, static_cast<double>(v));
      std::string actual;
      files::appendFixed(actual, v, f.format);
      ASSERT_EQ(actual, expected) << f.spec << " of " << v;
    }
  }
}

// Point lines are read as strtof reads their numbers.
TEST(TranslateInput, NumbersAgreeWithStrtof) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> digits(1, 12), decimals(0, 11), pick(0, 9);
  for (int i = 0; i < 20000; ++i) {
    // Words have up to 12 digits before and 11 after the point, far more than a float can hold, so
    // the final rounding is put to the test. Without a fraction no point is written.
    std::string word = rng() % 2 ? "+" : "-";
    const int whole = digits(rng), fraction = decimals(rng);
    for (int d = 0; d < whole; ++d) word += static_cast<char>('0' + pick(rng));
    if (fraction > 0) word += '.';
    for (int d = 0; d < fraction; ++d) word += static_cast<char>('0' + pick(rng));
    const std::string line = "0001 " + word + " 0 0 0 0 0";
    files::TranslatePoint point;
    ASSERT_EQ(files::parseTranslateLine(line, false, point), files::TranslateLineKind::Point)
        << line;
    const float expected = std::strtof(word.c_str(), nullptr);
    // The bytes are compared because == would treat -0 and +0 as equal.
    ASSERT_EQ(std::memcmp(&point.x, &expected, sizeof expected), 0) << word;
  }
}

// Valid numbers run from 0 to 7. SPECIAL is a valid format without an extension, whereas 8 has no
// text at all. The parser accepts a number or a name, and "iges" shows that the case of letters
// does not matter.
TEST(TranslateFormats, ListTextsAndNames) {
  EXPECT_STREQ(files::translateFormatText(4), "SPECIAL");
  EXPECT_EQ(files::translateFormatText(8), nullptr);
  EXPECT_EQ(files::translateFormatExtension(6), ".IGS");
  EXPECT_TRUE(files::translateFormatExtension(4).isEmpty());
  EXPECT_EQ(files::parseTranslateFormat("iges"), TranslateFormat::Iges);
  EXPECT_EQ(files::parseTranslateFormat("XYZ IJK(out of part)"), TranslateFormat::XyzIjkOutOfPart);
  EXPECT_EQ(files::parseTranslateFormat("7"), TranslateFormat::Acl);
  EXPECT_FALSE(files::parseTranslateFormat("8").has_value());
  EXPECT_FALSE(files::parseTranslateFormat("STEP").has_value());
}

}  // namespace
