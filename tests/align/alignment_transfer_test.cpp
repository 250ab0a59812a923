#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "align/alignment_transfer.h"
#include "geometry/coord_system.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

double systemDifference(const CoordSystem& a, const CoordSystem& b) {
  return std::fmax(maxElementDifference(a.rotation, b.rotation),
                   length(a.translation - b.translation));
}

// Where positions given in part coordinates sit in machine coordinates when
// the part lies at `part` (machine -> part).
void placeOnMachine(const CoordSystem& part, const Vector3 a[3], Vector3 b[3]) {
  for (int i = 0; i < 3; ++i) b[i] = fromSystem(part, a[i]);
}

struct Recording {
  std::vector<double> asked;
  bool answer = true;
  AlignmentErrorQuestion question() {
    return [this](double e) {
      asked.push_back(e);
      return answer;
    };
  }
};

TEST(TriangleFrame, FailsOnDegenerateAndNearlyCollinearPositions) {
  struct Case {
    const char* name;
    Vector3 p0, p1, p2;
    bool spans;
  };
  // Datums typed as floats that lie on one line: rounding leaves a tiny cross
  // product that an exact test would take for a triangle.
  const auto f = [](double v) { return double(float(v)); };
  const Case cases[] = {
      {"typed collinear",
       {f(0.1), f(0.2), f(0.3)},
       {f(0.2), f(0.4), f(0.6)},
       {f(0.3), f(0.6), f(0.9)},
       false},
      {"coincident first two", {1, 2, 3}, {1, 2, 3}, {4, 5, 6}, false},
      {"coincident last two", {1, 2, 3}, {4, 5, 6}, {4, 5, 6}, false},
      {"exactly collinear", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, false},
      {"sine 1e-7", {0, 0, 0}, {1, 0, 0}, {1, 1e-7, 0}, false},
      {"thin but real (sine 1e-4)", {0, 0, 0}, {100, 0, 0}, {50, 0.01, 0}, true},
      {"right angle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(triangleFrame(c.p0, c.p1, c.p2).has_value(), c.spans) << c.name;
    const Vector3 a[3] = {c.p0, c.p1, c.p2};
    const Vector3 b[3] = {c.p0, c.p1, c.p2};
    const TriangleFrame good{Matrix3::identity(), {}};
    Recording r;
    EXPECT_EQ(threePointTransfer(a, b, good, 1.0, r.question()).has_value(), c.spans) << c.name;
    EXPECT_EQ(bestFitTransfer(a, b, good, 1.0, r.question()).system.has_value(), c.spans) << c.name;
  }
}

TEST(TriangleFrame, ThroughTheAlignmentGivesTheFrameInAlignedCoordinates) {
  CurrentAlignment alignment;
  setAlignmentPose(alignment, {10, -5, 2, 30, 40, 50});
  const Vector3 p[3] = {{1, 2, 3}, {4, 2, 3}, {1, 7, 3}};
  const auto plain = triangleFrame(p[0], p[1], p[2]);
  const auto through = triangleFrame(p[0], p[1], p[2], &alignment);
  ASSERT_TRUE(plain && through);
  EXPECT_LT(maxElementDifference(plain->axes, Matrix3::identity()), 1e-15);
  EXPECT_LT(length(through->origin - toSystem(alignment.system, p[0])), 1e-12);
  EXPECT_LT(maxElementDifference(through->axes, alignment.system.rotation), 1e-12);
}

// Reference positions in part coordinates, measured on a part placed at a
// known pose: both transfers must give that pose back.
TEST(Transfers, RecoverTheKnownPoseOfThePart) {
  const DoublePose poses[] = {
      {0, 0, 0, 0, 0, 0},              // datum absolute on the nominal positions: identity
      {0, 0, 0, 0, 0, 37},             // a pure turn about Z
      {12.5, -3.25, 40, 0, 0, -120},   // turn and shift in the XY plane
      {-250, 310, -75, 33, 71, -154},  // general
      {5, 6, 7, 170, 179.5, 10},       // part nearly upside down
  };
  const Vector3 a[3] = {{0, 0, 0}, {10, 0, 0}, {3, 8, 0.5}};
  for (const DoublePose& pose : poses) {
    const CoordSystem part = poseToSystem(pose);
    Vector3 b[3];
    placeOnMachine(part, a, b);
    const auto frameA = triangleFrame(a[0], a[1], a[2]);
    ASSERT_TRUE(frameA);
    Recording r;
    const auto three = threePointTransfer(a, b, *frameA, 1.0, r.question());
    ASSERT_TRUE(three);
    EXPECT_LT(systemDifference(*three, part), 1e-9) << pose.a << " " << pose.b << " " << pose.c;
    const BestFitOutcome best = bestFitTransfer(a, b, *frameA, 1.0, r.question());
    ASSERT_TRUE(best.system);
    EXPECT_GE(best.twoSigma, 0.0);
    EXPECT_LT(best.twoSigma, 1e-9);
    EXPECT_LT(systemDifference(*best.system, part), 1e-9);
    EXPECT_TRUE(r.asked.empty());
  }
}

TEST(Transfers, IdenticalRandomTrianglesGiveTheIdentity) {
  std::mt19937_64 rng(15);
  for (int i = 0; i < 200; ++i) {
    Vector3 a[3] = {randomVector(rng, 500), randomVector(rng, 500), randomVector(rng, 500)};
    const auto frameA = triangleFrame(a[0], a[1], a[2]);
    if (!frameA) continue;
    Recording r;
    const auto three = threePointTransfer(a, a, *frameA, 25.4, r.question());
    ASSERT_TRUE(three);
    EXPECT_LT(systemDifference(*three, CoordSystem{}), 1e-9);
    const BestFitOutcome best = bestFitTransfer(a, a, *frameA, 25.4, r.question());
    ASSERT_TRUE(best.system);
    EXPECT_LT(systemDifference(*best.system, CoordSystem{}), 1e-9);
  }
}

TEST(Transfers, SideDifferencesAboveATenthOfAnInchAreAsked) {
  struct Case {
    double unitFactor;
    double longer;  // in inches
    bool asked;
  };
  const Case cases[] = {
      {1.0, 0.09, false}, {1.0, 0.11, true}, {25.4, 0.09, false}, {25.4, 0.11, true}};
  for (const Case& c : cases) {
    const double u = c.unitFactor;
    const Vector3 a[3] = {{0, 0, 0}, {4 * u, 0, 0}, {0, 3 * u, 0}};
    // The measured triangle is longer on its first side.
    const Vector3 b[3] = {{0, 0, 0}, {(4 + c.longer) * u, 0, 0}, {0, 3 * u, 0}};
    const auto frameA = triangleFrame(a[0], a[1], a[2]);
    for (bool answer : {false, true}) {
      Recording r;
      r.answer = answer;
      const auto result = threePointTransfer(a, b, *frameA, u, r.question());
      ASSERT_EQ(r.asked.size(), c.asked ? 1u : 0u) << u << " " << c.longer;
      if (c.asked) {
        // Shown in inches whatever the unit.
        EXPECT_NEAR(r.asked[0], c.longer, 1e-9);
        EXPECT_EQ(result.has_value(), answer);
      } else {
        EXPECT_TRUE(result);
      }
    }
  }
  EXPECT_EQ(errorQuestionText("System error of", 0.11, "Ignore and continue?"),
            "System error of: 0.110\"(2.794mm).\r\n\nIgnore and continue?");
}

TEST(Transfers, BestFitSpreadsAnErrorAndAsksAboutALargeOne) {
  const Vector3 a[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  const auto frameA = triangleFrame(a[0], a[1], a[2]);
  struct Case {
    double displacement;
    bool asked;
  };
  for (const Case c : {Case{0.02, false}, Case{0.6, true}}) {
    // The second measured position lies off by d along y.
    const Vector3 b[3] = {{0, 0, 0}, {10, c.displacement, 0}, {0, 10, 0}};
    Recording refuse;
    refuse.answer = false;
    const BestFitOutcome best = bestFitTransfer(a, b, *frameA, 1.0, refuse.question());
    EXPECT_GT(best.twoSigma, 0.0);
    EXPECT_EQ(refuse.asked.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(best.system.has_value(), !c.asked);
    Recording accept;
    const BestFitOutcome taken = bestFitTransfer(a, b, *frameA, 1.0, accept.question());
    ASSERT_TRUE(taken.system);
    // The residuals are spread over all three positions, unlike the
    // three-point transfer that puts the first exactly on its reference.
    const auto three = threePointTransfer(a, b, *frameA, 1.0, accept.question());
    ASSERT_TRUE(three);
    EXPECT_LT(length(toSystem(*three, b[0]) - a[0]), 1e-12);
    EXPECT_GT(length(toSystem(*taken.system, b[0]) - a[0]), 1e-4);
    double worstThree = 0, worstBest = 0;
    for (int i = 0; i < 3; ++i) {
      worstThree = std::fmax(worstThree, length(toSystem(*three, b[i]) - a[i]));
      worstBest = std::fmax(worstBest, length(toSystem(*taken.system, b[i]) - a[i]));
    }
    EXPECT_LT(worstBest, worstThree);
  }
}

// The arm's base moves between the two sets; the transfer must keep
// reporting the part coordinates the alignment before the move gave.
TEST(Transfers, LeapFrogKeepsThePartCoordinatesAcrossABaseMove) {
  CurrentAlignment before;
  setAlignmentPose(before, {20, -10, 5, 15, 25, -40});
  const CoordSystem baseMove = poseToSystem(DoublePose{300, -120, 15, 0, 0, 75});
  const Vector3 oldMachine[3] = {{100, 50, 0}, {140, 60, 5}, {110, 95, -3}};
  Vector3 newMachine[3];
  for (int i = 0; i < 3; ++i) newMachine[i] = toSystem(baseMove, oldMachine[i]);
  const auto frameA = triangleFrame(oldMachine[0], oldMachine[1], oldMachine[2], &before);
  ASSERT_TRUE(frameA);
  Recording r;
  const auto result = threePointTransfer(oldMachine, newMachine, *frameA, 1.0, r.question());
  ASSERT_TRUE(result);
  for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{123, -45, 67}, oldMachine[2]}) {
    const Vector3 expected = toSystem(before.system, p);
    EXPECT_LT(length(toSystem(*result, toSystem(baseMove, p)) - expected), 1e-9);
  }
  // Arm not moved: the alignment from before comes back.
  const auto same = threePointTransfer(oldMachine, oldMachine, *frameA, 1.0, r.question());
  ASSERT_TRUE(same);
  EXPECT_LT(systemDifference(*same, before.system), 1e-9);
}

}  // namespace
