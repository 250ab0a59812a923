// The hit lists of guided runs turned into features and systems.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "align/current_alignment.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_list.h"
#include "digitize/hit_fits.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// A sixteenth is exact in binary, so 10 - kTip (9.9375) and 10 + kTip (10.0625) carry no rounding
// and can be compared with EXPECT_EQ.
constexpr double kTip = 0.0625;  // tipRadius(0.125 inch, inches)

// Three plane hits spanning the XY plane, so plane coordinates equal hit
// coordinates, then the given circle hits and compensation hit.
HitList flatCircle(std::initializer_list<Vector3> circle, const Vector3& compensation,
                   uint32_t step = 0) {
  // The order matters: the fits read the first three hits as the plane, the last one as the
  // compensation hit and those between as the circle. All get the same step, since a group is made
  // of hits of one step.
  HitList list;
  appendPoint(list, {0, 0, 0}, step);
  appendPoint(list, {1, 0, 0}, step);
  appendPoint(list, {0, 1, 0}, step);
  for (const Vector3& p : circle) appendPoint(list, p, step);
  appendPoint(list, compensation, step);
  return list;
}

const std::initializer_list<Vector3> kRadius10 = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};

// The second argument is the number of current units in an inch: 0.25 / 2 * 25.4 = 3.175.
TEST(TipRadius, IsHalfTheDiameterInTheCurrentUnit) {
  EXPECT_EQ(tipRadius(0.125, 1.0), kTip);
  EXPECT_DOUBLE_EQ(tipRadius(0.25, 25.4), 3.175);
}

struct CompensationCase {
  const char* name;
  Vector3 compensation;
  double radius;
  double centerZ;
};

class CircleCompensation : public testing::TestWithParam<CompensationCase> {};

// The compensation hit decides two signs independently. Its distance from the centre, compared
// with the fitted radius, adds or subtracts the tip radius; its local z, above the plane or not,
// moves the centre one tip radius down or up. {12, 0, 1} is outside and above, so the radius is 10
// - 0.0625 and the centre z is -0.0625.
TEST_P(CircleCompensation, SideOfTheHitDecidesRadiusAndPlaneOffset) {
  const CompensationCase& c = GetParam();
  const HitList hits = flatCircle(kRadius10, c.compensation);
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head, kTip, f));
  EXPECT_EQ(f.radius, c.radius);
  EXPECT_NEAR(f.center.x, 0.0, 1e-12);
  EXPECT_NEAR(f.center.y, 0.0, 1e-12);
  EXPECT_EQ(f.center.z, c.centerZ);
  EXPECT_NEAR(f.deviation, 0.0, 1e-12);
}

// Both boundaries are pinned here: a distance equal to the radius takes the hole branch, and a
// local z of exactly 0 moves the centre up, as a negative z does.
INSTANTIATE_TEST_SUITE_P(
    Cases, CircleCompensation,
    testing::Values(CompensationCase{"outsideIsBoss", {12, 0, 1}, 10 - kTip, -kTip},
                    CompensationCase{"insideIsHole", {8, 0, -1}, 10 + kTip, kTip},
                    CompensationCase{"onTheCircleCountsAsInside", {10, 0, 1}, 10 + kTip, -kTip},
                    CompensationCase{"localZZeroIsBelow", {0, 12, 0}, 10 - kTip, kTip}),
    [](const auto& info) { return std::string(info.param.name); });

// Seven is the smallest count that works: three plane hits, three circle hits and one for
// compensation. With six, only two hits are left for the circle.
TEST(CircleFromHits, SevenHitsUseThreeOnTheCircleAndTheLastForCompensation) {
  // A compensation hit far outside would pull the fit if it were used.
  HitList hits = flatCircle({{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}}, {30, 0, 0});
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head, kTip, f));
  EXPECT_NEAR(f.radius, 10 - kTip, 1e-12);
  EXPECT_NEAR(length(f.center - Vector3{0, 0, kTip}), 0.0, 1e-12);

  // Six hits are too few.
  HitList six = makeHits(
      {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {-10, 0, 0, 0}});
  EXPECT_FALSE(circleFromHits(six.head, kTip, f));
}

