/*
 * Feeds literal text to the reply parsers and compares the command builders' output with the exact
 * characters expected, so neither an arm nor a port is needed. The parsers report how far they
 * came as well as whether they succeeded: position replies give a count of fields, the status
 * reply the last field reached. Several tests therefore look at the results of a failed or partial
 * parse too. The scanner is also tested by itself, for where a number or word ends and what a
 * failure leaves behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/command_set.h"
#include "link/reply_parsers.h"
#include "link/reply_scanner.h"

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct PositionCase {
  const char* name;
  PositionCommand command;
  bool lockAngles;
  const char* text;
  bool ok;
  // Counts the position numbers accepted, without the leading status: "0 1 2 3 4 5" holds six
  // numbers but gives 5. With lockAngles the count is three lower, 3 for P and 5 for F.
  int fields;
};

class PositionNumbersTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionNumbersTest, ReadsTheFieldsOfEachForm) {
  const PositionCase& c = GetParam();
  PositionNumbers n;
  // Starts at a value no case expects, since 0 is a valid result and would hide a parser that
  // never sets the count.
  int fields = -1;
  EXPECT_EQ(parsePositionNumbers(c.text, c.command, c.lockAngles, n, fields), c.ok);
  EXPECT_EQ(fields, c.fields);
}

// The failing cases fix where reading stops: "0 1 2 x 4 5 6" keeps the 2 numbers before the x, and
// a reply without a numeric status gives 0. The words inf and nan are tried because the standard
// conversions such as strtod accept them.
INSTANTIATE_TEST_SUITE_P(
    Forms, PositionNumbersTest,
    ::testing::Values(
        PositionCase{"P", PositionCommand::P, false, "0 +1.0 2 3 4 5 6", true, 6},
        PositionCase{"PLineEnds", PositionCommand::P, false, "0\r\n1\r\n2 3\n4 5 6\r\n", true, 6},
        PositionCase{"PMissing", PositionCommand::P, false, "0 1 2 3 4 5", false, 5},
        PositionCase{"K", PositionCommand::K, false, "0 1 2 3 4 5 6 7 8", true, 8},
        PositionCase{"KSevenNumbers", PositionCommand::K, false, "0 1 2 3 4 5 6 7", false, 7},
        PositionCase{"PLocked", PositionCommand::P, true, "0 1 2 3 4 5 6", true, 3},
        PositionCase{"FLocked", PositionCommand::F, true, "0 1 2 3 4 5 6 7 8", true, 5},
        PositionCase{"NotANumber", PositionCommand::P, false, "0 1 2 x 4 5 6", false, 2},
        PositionCase{"NoStatus", PositionCommand::P, false, "A 1 2 3 4 5 6", false, 0},
        PositionCase{"WordsAreNotNumbers", PositionCommand::P, false, "0 inf nan 1 2 3 4", false,
                     0},
        PositionCase{"Empty", PositionCommand::P, false, "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PositionNumbers, TakesTheValuesInOrder) {
  PositionNumbers n;
  int fields = 0;
  // The leading 3 is the status, and a status other than 0 does not make the parse fail. The plus
  // sign and the padding zeros are accepted as part of a number.
  ASSERT_TRUE(parsePositionNumbers("3 +0001.5000 -2.25 3 10 20 30 0.5 -0.5", PositionCommand::F,
                                   false, n, fields));
  EXPECT_FLOAT_EQ(n.x, 1.5f);
  EXPECT_FLOAT_EQ(n.y, -2.25f);
  EXPECT_FLOAT_EQ(n.c, 30.0f);
  EXPECT_FLOAT_EQ(n.option2, -0.5f);
}

// The single letters fill places that the parser passes over, so the position of each word
// matters: the version is the 7th, the serial number the 10th, the date the 13th. The second line
// holds four tips of three offsets, then the current tip and its error; the third holds the pose.
const char* const kStatusReply =
    "0 a b c d e 4.70 f g KA-0001 h i 12/05/2004 49152 25.4 20.5\r\n"
    "1 2 3 4 5 6 7 8 9 10 11 12 2 0.0031\r\n"
    "0.5 1.5 2.5 10 20 30\r\n";

// The type is found by the word ARM and not by position. A reply without that word, or with no
// number after it, gives 0.
TEST(StatusReply, ArmTypeIsTheNumberAfterArm) {
  const struct {
    const char* text;
    int32_t type;
  } cases[] = {{"0 ARM 3 AXES 7 VER 4.70 SN IS KA-1 CAL ON 01/01/2026 0 1.0 20.0", 3},
               {"16 ARM 1 AXES 6 VER 4.70", 1},
               {kStatusReply, 0},
               {"0 ARM", 0},
               {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(statusArmType(c.text), c.type) << c.text;
}

TEST(StatusReply, ReadsAllThreeLines) {
  StatusReply r;
  ASSERT_EQ(parseStatusReply(kStatusReply, r), status_field::kAll);
  EXPECT_FLOAT_EQ(r.version, 4.70f);
  EXPECT_STREQ(r.serialNumber.data(), "KA-0001");
  EXPECT_STREQ(r.calibrationDate.data(), "12/05/2004");
  EXPECT_EQ(r.optionFlags, 49152);
  // Compared as a double on purpose: 25.4 passed through a float would be off by about 4e-7 and
  // fail.
  EXPECT_DOUBLE_EQ(r.unitFactor, 25.4);
  EXPECT_FLOAT_EQ(r.temperature, 20.5f);
  EXPECT_FLOAT_EQ(r.tipOffsets[3][2], 12.0f);
  EXPECT_EQ(r.currentTip, 2);
  EXPECT_FLOAT_EQ(r.currentTipError, 0.0031f);
  EXPECT_FLOAT_EQ(r.pose[5], 30.0f);
}

TEST(StatusReply, CutsALongSerialNumberWithoutShiftingTheFieldsThatFollow) {
  // Both words are longer than their fields, which keep 29 and 31 characters plus the terminator.
  // The rest of a word must still be consumed: 31 letters left over from the serial number would
  // be read as the next word and shift the date, the flags and the temperature.
  const std::string serial(60, 'S');
  const std::string date(50, 'D');
  const std::string text = "0 a b c d e 4.60 f g " + serial + " h i " + date + " 1 1.0 19.0";
  StatusReply r;
  EXPECT_EQ(parseStatusReply(text, r), status_field::kTemperature);
  EXPECT_EQ(std::strlen(r.serialNumber.data()), 29u);
  EXPECT_EQ(std::strlen(r.calibrationDate.data()), 31u);
  EXPECT_FLOAT_EQ(r.version, 4.60f);
  EXPECT_EQ(r.optionFlags, 1);
  EXPECT_FLOAT_EQ(r.temperature, 19.0f);
}

TEST(StatusReply, FieldsThatAreMissingKeepTheirValues) {
  StatusReply r;
  r.temperature = 7.0f;
  r.pose[0] = 9.0f;
  // The text ends after the unit factor, so the result names that field. What comes later keeps
  // what the caller had put there, and only the result tells old values from new ones.
  EXPECT_EQ(parseStatusReply("0 a b c d e 4.60 f g S h i D 1 1.0", r), status_field::kUnit);
  EXPECT_FLOAT_EQ(r.temperature, 7.0f);
  EXPECT_FLOAT_EQ(r.pose[0], 9.0f);
}

TEST(StatusReply, VersionNumberRoundsUp) {
  // As a float 4.6 is slightly below 4.6, so cutting the decimals off its exact hundredfold,
  // 459.99999, would give 459. An exact value such as 0.5 must not be raised: it gives 50, not 51.
  EXPECT_EQ(controllerVersionNumber(4.6f), 460);
  EXPECT_EQ(controllerVersionNumber(4.70f), 470);
  EXPECT_EQ(controllerVersionNumber(7.14f), 714);
  EXPECT_EQ(controllerVersionNumber(0.5f), 50);
  EXPECT_EQ(controllerVersionNumber(0.0f), 0);
}

TEST(SmallReplies, PortParametersFaultRecordsStatsAndTips) {
  PortParameters p;
  ASSERT_TRUE(parsePortParameters("19200 e 7 1", p));
  EXPECT_EQ(p.baud, 19200);
  EXPECT_EQ(p.parity, 'e');
  EXPECT_EQ(p.dataBits, 7);
  EXPECT_FALSE(parsePortParameters("19200 e 7", p));
  EXPECT_EQ(p.stopBits, 1);  // kept

  std::array<uint32_t, 7> record{};
  // The values are hexadecimal, in either case and with or without 0x. All seven must be there.
  ASSERT_TRUE(parseFaultRecord("ff00 10000 0x1 FFFFFFFF 123456789 0 7", record));
  EXPECT_EQ(record[0], 0xFF00u);
  EXPECT_EQ(record[2], 1u);
  EXPECT_EQ(record[3], 0xFFFFFFFFu);
  EXPECT_EQ(record[4], 0x23456789u);  // a 32-bit value keeps its low 32 bits
  EXPECT_FALSE(parseFaultRecord("1 2 3 4 5 6", record));

  std::array<uint32_t, 9> stats{};
  // The reply has one number more than the array: the tenth, a, lands in stats[8], and nine
  // numbers are not enough.
  ASSERT_TRUE(parseFaultStats("0 1 2 3 4 5 6 7 8 a", stats));
  EXPECT_EQ(stats[8], 10u);
  EXPECT_FALSE(parseFaultStats("0 1 2 3 4 5 6 7 8", stats));

  TipReply tip;
  ASSERT_TRUE(parseTipQueryReply("2 1.5 -2.5 3.25 0.0012", tip));
  EXPECT_EQ(tip.tip, 2u);
  EXPECT_DOUBLE_EQ(tip.z, 3.25);
  int32_t status = 0;
  ASSERT_TRUE(parseTipSetReply("4 1 1.0 2.0 3.0 0.5", status, tip));
  EXPECT_EQ(status, 4);
  EXPECT_EQ(tip.tip, 1u);
  // The query's form is not taken as this one (it read as status 2, tip 1).
  EXPECT_FALSE(parseTipSetReply("2 1.5 -2.5 3.25 0.0012", status, tip));
  // Read as an integer, the tip would end at the decimal point: 2, 1, .5, -2.5, 3.25 and 0.0012
  // would pass for six numbers. The padded form with its line end must be refused as well.
  EXPECT_FALSE(parseTipSetReply("2 +001.5000 -002.5000 +003.2500 +00.00120\r\n", status, tip));
}

TEST(ReplyText, StopsAtTheTerminatorOrTheRecordsEnd) {
  // Exactly full, so only the size passed in can end the text.
  char reply[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};  // no terminator
  EXPECT_EQ(replyText(reply, sizeof reply).size(), 8u);
  reply[3] = '\0';
  EXPECT_EQ(replyText(reply, sizeof reply), "123");
}

TEST(ReplyScanner, NumbersEndWhereTheyStopBeingNumbers) {
  ReplyScanner scan("12abc -7 +3.5e1x");
  int32_t i = 0;
  EXPECT_TRUE(scan.readInt(i));
  EXPECT_EQ(i, 12);
  // Room for two characters and the terminator. The c that is cut off is consumed as well, or the
  // next readInt would meet it instead of -7.
  char word[3];
  EXPECT_TRUE(scan.readWord(word, sizeof word));  // "abc" cut to its field
  EXPECT_STREQ(word, "ab");
  EXPECT_TRUE(scan.readInt(i));
  EXPECT_EQ(i, -7);
  float f = 0;
  EXPECT_TRUE(scan.readFloat(f));
  EXPECT_FLOAT_EQ(f, 35.0f);
  EXPECT_FALSE(scan.readFloat(f));  // "x"
  EXPECT_FALSE(scan.readInt(i));    // and nothing after a failure
  // Counts 12, the word, -7 and 35; the two failed reads add nothing.
  EXPECT_EQ(scan.fields(), 4);
}

TEST(CommandSet, FormatsTheWireForms) {
  const float pose[6] = {1.5f, -2.0f, 0.0f, 90.0f, 0.5f, -180.0f};
  // Each number has a sign, even zero, and three digits before the point. The key-in form below
  // differs only in having four decimals instead of nine.
  EXPECT_STREQ(cmd::alignment(pose).c_str(),
               "_C2 +001.500000000 -002.000000000 +000.000000000 +090.000000000 "
               "+000.500000000 -180.000000000\r\n");
  EXPECT_STREQ(cmd::keyInAlignment(pose).c_str(),
               "_C2 +001.5000 -002.0000 +000.0000 +090.0000 +000.5000 -180.0000\r\n");
  EXPECT_STREQ(cmd::firstStatusStamp(1700000000).c_str(), "_Y2 1700000000");
  EXPECT_STREQ(cmd::tipQuery(3).c_str(), "_a3\r\n");
  // The 44 is the length of the expected reply: it is carried beside the text and does not appear
  // in it.
  const FormattedCommand set = cmd::tipSet(1, 1.25f, -0.5f, 10.0f, 0.00125f, 44);
  EXPECT_STREQ(set.c_str(), "_a1 +001.2500 -000.5000 +010.0000 +00.00125\r\n");
  EXPECT_EQ(set.replyLength, 44u);
  EXPECT_STREQ(cmd::tipZero(2, 43).c_str(), "_a2 0000.0000 0000.0000 0000.0000 000.00000\r\n");
  EXPECT_STREQ(cmd::selectTip(2, true).c_str(), "_H2\r\n");
  EXPECT_STREQ(cmd::probeLength(3.5f).c_str(), "_J+03.50000");
  // Signs, widths and line ends differ from command to command, so each is compared in full: this
  // one has neither a sign nor a line end.
  EXPECT_STREQ(cmd::calibrateHole(0.25).c_str(), "_B00.2500");
  EXPECT_STREQ(cmd::periodSet(1, 250).c_str(), "_L1 PERIOD 250");
  EXPECT_STREQ(cmd::soundSettings(1, 0, 600, 300).c_str(), "_S1 0 0600 0300");
  const FormattedCommand port = cmd::portChange(19200, 'e', 7, 1);
  EXPECT_STREQ(port.c_str(), "_A019200 e 7 1");
  EXPECT_EQ(port.timeoutMs, 200u);
}

}  // namespace
