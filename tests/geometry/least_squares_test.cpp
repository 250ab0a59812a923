/*
 * Runs the iterative least-squares solver through a rigid fit of three point pairs and through two
 * tiny models whose answers can be worked out by hand. Each test builds a model with a start value
 * and calls solve with an optional cancel flag, a tolerance and a time limit in milliseconds. It
 * then reads the passes, parameters or result left in the model. A non-negative return is two
 * sigma of the residuals and -1 means the equations could not be solved, which is why several
 * tests check the sign before the size.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "geometry/coord_system.h"
#include "geometry/least_squares.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// A right triangle with legs of 100 and 80. The points must not lie on one line, or the fit
// becomes singular.
const Vector3 kA0{0, 0, 0}, kA1{100, 0, 0}, kA2{0, 80, 0};

// Length of the residual vector of point i; the three columns of a row are its x, y and z parts.
double pointError(const RigidFitModel& model, int i) {
  return std::sqrt(model.residual(i, 0) * model.residual(i, 0) +
                   model.residual(i, 1) * model.residual(i, 1) +
                   model.residual(i, 2) * model.residual(i, 2));
}

struct StartCase {
  const char* name;
  DoublePose truth;  // maps measured points onto the reference points
};

class RigidFitExactImage : public testing::TestWithParam<StartCase> {};

// Measured points that are an exact image of the reference points, with the
// start system already exact: residuals 0, a zero first step, one pass.
TEST_P(RigidFitExactImage, StopsAfterOnePassWithZeroSpread) {
  const CoordSystem truth = poseToSystem(GetParam().truth);
  const Vector3 b0 = fromSystem(truth, kA0), b1 = fromSystem(truth, kA1),
                b2 = fromSystem(truth, kA2);
  RigidFitModel model(kA0, kA1, kA2, b0, b1, b2, truth);
  const double twoSigma = model.solve(nullptr, 1e-5, 10000);
  // Needed beside the upper limit, because the failure value -1 would also pass as less than
  // 1e-12.
  EXPECT_GE(twoSigma, 0.0);
  EXPECT_LT(twoSigma, 1e-12);
  EXPECT_EQ(model.passes(), 1);
  EXPECT_LT(maxElementDifference(model.result().rotation, truth.rotation), 1e-12);
}

// With b at 0 or 180 the angles a and c turn about the same line, so three of the four cases cover
// poses where a and c cannot be told apart. The names become part of the test names and must
// therefore be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, RigidFitExactImage,
                         testing::Values(StartCase{"identity", {}},
                                         StartCase{"turnAboutZOnly", {10, -4, 2, 30, 0, 15}},
                                         StartCase{"general", {-7, 3, 250, 120, 65, -40}},
                                         StartCase{"upsideDown", {1, 2, 3, 0, 180, 25}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RigidFit, IdentityStartOnIdenticalPointsGivesZero) {
  RigidFitModel model(kA0, kA1, kA2, kA0, kA1, kA2, CoordSystem{});
  // Exact comparison works here: identical points under the identity give residuals of exactly
  // zero, so nothing is rounded.
  EXPECT_EQ(model.solve(nullptr, 1e-5, 10000), 0.0);
  EXPECT_EQ(model.passes(), 1);
  EXPECT_EQ(model.result(), CoordSystem{});
}

TEST(RigidFit, RecoversAKnownTransformFromExactPoints) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> angle(-180, 180), small(-5, 5);
  for (int trial = 0; trial < 300; ++trial) {
    // Translations reach 200 either way, and b is halved to stay within -90 to 90.
    const DoublePose pose{small(rng) * 40, small(rng) * 40, small(rng) * 40,
                          angle(rng),      angle(rng) / 2,  angle(rng)};
    const CoordSystem truth = poseToSystem(pose);
    const Vector3 a0 = randomVector(rng, 300), a1 = randomVector(rng, 300),
                  a2 = randomVector(rng, 300);
    // Start a few degrees and millimetres off, as a three-point transfer would be.
    const CoordSystem start =
        poseToSystem(DoublePose{pose.x + small(rng), pose.y + small(rng), pose.z + small(rng),
                                pose.a + small(rng), pose.b + small(rng), pose.c + small(rng)});
    RigidFitModel model(a0, a1, a2, fromSystem(truth, a0), fromSystem(truth, a1),
                        fromSystem(truth, a2), start);
    const double twoSigma = model.solve(nullptr, 1e-10, 10000);
    ASSERT_GE(twoSigma, 0.0) << trial;
    ASSERT_LT(twoSigma, 1e-8) << trial;
    ASSERT_LT(maxElementDifference(model.result().rotation, truth.rotation), 1e-10) << trial;
    ASSERT_LT(length(model.result().translation - truth.translation), 1e-8) << trial;
  }
}

TEST(RigidFit, NoisyPointsNearParallelZAxesConverge) {
  std::mt19937_64 rng(23);
  std::normal_distribution<double> noise(0.0, 0.001);
  // In degrees, so b is nearly 0 and the turns a and c act about almost the same axis, which is
  // the hard case for solving angles.
  std::uniform_real_distribution<double> tinyB(-0.01, 0.01);
  for (int trial = 0; trial < 100; ++trial) {
    const CoordSystem truth = poseToSystem(DoublePose{12, -7, 3, 40, tinyB(rng), -25});
    auto measured = [&](const Vector3& a) {
      return fromSystem(truth, a) + Vector3{noise(rng), noise(rng), noise(rng)};
    };
    const Vector3 b0 = measured(kA0), b1 = measured(kA1), b2 = measured(kA2);
    // Start from the frame of the measured points, as the three-point transfer does.
    const CoordSystem frameA = systemFromThreePoints(kA0, kA1, kA2);
    const CoordSystem frameB = systemFromThreePoints(b0, b1, b2);
    CoordSystem start;
    // The transpose is the inverse of a rotation, so this is the step between the two frames. If
    // the frames were equal, it would give the identity and a zero translation.
    start.rotation = transpose(frameA.rotation) * frameB.rotation;
    start.translation = transpose(frameA.rotation) * (frameB.translation - frameA.translation);
    RigidFitModel model(kA0, kA1, kA2, b0, b1, b2, start);
    const double twoSigma = model.solve(nullptr, 1e-5, 10000);
    ASSERT_GE(twoSigma, 0.0) << trial;
    ASSERT_LT(twoSigma, 0.01) << trial;
    // The pass limit catches a fit that wanders between a and c yet ends with small residuals.
    ASSERT_LT(model.passes(), 10) << trial;
    ASSERT_LT(maxElementDifference(model.result().rotation, truth.rotation), 1e-4) << trial;
    for (int i = 0; i < 3; ++i) ASSERT_LT(pointError(model, i), 0.005) << trial;
  }
}

TEST(RigidFit, OneDisplacedPointSpreadsTheError) {
  const double d = 0.3;
  // Point 0 moves 0.3 towards point 1, so that side is 99.7 instead of 100 and no rigid move can
  // fit all three points.
  const Vector3 b0 = kA0 + Vector3{d, 0, 0};
  RigidFitModel model(kA0, kA1, kA2, b0, kA1, kA2, CoordSystem{});
  const double twoSigma = model.solve(nullptr, 1e-5, 10000);
  EXPECT_GT(twoSigma, 0.01);
  // The three-point transfer would put all of d on one point; the fit shares it.
  double largest = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(pointError(model, i), 0.01) << i;
    largest = std::fmax(largest, pointError(model, i));
  }
  // With d = 0.3 no point may keep more than 0.24 of the error.
  EXPECT_LT(largest, 0.8 * d);
  EXPECT_NE(model.result(), CoordSystem{});
}

// The points do not fit exactly, so some spread remains. The lower time bound shows that the limit
// ended the run, and the positive return shows that running out of time is not reported as a
// failure.
TEST(RigidFit, ToleranceZeroStopsByTheTimeLimit) {
  RigidFitModel model(kA0, kA1, kA2, kA0 + Vector3{0.1, 0, 0}, kA1, kA2, CoordSystem{});
  const auto begin = std::chrono::steady_clock::now();
  const double twoSigma = model.solve(nullptr, 0.0, 60);
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(elapsed, std::chrono::milliseconds(60));
  EXPECT_LT(elapsed, std::chrono::milliseconds(5000));
  EXPECT_GT(model.passes(), 10);
  EXPECT_GT(twoSigma, 0.0);
}

TEST(RigidFit, CancelStopsAfterThePass) {
  // Set before the call, yet solve still completes one pass and returns a usable spread. The zero
  // tolerance and the long limit leave the flag as the reason to stop.
  std::atomic<bool> cancel{true};
  RigidFitModel model(kA0, kA1, kA2, kA0 + Vector3{0.1, 0, 0}, kA1, kA2, CoordSystem{});
  EXPECT_GE(model.solve(&cancel, 0.0, 10000), 0.0);
  EXPECT_EQ(model.passes(), 1);
}

// y = p0 * t; parameter 1 feeds no residual.
class LineModel : public LeastSquaresModel {
 public:
  // Two parameters, one row and four columns of residuals. Bit k of the mask frees parameter k: 3
  // frees both, 1 only the slope, 0 none.
  explicit LineModel(int32_t mask) : LeastSquaresModel(2, 1, 4, mask) { parameters = {1.0, 5.0}; }
  double residual(int32_t, int32_t column) const override {
    const double t = column + 1.0, y = 2.5 * t;
    return parameters[0] * t - y;
  }
};

TEST(LeastSquares, SingularSystemsReturnFailure) {
  // Changing parameter 1 changes no residual, so its row and column in the normal equations are
  // zero and the system is singular.
  LineModel unused(3);
  EXPECT_EQ(unused.solve(nullptr, 1e-9, 1000), -1.0);

  LineModel fixed(1);  // the idle parameter held fixed: solvable
  EXPECT_GE(fixed.solve(nullptr, 1e-9, 1000), 0.0);
  EXPECT_NEAR(fixed.parameters[0], 2.5, 1e-9);
  EXPECT_EQ(fixed.parameters[1], 5.0);

  // With no free parameter there is nothing to solve, which is reported as a failure too.
  LineModel none(0);
  EXPECT_EQ(none.solve(nullptr, 1e-9, 1000), -1.0);

  // Collinear points leave the turn about their line free.
  RigidFitModel collinear({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                          CoordSystem{});
  EXPECT_EQ(collinear.solve(nullptr, 1e-5, 1000), -1.0);
}

// residual(0, j) = p^2 - target[j]: curved, so the derivative step shows in
// each update. One residual has no spread, so the step is the floor 0.005; two
// residuals 5 and 3 give half their spread, 1; a second pass steps by the size
// of the first update.
class SquareModel : public LeastSquaresModel {
 public:
  // The base class is initialised before targets_, so targets.size() is read before the vector is
  // moved away. The size must come from the argument, not from the member.
  SquareModel(std::vector<double> targets, double start)
      : LeastSquaresModel(1, 1, static_cast<int32_t>(targets.size()), 1),
        targets_(std::move(targets)) {
    parameters[0] = start;
  }
  double residual(int32_t, int32_t column) const override {
    return parameters[0] * parameters[0] - targets_[column];
  }

 private:
  std::vector<double> targets_;
};

// The expected values follow from the forward difference of p^2, whose slope is 2p + h, so a wrong
// step h shows up in the parameter.
TEST(LeastSquares, DerivativeStepSpreadAndReturnedTwoSigma) {
  struct Case {
    const char* name;
    std::vector<double> targets;
    double tolerance;
    int passes;
    double parameter;
    double twoSigma;
  };
  // From p = 3 the residual is 9 - 4 = 5 and the slope 6.005, so the update is about 0.8326 and p
  // becomes about 2.1674.
  const double firstUpdate = 5.0 / (6.0 + 0.005);  // slope ((3 + h)^2 - 9) / h with h = 0.005
  const double afterFirst = 3.0 - firstUpdate;
  // Here h is the size of the first update: slope about 5.1674, residual about 0.6975, update
  // about 0.1350.
  const double secondUpdate = (afterFirst * afterFirst - 4.0) / (2.0 * afterFirst + firstUpdate);
  // A tolerance of 1e9 accepts the first update. With 0.5 the first update of 0.83 is too large
  // and the second of 0.135 ends the run. For targets 4 and 6 the step 1 gives slope 7, so the
  // update is 7 * (5 + 3) / (2 * 49) = 8/14. The residuals lie 1 either side of their mean, hence
  // sigma is the square root of 2. A single residual has no spread, so two sigma is 0 even though
  // the residual is not.
  const Case cases[] = {
      {"floor", {4}, 1e9, 1, afterFirst, 0.0},
      {"halfSpread", {4, 6}, 1e9, 1, 3.0 - 8.0 / 14.0, 2.0 * std::sqrt(2.0)},
      {"previousStep", {4}, 0.5, 2, afterFirst - secondUpdate, 0.0},
  };
  for (const Case& c : cases) {
    SquareModel model(c.targets, 3.0);
    EXPECT_NEAR(model.solve(nullptr, c.tolerance, 10000), c.twoSigma, 1e-12) << c.name;
    EXPECT_EQ(model.passes(), c.passes) << c.name;
    EXPECT_NEAR(model.parameters[0], c.parameter, 1e-12) << c.name;
  }
}

// A float near 33.3 is only good to about 1e-6, so a detour through single precision would miss
// the 1e-10 limit. b is well away from 0 and 180, which keeps a and c distinct.
TEST(RigidFit, ResultPoseUsesDoublePrecision) {
  const DoublePose pose{1.5, -2.25, 3.125, 33.3333333333, 44.4444444444, -55.5555555555};
  const CoordSystem cs = poseToSystem(pose);
  RigidFitModel model(kA0, kA1, kA2, fromSystem(cs, kA0), fromSystem(cs, kA1), fromSystem(cs, kA2),
                      cs);
  model.solve(nullptr, 1e-5, 10000);
  const DoublePose back = model.resultPose();
  EXPECT_NEAR(back.a, pose.a, 1e-10);
  EXPECT_NEAR(back.b, pose.b, 1e-10);
  EXPECT_NEAR(back.c, pose.c, 1e-10);
}

}  // namespace