// Checks the way back from plane coordinates. The circle is fitted in the frame of the first three
// hits, and the centre must then return to the coordinates in which the hits were given.
TEST(CircleFromHits, TiltedPlaneGivesCentreInHitCoordinates) {
  // A hole of radius 25 in a tilted face; hits as the controller reports them (floats).
  const CoordSystem face{{40, -20, 15}, poseToSystem(DoublePose{0, 0, 0, 35, 50, -20}).rotation};
  const Vector3 centreLocal{3, 4, 0};
  HitList hits;
  // The first hit is the face origin, the second lies along its X axis and the third along its Y
  // axis. The frame built from them therefore has the same axes as face, which the rotation check
  // at the end relies on.
  for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{30, 0, 0}, Vector3{0, 30, 0}})
    appendPoint(hits, fromSystem(face, p), 2);
  for (int i = 0; i < 8; ++i) {
    const double t = 2 * std::numbers::pi * i / 8;
    appendPoint(hits,
                fromSystem(face, centreLocal + Vector3{25 * std::cos(t), 25 * std::sin(t), 0}), 2);
  }
  appendPoint(hits, fromSystem(face, centreLocal + Vector3{5, 0, 2}), 2);  // inside, above
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head, kTip, f));
  // The compensation hit is 5 from the centre, less than 25, so the tip radius is added: 25.0625.
  // The tolerance is wide because the hits are stored as floats.
  EXPECT_NEAR(f.radius, 25 + kTip, 1e-4);
  // The centre sits one tip radius below the face, along the face normal.
  EXPECT_LT(length(f.center - fromSystem(face, centreLocal + Vector3{0, 0, -kTip})), 1e-4);
  EXPECT_LT(maxElementDifference(f.plane.rotation, face.rotation), 1e-6);
}

// The compensation hit at the centre takes no part in the fit. The outlier draws the circle
// towards itself, so its remaining distance is less than 0.5, but the other four hits keep it
// above 0.1.
TEST(CircleFromHits, DeviationIsTheLargestOutwardDistance) {
  // One hit 0.5 outside the others pulls the fit; the deviation is signed.
  HitList hits = flatCircle(
      {{10.5, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {7.0710678, 7.0710678, 0}}, {0, 0, 0});
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head, kTip, f));
  EXPECT_GT(f.deviation, 0.1);
  EXPECT_LT(f.deviation, 0.5);
}

// The fit starts at the second record, with hits of other steps on both sides, so a change to the
// links at either end of the group would show.
TEST(CircleFromHits, LeavesTheHitListUnchanged) {
  HitList hits = makeHits({{5, 5, 5, 0}});
  const std::vector<Vector3> circle = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}};
  for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}})
    appendPoint(hits, p, 1);
  for (const Vector3& p : circle) appendPoint(hits, p, 1);
  appendPoint(hits, {8, 0, 0}, 1);
  appendPoint(hits, {9, 9, 9}, 2);

  // Addresses and links are recorded with the values, so a fit that replaced or reordered records
  // would be noticed even if the coordinates came out equal.
  struct Snapshot {
    const HitRecord* self;
    const HitRecord* next;
    const HitRecord* prev;
    float x, y, z;
    uint32_t step;
    bool operator==(const Snapshot&) const = default;
  };
  auto snapshot = [&] {
    std::vector<Snapshot> s;
    for (const HitRecord* h = hits.head; h != nullptr; h = h->next)
      s.push_back({h, h->next, h->prev, h->x, h->y, h->z, h->step});
    // The tail is not reached through the next links, so it gets an entry of its own.
    s.push_back({hits.tail, nullptr, nullptr, 0, 0, 0, 0});
    return s;
  };
  const std::vector<Snapshot> before = snapshot();
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head->next, kTip, f));
  EXPECT_TRUE(snapshot() == before);
}

