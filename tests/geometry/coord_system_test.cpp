/*
 * Checks the matrix and vector operations first, then the two conversions built on them: poses of
 * three offsets and three angles in degrees to and from a CoordSystem, and three points to a
 * CoordSystem. Different angle triples can describe one rotation, so the round-trip tests convert
 * back to a matrix and compare matrices, not angles. Float poses get loose limits near 1e-6, while
 * double poses must agree to 1e-12. Random inputs come from fixed seeds, so a failing case comes
 * back on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/coord_system.h"
#include "geometry/matrix3.h"
#include "geometry/vector3.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

TEST(VectorMatrix, OperationsFollowColumnLayout) {
  Matrix3 m;
  setColumn(m, 0, {1, 4, 7});
  setColumn(m, 1, {2, 5, 8});
  setColumn(m, 2, {3, 6, 10});
  EXPECT_EQ(m(1, 0), 4.0);  // element (r, c) is component r of column c
  EXPECT_EQ(m * Vector3(1, 0, 0), Vector3(1, 4, 7));
  // Rows times vector: 1+4+9 = 14, 4+10+18 = 32, 7+16+30 = 53. The 10 in place of 9 keeps the
  // matrix from being singular.
  EXPECT_EQ(m * Vector3(1, 2, 3), Vector3(14, 32, 53));
  EXPECT_EQ(transpose(m)(0, 1), 4.0);
  // Element (r, c) of A*B sums over A's row r and B's column c.
  Matrix3 shear = Matrix3::identity();
  // A shear does not commute with m, so swapped factors would show: (m * shear)(2, 1) is 7*2 + 8 =
  // 22 and (shear * m)(0, 0) is 1 + 2*4 = 9.
  shear(0, 1) = 2.0;
  EXPECT_EQ((m * shear)(2, 1), 2 * 7 + 8.0);
  EXPECT_EQ((shear * m)(0, 0), 1 + 2 * 4.0);
  EXPECT_EQ(cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1));
  EXPECT_EQ(cross(Vector3(0, 1, 0), Vector3(1, 0, 0)), Vector3(0, 0, -1));
  EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.0000000001));
  Vector3 v{3, 0, 4};
  normalize(v);
  EXPECT_EQ(v, Vector3(0.6, 0, 0.8));
  // A zero vector has no direction, and normalize reports that through non-finite components
  // instead of an error. Callers have to test with isFinite.
  Vector3 zero;
  normalize(zero);
  EXPECT_FALSE(isFinite(zero));
}

// A pose and the canonical form it must come back in: b from 0 to 180, and a equal to 0 when b is
// 0 or 180, with the whole turn in c.
struct PoseCase {
  const char* name;
  PoseRecord in;
  PoseRecord expected;
};

class PoseConversion : public testing::TestWithParam<PoseCase> {};

TEST_P(PoseConversion, ComesBackInCanonicalFormWithSameRotation) {
  const PoseCase& c = GetParam();
  const CoordSystem cs = poseToSystem(c.in);
  const PoseRecord out = systemToPose(cs);
  EXPECT_NEAR(out.x, c.expected.x, 1e-6);
  EXPECT_NEAR(out.y, c.expected.y, 1e-6);
  EXPECT_NEAR(out.z, c.expected.z, 1e-6);
  EXPECT_NEAR(out.a, c.expected.a, 2e-4);
  EXPECT_NEAR(out.b, c.expected.b, 2e-4);
  EXPECT_NEAR(out.c, c.expected.c, 2e-4);
  // The angles may differ from the input, but the rotation they describe may not.
  EXPECT_LT(maxElementDifference(poseToSystem(out).rotation, cs.rotation), 1e-6);
}

// A negative b flips sign while a and c each shift by 180: 30, -40, 50 becomes -150, 40, -130. At
// b = 0 the turns add, 30 + 40 = 70; at b = 180 they subtract, 20 - 30 = -10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoseConversion,
    testing::Values(PoseCase{"identity", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
                    PoseCase{"turnAboutZMovesToC", {0, 0, 0, 90, 0, 0}, {0, 0, 0, 0, 0, 90}},
                    PoseCase{"bothTurnsAboutZAdd", {0, 0, 0, 30, 0, 40}, {0, 0, 0, 0, 0, 70}},
                    PoseCase{"negativeB", {1, 2, 3, 30, -40, 50}, {1, 2, 3, -150, 40, -130}},
                    PoseCase{"general", {-5, 6.5f, 7, 120, 35, -60}, {-5, 6.5f, 7, 120, 35, -60}},
                    PoseCase{"upsideDown", {0, 0, 0, 30, 180, 20}, {0, 0, 0, 0, 180, -10}},
                    PoseCase{"upsideDownNegative", {0, 0, 0, 0, -180, 45}, {0, 0, 0, 0, 180, 45}}),
    [](const auto& info) { return std::string(info.param.name); });

// Exact comparison is deliberate: zero angles must give a matrix and a pose with no rounding
// residue.
TEST(PoseConversion, IdentityIsExact) {
  const CoordSystem cs = poseToSystem(PoseRecord{});
  EXPECT_EQ(cs.rotation, Matrix3::identity());
  EXPECT_EQ(cs.translation, Vector3{});
  EXPECT_EQ(systemToPose(cs), PoseRecord{});
}

// The third column depends on a and b: for 30 and 60 degrees it is about (0.433, -0.75, 0.5). The
// minus sign in the second component fixes the sense in which a turns.
TEST(PoseConversion, LocalZIsTheProbeDirection) {
  const CoordSystem cs = poseToSystem(PoseRecord{0, 0, 0, 30, 60, 0});
  const double sa = std::sin(30 * M_PI / 180), ca = std::cos(30 * M_PI / 180);
  const double sb = std::sin(60 * M_PI / 180), cb = std::cos(60 * M_PI / 180);
  EXPECT_NEAR(cs.rotation(0, 2), sa * sb, 1e-15);
  EXPECT_NEAR(cs.rotation(1, 2), -ca * sb, 1e-15);
  EXPECT_NEAR(cs.rotation(2, 2), cb, 1e-15);
}

TEST(PoseConversion, RandomPosesRoundTripToTheSameRotation) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::uniform_real_distribution<float> tiny(-1e-4f, 1e-4f);
  for (int i = 0; i < 20000; ++i) {
    PoseRecord pose{1, -2, 3, angle(rng), angle(rng), angle(rng)};
    // Every tenth pose has its Z axes (nearly) parallel or opposite.
    if (i % 10 == 1) pose.b = 0;
    if (i % 10 == 2) pose.b = 180;
    if (i % 10 == 3) pose.b = tiny(rng);
    // Floats near 180 are about 1.5e-5 apart, so this lands a few steps to either side. An input b
    // just above 180 must still come back within 0 to 180, as asserted below.
    if (i % 10 == 4) pose.b = 180 + tiny(rng);
    const CoordSystem cs = poseToSystem(pose);
    const PoseRecord back = systemToPose(cs);
    // Near b = 0 or 180 only the sum or difference of a and c is well determined, so single angles
    // could not be compared here.
    ASSERT_LT(maxElementDifference(poseToSystem(back).rotation, cs.rotation), 5e-6)
        << pose.a << " " << pose.b << " " << pose.c;
    ASSERT_GE(back.b, 0.0f);
    ASSERT_LE(back.b, 180.0f);
    // The double-precision pair has no float rounding in between.
    const CoordSystem exact = poseToSystem(systemToDoublePose(cs));
    ASSERT_LT(maxElementDifference(exact.rotation, cs.rotation), 1e-12);
  }
}

// A turn about Z (or a half turn about X and a turn about Z) reached through a
// product of general frames, as a three-point transfer of a triangle onto a copy
// of itself produces it: the tilt entries are rounding noise, symmetric rather
// than those of a rotation, so a and c taken each from its own noisy pair would
// not add up to the turn.
TEST(PoseConversion, TurnsAboutZThroughGeneralFramesComeBackWhole) {
  std::mt19937_64 rng(31);
  for (int i = 0; i < 400; ++i) {
    const Matrix3 frame =
        transpose(systemFromThreePoints(randomVector(rng, 300), randomVector(rng, 300),
                                        randomVector(rng, 300))
                      .rotation);
    // Cycles through -90, -22.5, 45 and 112.5. Even i pairs -90 and 45 with b = 0, odd i pairs the
    // other two with b = 180.
    const double turn = (i % 4) * 67.5 - 90.0;
    const double b = i % 2 == 0 ? 0.0 : 180.0;
    CoordSystem cs;
    // Evaluated left to right, so the frame and its transpose cancel only up to rounding. That
    // leaves the small tilt entries this test needs; multiplying the two frames first would give
    // different noise.
    cs.rotation = poseToSystem(DoublePose{0, 0, 0, 0, b, turn}).rotation * frame * transpose(frame);
    ASSERT_LT(maxElementDifference(poseToSystem(systemToPose(cs)).rotation, cs.rotation), 1e-6)
        << i;
    ASSERT_LT(maxElementDifference(poseToSystem(systemToDoublePose(cs)).rotation, cs.rotation),
              1e-12)
        << i;
  }
}

// The first point becomes the origin, the second gives the X direction and the third the side of
// positive Y. In the second example X runs along (0, 1, 0), so (0, 5, 0) maps to (5, 0, 0) and the
// pose is a turn of -90 in c. The axes are the rows of the rotation, which is why the expected
// matrix is filled by columns.
TEST(ThreePointSystem, DocumentedExamples) {
  const CoordSystem a = systemFromThreePoints({1, 2, 3}, {2, 2, 3}, {1, 3, 3});
  EXPECT_EQ(a.rotation, Matrix3::identity());
  EXPECT_EQ(a.translation, Vector3(-1, -2, -3));

  const CoordSystem b = systemFromThreePoints({0, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  Matrix3 rows;
  setColumn(rows, 0, {0, -1, 0});
  setColumn(rows, 1, {1, 0, 0});
  setColumn(rows, 2, {0, 0, 1});
  EXPECT_EQ(b.rotation, rows);
  EXPECT_EQ(toSystem(b, {0, 5, 0}), Vector3(5, 0, 0));
  EXPECT_EQ(systemToPose(b), (PoseRecord{0, 0, 0, 0, 0, -90}));
}

TEST(ThreePointSystem, PointsLandOnTheirAxesAndPlane) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 1000; ++i) {
    const Vector3 p0 = randomVector(rng, 500), p1 = randomVector(rng, 500),
                  p2 = randomVector(rng, 500);
    const CoordSystem cs = systemFromThreePoints(p0, p1, p2);
    const double scale = 1e-9 * 1000;
    EXPECT_LT(length(toSystem(cs, p0)), scale);
    const Vector3 q1 = toSystem(cs, p1), q2 = toSystem(cs, p2);
    // The signs matter as much as the zeros: an axis pointing the wrong way would still pass the
    // near-zero checks.
    EXPECT_GT(q1.x, 0);
    EXPECT_NEAR(q1.y, 0, scale);
    EXPECT_NEAR(q1.z, 0, scale);
    EXPECT_GT(q2.y, 0);
    EXPECT_NEAR(q2.z, 0, scale);
    // Transposing turns the rows, which hold the axes, into columns that axis can read. A mirrored
    // frame would give -1.
    EXPECT_NEAR(dot(cross(axis(transpose(cs.rotation), 0), axis(transpose(cs.rotation), 1)),
                    axis(transpose(cs.rotation), 2)),
                1.0, 1e-12);  // right-handed
  }
}

// Two equal points leave X without a direction, and three points on a line leave the plane
// undefined. Both must show as a non-finite system, so isFinite is the test to make before using
// the result.
TEST(ThreePointSystem, CoincidentOrCollinearPointsGiveNoFrame) {
  EXPECT_FALSE(isFinite(systemFromThreePoints({1, 1, 1}, {1, 1, 1}, {2, 3, 4})));
  EXPECT_FALSE(isFinite(systemFromThreePoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2})));
}

// Uses random rotations and offsets together, so an inverse that undid the two in the wrong order
// would fail.
TEST(SystemTransfer, FromSystemInvertsToSystem) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    CoordSystem cs{randomVector(rng, 1000), randomRotation(rng)};
    const Vector3 p = randomVector(rng, 1000);
    const Vector3 back = fromSystem(cs, toSystem(cs, p));
    ASSERT_LT(length(back - p), 1e-9);
  }
}

}  // namespace
