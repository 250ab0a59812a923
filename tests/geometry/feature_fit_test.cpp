#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "align/current_alignment.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_list.h"
#include "geometry/feature_fit.h"
#include "geometry/linear_solve.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

constexpr double kTip = 0.0625;  // tipRadius(0.125 inch, inches)

// Three plane hits spanning the XY plane, so plane coordinates equal hit
// coordinates, then the given circle hits and compensation hit.
HitList flatCircle(std::initializer_list<Vector3> circle, const Vector3& compensation,
                   uint32_t step = 0) {
  HitList list;
  appendPoint(list, {0, 0, 0}, step);
  appendPoint(list, {1, 0, 0}, step);
  appendPoint(list, {0, 1, 0}, step);
  for (const Vector3& p : circle) appendPoint(list, p, step);
  appendPoint(list, compensation, step);
  return list;
}

const std::initializer_list<Vector3> kRadius10 = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};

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

INSTANTIATE_TEST_SUITE_P(
    Cases, CircleCompensation,
    testing::Values(CompensationCase{"outsideIsBoss", {12, 0, 1}, 10 - kTip, -kTip},
                    CompensationCase{"insideIsHole", {8, 0, -1}, 10 + kTip, kTip},
                    CompensationCase{"onTheCircleCountsAsInside", {10, 0, 1}, 10 + kTip, -kTip},
                    CompensationCase{"localZZeroIsBelow", {0, 12, 0}, 10 - kTip, kTip}),
    [](const auto& info) { return std::string(info.param.name); });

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

TEST(CircleFromHits, TiltedPlaneGivesCentreInHitCoordinates) {
  // A hole of radius 25 in a tilted face; hits as the controller reports them (floats).
  const CoordSystem face{{40, -20, 15}, poseToSystem(DoublePose{0, 0, 0, 35, 50, -20}).rotation};
  const Vector3 centreLocal{3, 4, 0};
  HitList hits;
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
  EXPECT_NEAR(f.radius, 25 + kTip, 1e-4);
  // The centre sits one tip radius below the face, along the face normal.
  EXPECT_LT(length(f.center - fromSystem(face, centreLocal + Vector3{0, 0, -kTip})), 1e-4);
  EXPECT_LT(maxElementDifference(f.plane.rotation, face.rotation), 1e-6);
}

TEST(CircleFromHits, DeviationIsTheLargestOutwardDistance) {
  // One hit 0.5 outside the others pulls the fit; the deviation is signed.
  HitList hits = flatCircle(
      {{10.5, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {7.0710678, 7.0710678, 0}}, {0, 0, 0});
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head, kTip, f));
  EXPECT_GT(f.deviation, 0.1);
  EXPECT_LT(f.deviation, 0.5);
}

TEST(CircleFromHits, LeavesTheHitListUnchanged) {
  HitList hits = makeHits({{5, 5, 5, 0}});
  const std::vector<Vector3> circle = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}};
  for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}})
    appendPoint(hits, p, 1);
  for (const Vector3& p : circle) appendPoint(hits, p, 1);
  appendPoint(hits, {8, 0, 0}, 1);
  appendPoint(hits, {9, 9, 9}, 2);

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
    s.push_back({hits.tail, nullptr, nullptr, 0, 0, 0, 0});
    return s;
  };
  const std::vector<Snapshot> before = snapshot();
  FeatureRecord f;
  ASSERT_TRUE(circleFromHits(hits.head->next, kTip, f));
  EXPECT_TRUE(snapshot() == before);
}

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
  EXPECT_FALSE(circleFromHits(nullptr, kTip, f));
}

std::vector<Vector3> spherePoints(const Vector3& centre, double radius, int count) {
  // A spiral over the whole sphere.
  std::vector<Vector3> points;
  for (int i = 0; i < count; ++i) {
    const double zc = 1.0 - 2.0 * (i + 0.5) / count;
    const double rho = std::sqrt(1 - zc * zc), t = i * 2.399963229728653;
    points.push_back(centre + Vector3{rho * std::cos(t), rho * std::sin(t), zc} * radius);
  }
  return points;
}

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
  EXPECT_GT(f.radius, 10 + kTip - 0.05);
  EXPECT_GT(f.deviation, 0.05);
  EXPECT_LT(f.deviation, 0.1);

  HitList four = makeHits({{10, 0, 0, 0}, {0, 10, 0, 0}, {-10, 0, 0, 0}, {0, 0, 10, 0}});
  EXPECT_FALSE(sphereFromHits(four.head, kTip, f));
  HitList planar = makeHits(
      {{10, 0, 0, 0}, {0, 10, 0, 0}, {-10, 0, 0, 0}, {0, -10, 0, 0}, {7, 7, 0, 0}, {0, 0, 10, 0}});
  EXPECT_FALSE(sphereFromHits(planar.head, kTip, f));
}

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
  EXPECT_EQ(centers[0], Vector3(2, 3, 4));
  EXPECT_LT(length(centers[1] - Vector3{0, 0, -kTip}), 1e-12);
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
  EXPECT_FALSE(stepCenters(points, two, kindsSetup({0, 0, 0}), kTip));    // step 2 out of range
  EXPECT_FALSE(stepCenters(points, three, kindsSetup({0, 0, 0}), kTip));  // runs out of groups
  HitList full = makeHits({{1, 0, 0, 0}, {2, 0, 0, 1}, {3, 0, 0, 2}});
  EXPECT_TRUE(stepCenters(full, three, kindsSetup({0, 0, 0}), kTip));
  EXPECT_FALSE(stepCenters(full, three, kindsSetup({0, 7, 0}), kTip));  // unknown kind
  std::vector<Vector3> one(1);
  EXPECT_TRUE(stepCenters(points, one, kindsSetup({0, 0, 0}), kTip));  // one group is enough
  EXPECT_EQ(one[0], Vector3(1, 0, 0));
}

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
  EXPECT_LT(length(toSystem(cs, aligned(m1)) - Vector3{4, 0, 0}), 1e-5);
  EXPECT_LT(length(toSystem(cs, aligned(m2)) - Vector3{0, 6, 0}), 1e-5);
  EXPECT_GT(maxElementDifference(cs.rotation, expected.rotation), 0.1);

  HitList missing = makeHits({{0, 0, 0, 0}, {1, 0, 0, 2}});
  EXPECT_FALSE(systemFromHitGroups(missing, cs, false, alignment));
  HitList collinear = makeHits({{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}});
  EXPECT_FALSE(systemFromHitGroups(collinear, cs, false, alignment));
}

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
  EXPECT_FALSE(pointsInSystemPlane(frame, one, alignment, p0, p1));
}