// Each failure must come back as false rather than as a feature with meaningless numbers.
TEST(CircleFromHits, DegenerateInputFails) {
  FeatureRecord f;
  // Circle hits on one line: singular normal equations.
  HitList line = flatCircle({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 5, 0});
  EXPECT_FALSE(circleFromHits(line.head, kTip, f));
  // Plane hits on one line: no plane frame.
  HitList flatPlane = makeHits({{0, 0, 0, 0},
                                {1, 0, 0, 0},
                                {2, 0, 0, 0},
                                {10, 0, 0, 0},
                                {0, 10, 0, 0},
                                {-10, 0, 0, 0},
                                {8, 0, 0, 0}});
  EXPECT_FALSE(circleFromHits(flatPlane.head, kTip, f));
  // Coincident circle hits.
  HitList same = flatCircle({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}, {0, 0, 0});
  EXPECT_FALSE(circleFromHits(same.head, kTip, f));
  // An empty list has a null head, so this is the case of no hits at all.
  EXPECT_FALSE(circleFromHits(nullptr, kTip, f));
}

std::vector<Vector3> spherePoints(const Vector3& centre, double radius, int count) {
  // A spiral over the whole sphere.
  std::vector<Vector3> points;
  for (int i = 0; i < count; ++i) {
    // The half step keeps the points off the poles: with 12 points zc runs from 0.9167 down to
    // -0.9167. They differ in height and turn by a fixed angle, so they do not lie in one plane.
    const double zc = 1.0 - 2.0 * (i + 0.5) / count;
    const double rho = std::sqrt(1 - zc * zc), t = i * 2.399963229728653;
    // The product is taken before the sum, so only the unit direction is scaled, not the centre.
    points.push_back(centre + Vector3{rho * std::cos(t), rho * std::sin(t), zc} * radius);
  }
  return points;
}

// The last hit is 20 from the centre, beyond 12.5, so the tip radius is subtracted: 12.4375.
// Unlike a circle, a sphere has no plane to offset, and its centre stays where the fit puts it.
TEST(SphereFromHits, FiftyHitsUseFortyNineAndTheLastForCompensation) {
  const Vector3 centre{100, -50, 20};
  HitList hits;
  for (const Vector3& p : spherePoints(centre, 12.5, 49)) appendPoint(hits, p, 0);
  appendPoint(hits, centre + Vector3{0, 0, 20}, 0);  // outside: a ball
  FeatureRecord f;
  ASSERT_TRUE(sphereFromHits(hits.head, kTip, f));
  EXPECT_NEAR(f.radius, 12.5 - kTip, 1e-5);
  EXPECT_LT(length(f.center - centre), 1e-5);
  EXPECT_LT(f.deviation, 1e-5);

  // A fifty-first hit is beyond the limit: the fiftieth stays the compensation hit.
  appendPoint(hits, centre, 0);
  // The added hit lies at the centre. If it were taken for compensation it would count as inside
  // and give 12.5625.
  ASSERT_TRUE(sphereFromHits(hits.head, kTip, f));
  EXPECT_NEAR(f.radius, 12.5 - kTip, 1e-5);
}

TEST(SphereFromHits, CompensationAndDeviation) {
  HitList hits;
  std::vector<Vector3> points = spherePoints({0, 0, 0}, 10, 12);
  points[3] = points[3] * 1.01;  // one hit 0.1 out
  for (const Vector3& p : points) appendPoint(hits, p, 4);
  appendPoint(hits, {0, 0, 10}, 4);  // on the surface: counts as inside
  FeatureRecord f;
  ASSERT_TRUE(sphereFromHits(hits.head, kTip, f));
  // The limit is 10.0125. A compensation hit taken as outside would give about 9.94, so this
  // separates the two signs although the outlier shifts the fit a little.
  EXPECT_GT(f.radius, 10 + kTip - 0.05);
  EXPECT_GT(f.deviation, 0.05);
  EXPECT_LT(f.deviation, 0.1);

  // One of the four hits goes to compensation, which leaves three for the four unknowns of a
  // sphere: centre and radius.
  HitList four = makeHits({{10, 0, 0, 0}, {0, 10, 0, 0}, {-10, 0, 0, 0}, {0, 0, 10, 0}});
  EXPECT_FALSE(sphereFromHits(four.head, kTip, f));
  // Five surface hits are enough in number, but all have z = 0, so the height of the centre is
  // undetermined.
  HitList planar = makeHits(
      {{10, 0, 0, 0}, {0, 10, 0, 0}, {-10, 0, 0, 0}, {0, -10, 0, 0}, {7, 7, 0, 0}, {0, 0, 10, 0}});
  EXPECT_FALSE(sphereFromHits(planar.head, kTip, f));
}

