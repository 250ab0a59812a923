/*
 * Checks how a controller's calibration reply is carried into the tip table, and how the sphere
 * command and typed numbers are held within limits. The reply tests fill a table with recognisable
 * values, hand it to applyCalibrationReply with a reply, a controller version and a unit factor,
 * and then look at both the returned kind and the table. Version and unit together decide whether
 * values are converted and rounded, so those cases stand in one list. The tests share no state;
 * each case builds its own table.
 */
#include "probes/calibration_reply.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TipTable tableWithTip(int tip) {
  TipTable t;
  t.currentTip = tip;
  // The 9.0 offsets and 0.5 errors differ from the values the replies carry, so a write to the
  // wrong tip or a partial write shows up.
  for (int i = 0; i < 4; ++i) t.tipOffsets[i] = {9.0f, 9.0f, 9.0f};
  t.tipErrors = {0.5f, 0.5f, 0.5f, 0.5f};
  t.currentTipError = 0.5f;
  return t;
}

struct ReplyCase {
  int version;
  double unitFactor;
  const char* reply;
  float x, y, z, error;
};

// Reply "status error X Y Z", applied to tip 2.
TEST(CalibrationReply, RoundingAndUnitsByVersion) {
  // Traced for version 350 in millimetres: 1.23449 * 25.4 = 31.356, rounded to 31.36, and the
  // error 0.0012 * 25.4 = 0.03048 becomes 0.030. Negative values are expected unrounded: at 469,
  // 12.3449 becomes 12.34 but -12.3449 stays. The last case also shows that status 2 does not stop
  // a reply from being applied.
  const ReplyCase cases[] = {
      // 300..369 answer in inches: converted first, rounded after.
      {350, 25.4, "0 0.0012 1.23449 -1.0 0.5", 31.36f, -25.4f, 12.70f, 0.030f},
      {350, 1.0, "0 0.0012 1.23449 -1.0 0.5", 1.234f, -1.0f, 0.5f, 0.0013f},
      // 370..469 answer in the current unit and are rounded.
      {469, 25.4, "0 0.0012 12.3449 -12.3449 0", 12.34f, -12.3449f, 0.0f, 0.001f},
      {469, 1.0, "0 0.0012 1.2346 1.23449 -0.5", 1.235f, 1.234f, -0.5f, 0.0013f},
      // 470 and later: as received.
      {470, 25.4, "0 0.0012 12.3449 -12.3449 0", 12.3449f, -12.3449f, 0.0f, 0.0012f},
      {250, 1.0, "2 0.0012 1.23449 1 1", 1.23449f, 1.0f, 1.0f, 0.0012f},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.unitFactor << " " << c.reply);
    TipTable t = tableWithTip(2);
    const auto out = applyCalibrationReply(t, c.reply, c.version, c.unitFactor);
    ASSERT_EQ(out.kind, CalibrationReplyOutcome::Kind::applied);
    EXPECT_NEAR(t.tipOffsets[2][0], c.x, 1e-5);
    EXPECT_NEAR(t.tipOffsets[2][1], c.y, 1e-5);
    EXPECT_NEAR(t.tipOffsets[2][2], c.z, 1e-5);
    EXPECT_NEAR(t.currentTipError, c.error, 1e-6);
    // The error is stored twice, for the tip and as the current one, and the two must agree
    // exactly.
    EXPECT_EQ(t.tipErrors[2], t.currentTipError);
    // Other tips are not the calibration's.
    EXPECT_EQ(t.tipOffsets[1], (std::array<float, 3>{9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(t.tipErrors[1], 0.5f);
  }
}

TEST(CalibrationReply, FaultsAndPartialRepliesChangeNothing) {
  const struct {
    const char* reply;
    CalibrationReplyOutcome::Kind kind;
  } cases[] = {
      {"4 0.0012 1 2 3", CalibrationReplyOutcome::Kind::fault},
      {"128 0.0012 1 2 3", CalibrationReplyOutcome::Kind::fault},
      {"0 0.0012 1 2", CalibrationReplyOutcome::Kind::unreadable},
      {"0 0.0012 1 x 3", CalibrationReplyOutcome::Kind::unreadable},
      {"", CalibrationReplyOutcome::Kind::unreadable},
      {"garbage", CalibrationReplyOutcome::Kind::unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    TipTable t = tableWithTip(1);
    const TipTable before = t;
    EXPECT_EQ(applyCalibrationReply(t, c.reply, 469, 25.4).kind, c.kind);
    // The whole table is compared, so a reply that breaks off after two good coordinates must not
    // leave those two behind.
    EXPECT_EQ(t, before);
  }
  TipTable t = tableWithTip(1);
  // The status comes back with the outcome, so a caller can report which fault it was.
  EXPECT_EQ(applyCalibrationReply(t, "132 0 0 0 0", 470, 1.0).status, 132);
}

TEST(CalibrationReply, TipNumberOutsideTableIsNotWritten) {
  // The table has four tips, 0 to 3; a tip number of 7 must not be used as an index.
  TipTable t = tableWithTip(7);
  const TipTable before = t;
  EXPECT_NE(applyCalibrationReply(t, "0 0.001 1 2 3", 470, 1.0).kind,
            CalibrationReplyOutcome::Kind::applied);
  EXPECT_EQ(t, before);
}

TEST(SphereCalibrationCommand, RadiusInTheCurrentUnitAndRefusedDiameters) {
  // The radius is half an inch plus half the tip diameter: 0.5 + 0.125 = 0.6250, or 15.8750 once
  // multiplied by 25.4.
  EXPECT_EQ(sphereCalibrationCommand(0.25, 1.0), "_B00.6250");
  EXPECT_EQ(sphereCalibrationCommand(0.25, 25.4), "_B15.8750");
  EXPECT_EQ(sphereCalibrationCommand(0.125, 1.0), "_B00.5625");
  EXPECT_EQ(sphereCalibrationCommand(0.0, 1.0), "_B00.5000");  // a point probe
  // NaN needs its own refusal, because it compares false with both ends of a range.
  for (double bad : {-0.25, 2.5, std::nan(""), double(INFINITY)})
    EXPECT_EQ(sphereCalibrationCommand(bad, 1.0), std::nullopt) << bad;
}

TEST(ParseBoundedNumber, OnlyWholeFiniteNumbersWithinTheLimit) {
  EXPECT_EQ(parseBoundedNumber("0.25", 2.0), 0.25);
  EXPECT_EQ(parseBoundedNumber(" 1.5 ", 2.0), 1.5);
  // The limit itself is accepted, 2.0001 is not. "1e400" is too large for a double and is refused
  // like "inf".
  EXPECT_EQ(parseBoundedNumber("2", 2.0), 2.0);
  for (const char* bad : {"", " ", "-1", "0", "nan", "inf", "1.5x", "2.0001", "1e400"})
    EXPECT_EQ(parseBoundedNumber(bad, 2.0), std::nullopt) << bad;
  // Zero passes only when the third argument allows it; negative numbers stay refused.
  EXPECT_EQ(parseBoundedNumber("0", 2.0, true), 0.0);
  EXPECT_EQ(parseBoundedNumber("-0.1", 2.0, true), std::nullopt);
}

}  // namespace