struct ThresholdCase {
  double pivot;
  bool linear;  // solveLinear, threshold 1e-25
  bool rows;    // solveLinearRows, threshold 1e-24
};

TEST(LinearSolve, SolvesAndReportsSingularSystemsLeavingXUntouched) {
  const double a[9] = {2, 1, 1, 1, 3, 2, 1, 0, 0};
  const double b[3] = {4, 5, 6};
  double x[3];
  ASSERT_TRUE(solveLinear(a, b, x, 3));
  EXPECT_NEAR(x[0], 6, 1e-12);
  EXPECT_NEAR(x[1], 15, 1e-12);
  EXPECT_NEAR(x[2], -23, 1e-12);
  const double* rows[3] = {a, a + 3, a + 6};
  double y[3];
  ASSERT_TRUE(solveLinearRows(rows, b, y, 3));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(x[i], y[i]);

  const double singular[9] = {1, 2, 3, 2, 4, 6, 1, 1, 1};
  double untouched[3] = {7, 8, 9};
  EXPECT_FALSE(solveLinear(singular, b, untouched, 3));
  EXPECT_EQ(untouched[2], 9);

  for (const ThresholdCase& c :
       {ThresholdCase{1e-26, false, false}, ThresholdCase{5e-25, true, false},
        ThresholdCase{2e-24, true, true}}) {
    const double m[4] = {c.pivot, 0, 0, c.pivot};
    const double* mr[2] = {m, m + 2};
    const double rhs[2] = {c.pivot, c.pivot};
    double out[2] = {0, 0};
    EXPECT_EQ(solveLinear(m, rhs, out, 2), c.linear) << c.pivot;
    EXPECT_EQ(solveLinearRows(mr, rhs, out, 2), c.rows) << c.pivot;
    if (c.rows) {
      EXPECT_EQ(out[0], 1.0);
    }
  }
}

// Exactly sampled circles and spheres of any size, orientation and arc.
TEST(AlgebraicFits, RecoverExactlySampledCirclesAndSpheres) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> logRadius(std::log(0.1), std::log(1000.0));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worstCircle = 0, worstSphere = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const double r = std::exp(logRadius(rng));
    const double arc = (60.0 + 300.0 * unit(rng)) * std::numbers::pi / 180;  // 60..360 degrees
    const double start = 2 * std::numbers::pi * unit(rng);
    const int m = 3 + static_cast<int>(unit(rng) * 20);
    const Vector3 centre = randomVector(rng, 3 * r);
    const CoordSystem frame{centre, randomRotation(rng)};

    std::vector<Vector3> circle;
    for (int i = 0; i < m; ++i) {
      const double t = start + arc * i / (m - 1);
      circle.push_back({centre.x + r * std::cos(t), centre.y + r * std::sin(t), 0.0});
    }
    CircleFit cf;
    ASSERT_TRUE(fitCircleAlgebraic(circle, cf));
    worstCircle = std::fmax(
        worstCircle,
        std::fmax(std::hypot(cf.cx - centre.x, cf.cy - centre.y), std::fabs(cf.radius - r)) / r);

    // Sphere: a cap of the given aperture about a random pole.
    std::vector<Vector3> sphere;
    const int n = 4 + static_cast<int>(unit(rng) * 46);
    for (int i = 0; i < n; ++i) {
      const double polar = (arc / 2) * std::sqrt(unit(rng));
      const double az = 2 * std::numbers::pi * unit(rng);
      const Vector3 local{std::sin(polar) * std::cos(az), std::sin(polar) * std::sin(az),
                          std::cos(polar)};
      sphere.push_back(centre + frame.rotation * local * r);
    }
    SphereFit sf;
    ASSERT_TRUE(fitSphereAlgebraic(sphere, sf));
    worstSphere =
        std::fmax(worstSphere, std::fmax(length(sf.center - centre), std::fabs(sf.radius - r)) / r);
  }
  std::printf("worst relative error: circle %.3g, sphere %.3g\n", worstCircle, worstSphere);
  EXPECT_LT(worstCircle, 1e-9);
  EXPECT_LT(worstSphere, 1e-9);
}

}  // namespace