// The position in the list is the step number. The tests use kind 0 for the mean of the hits, 1
// for a circle and 2 for a sphere.
DigitizeSetup kindsSetup(std::initializer_list<int> kinds) {
  DigitizeSetup setup;
  int i = 0;
  for (int k : kinds) setup.stepKind[i++] = k;
  setup.stepCount = i;
  return setup;
}

TEST(StepCenters, EachStepByItsKind) {
  HitList hits = makeHits({{1, 2, 3, 0}, {3, 4, 5, 0}});
  {
    HitList circle = flatCircle(kRadius10, {12, 0, 1}, 1);
    for (const HitRecord* h = circle.head; h; h = h->next) appendPoint(hits, {h->x, h->y, h->z}, 1);
  }
  for (const Vector3& p : spherePoints({5, 5, 5}, 3, 10)) appendPoint(hits, p, 2);
  appendPoint(hits, {5, 5, 5}, 2);
  std::array<Vector3, 3> centers;
  ASSERT_TRUE(stepCenters(hits, centers, kindsSetup({0, 1, 2}), kTip));
  // Small whole numbers and their mean are exact in floats, so equality holds: (1 + 3) / 2 = 2,
  // and so on.
  EXPECT_EQ(centers[0], Vector3(2, 3, 4));
  EXPECT_LT(length(centers[1] - Vector3{0, 0, -kTip}), 1e-12);
  // The compensation hit at the sphere's centre changes the radius only, so the tip radius does
  // not appear in this result.
  EXPECT_LT(length(centers[2] - Vector3{5, 5, 5}), 1e-5);
}

TEST(StepCenters, FailsInsteadOfUsingTheOrigin) {
  // A circle step of only six hits: the fit fails, so does the whole reduction
  // (a centre of (0, 0, 0) would silently build a frame through the origin).
  HitList hits = makeHits({{1, 2, 3, 0},
                           {0, 0, 0, 1},
                           {1, 0, 0, 1},
                           {0, 1, 0, 1},
                           {10, 0, 0, 1},
                           {0, 10, 0, 1},
                           {-10, 0, 0, 1},
                           {7, 7, 7, 2}});
  std::array<Vector3, 3> centers;
  centers.fill({9, 9, 9});
  EXPECT_FALSE(stepCenters(hits, centers, kindsSetup({0, 1, 0}), kTip));

  // Point steps 0 and 2.
  HitList points = makeHits({{1, 0, 0, 0}, {2, 0, 0, 2}});
  std::vector<Vector3> three(3), two(2);
  // The step number is the index of the result, so step 2 does not fit into two centres.
  EXPECT_FALSE(stepCenters(points, two, kindsSetup({0, 0, 0}), kTip));    // step 2 out of range
  EXPECT_FALSE(stepCenters(points, three, kindsSetup({0, 0, 0}), kTip));  // runs out of groups
  HitList full = makeHits({{1, 0, 0, 0}, {2, 0, 0, 1}, {3, 0, 0, 2}});
  EXPECT_TRUE(stepCenters(full, three, kindsSetup({0, 0, 0}), kTip));
  EXPECT_FALSE(stepCenters(full, three, kindsSetup({0, 7, 0}), kTip));  // unknown kind
  std::vector<Vector3> one(1);
  // The reduction stops when the requested centres are filled, so the later group of step 2 does
  // no harm here.
  EXPECT_TRUE(stepCenters(points, one, kindsSetup({0, 0, 0}), kTip));  // one group is enough
  EXPECT_EQ(one[0], Vector3(1, 0, 0));
}

