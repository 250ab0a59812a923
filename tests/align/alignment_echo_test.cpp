/*
 * Checks how alignments cross the line to the controller and how the six key-in fields turn into
 * numbers and back. A reply takes two calls in order: readAlignmentEcho splits it up, and
 * takeAlignmentEcho changes the alignment only if all six numbers came. In the other direction,
 * poseToSend gives no pose for a system that is not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "align/alignment_echo.h"
#include "align/key_in.h"

namespace {

TEST(AlignmentEcho, TakesOnlyAWholeEcho) {
  const PoseRecord before{1, 2, 3, 4, 5, 6};
  struct Case {
    const char* reply;
    bool hasStatus;
    int status;
    int fields;
    bool taken;
  };
  // Status and completeness are separate: status 4 with six numbers is taken, while status 0 with
  // three is not.
  const Case cases[] = {
      {"0 +1.50000 -2.00000 +3.00000 +10.00000 +20.00000 +30.00000", true, 0, 6, true},
      {"4 +1.5 -2 +3 +10 +20 +30   ", true, 4, 6, true},
      {"0 +1.5 -2 +3", true, 0, 3, false},
      {"0", true, 0, 0, false},
      {"garbage", false, 0, 0, false},
      {"", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    CurrentAlignment alignment;
    setAlignmentPose(alignment, before);
    // A copy of the whole alignment, so a refused echo is also caught if it touches the system or
    // the inverse rotation.
    const CurrentAlignment old = alignment;
    const AlignmentEcho echo = readAlignmentEcho(c.reply, alignment.pose);
    EXPECT_EQ(echo.hasStatus, c.hasStatus) << c.reply;
    EXPECT_EQ(echo.status, c.status) << c.reply;
    EXPECT_EQ(echo.fields, c.fields) << c.reply;
    EXPECT_EQ(takeAlignmentEcho(alignment, echo), c.taken) << c.reply;
    if (c.taken)
      EXPECT_EQ(alignment.pose, (PoseRecord{1.5f, -2, 3, 10, 20, 30}));
    else
      EXPECT_EQ(alignment, old) << c.reply;
  }
  // 3 sets the two lowest bits, which are no fault; 4 and 0x80 each set a single higher bit.
  EXPECT_FALSE(alignmentStatusHasFault(3));
  EXPECT_TRUE(alignmentStatusHasFault(4));
  EXPECT_TRUE(alignmentStatusHasFault(0x80));
}

TEST(AlignmentEcho, TheFirstAlignmentIsTheMachineSystem) {
  // Before any status reply, toMachine must already be right.
  const CurrentAlignment alignment;
  EXPECT_EQ(alignment.system.rotation, Matrix3::identity());
  EXPECT_EQ(alignment.inverseRotation, Matrix3::identity());
  EXPECT_EQ(toMachine(alignment, {1, -2, 3}), Vector3(1, -2, 3));
}

TEST(AlignmentEcho, NonFiniteSystemsAreNeverSent) {
  CoordSystem good = poseToSystem(PoseRecord{1, 2, 3, 10, 20, 30});
  const auto pose = poseToSend(good);
  ASSERT_TRUE(pose);
  // The angle has been through a rotation matrix and back, hence a tolerance.
  EXPECT_NEAR(pose->b, 20, 1e-4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CoordSystem bad = good;
  bad.translation.y = nan;
  EXPECT_FALSE(poseToSend(bad));
  bad = good;
  bad.rotation(1, 2) = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(poseToSend(bad));
}

TEST(KeyIn, FieldsShowAndReadTheControllerNumbers) {
  const auto texts = keyInFieldTexts({1.5f, -2.25f, 0, 90, 12.34567f, -180});
  EXPECT_EQ(texts, (std::array<std::string, 6>{"+1.5000", "-2.2500", "+0.0000", "+90.0000",
                                               "+12.3457", "-180.0000"}));
  // Four digits before the point and four after are read whole.
  const auto pose = parseKeyInFields({"-1234.5679", "1.5", " 2", "+0", "1e1", "-0.0001"});
  ASSERT_TRUE(pose);
  EXPECT_EQ(*pose, (PoseRecord{-1234.5679f, 1.5f, 2, 0, 10, -0.0001f}));
  int bad = -1;
  // The index counts from zero, so the "x" in third place gives 2.
  EXPECT_FALSE(parseKeyInFields({"1", "2", "x", "4", "5", "6"}, &bad));
  EXPECT_EQ(bad, 2);
  EXPECT_FALSE(parseKeyInFields({"1", "2", "3", "4", "5", ""}, &bad));
  EXPECT_EQ(bad, 5);
  // Standard number parsing would accept "nan", so it has to be refused separately.
  EXPECT_FALSE(parseKeyInFields({"nan", "2", "3", "4", "5", "6"}, &bad));
}

}  // namespace