// Steps 0, 1 and 2 give the origin, a point on the X axis and a point on the Y side. The two hits
// of step 0 lie 0.5 on either side of m0, so only their mean gives the right origin.
TEST(SystemFromHitGroups, MeansPerStepOptionallyBackInMachineCoordinates) {
  CurrentAlignment alignment;
  setAlignmentPose(alignment, {10, -5, 2, 30, 20, 10});
  const Vector3 m0{1, 1, 0}, m1{5, 1, 0}, m2{1, 7, 0};  // machine points
  auto aligned = [&](const Vector3& p) { return toSystem(alignment.system, p); };
  HitList hits;
  appendPoint(hits, aligned(m0 + Vector3{0.5, 0, 0}), 0);
  appendPoint(hits, aligned(m0 - Vector3{0.5, 0, 0}), 0);
  appendPoint(hits, aligned(m1), 1);
  appendPoint(hits, {1000, 1000, 1000}, 5);  // other steps are ignored
  appendPoint(hits, aligned(m2), 2);

  CoordSystem cs;
  ASSERT_TRUE(systemFromHitGroups(hits, cs, true, alignment));
  const CoordSystem expected = systemFromThreePoints(m0, m1, m2);
  EXPECT_LT(maxElementDifference(cs.rotation, expected.rotation), 1e-6);
  EXPECT_LT(length(cs.translation - expected.translation), 1e-5);

  // Without conversion the frame is built on the reported points themselves.
  ASSERT_TRUE(systemFromHitGroups(hits, cs, false, alignment));
  // A rigid alignment keeps distances and angles. m1 is 4 from m0 and m2 is 6 from it at a right
  // angle, whichever coordinates the frame was built in.
  EXPECT_LT(length(toSystem(cs, aligned(m1)) - Vector3{4, 0, 0}), 1e-5);
  EXPECT_LT(length(toSystem(cs, aligned(m2)) - Vector3{0, 6, 0}), 1e-5);
  // The alignment is rotated, so the unconverted frame must differ clearly from the machine frame;
  // otherwise the flag would have no effect.
  EXPECT_GT(maxElementDifference(cs.rotation, expected.rotation), 0.1);

  // Step 1 has no hit, so one of the three points is absent.
  HitList missing = makeHits({{0, 0, 0, 0}, {1, 0, 0, 2}});
  EXPECT_FALSE(systemFromHitGroups(missing, cs, false, alignment));
  HitList collinear = makeHits({{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}});
  EXPECT_FALSE(systemFromHitGroups(collinear, cs, false, alignment));
}

// The hits are given in alignment coordinates and must be taken back to the machine first. The
// results are in frame coordinates: with the origin at z = -1, machine point (1, 2, 3) is (1, 2,
// 4) in the frame, and projection makes it (1, 2, 0).
TEST(PointsInSystemPlane, MachinePointsProjectedOntoTheSystemPlane) {
  CurrentAlignment alignment;
  setAlignmentPose(alignment, {0, 0, 5, 90, 0, 0});
  const CoordSystem frame{{0, 0, -1}, Matrix3::identity()};
  HitList hits;
  appendPoint(hits, toSystem(alignment.system, {1, 2, 3}), 0);
  appendPoint(hits, toSystem(alignment.system, {4, 5, 6}), 1);
  Vector3 p0, p1;
  ASSERT_TRUE(pointsInSystemPlane(frame, hits, alignment, p0, p1));
  EXPECT_LT(length(p0 - Vector3{1, 2, 0}), 1e-5);
  EXPECT_LT(length(p1 - Vector3{4, 5, 0}), 1e-5);
  HitList one = makeHits({{0, 0, 0, 0}});
  // Two points are needed; a single hit must fail rather than leave p1 unset.
  EXPECT_FALSE(pointsInSystemPlane(frame, one, alignment, p0, p1));
}

}  // namespace
