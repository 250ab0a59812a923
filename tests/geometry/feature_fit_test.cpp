/*
 * Checks the two linear solvers and the algebraic circle and sphere fits against answers known in
 * advance. The first test gives both solvers the same numbers, then moves the pivot size across
 * their two thresholds. The second builds points from a known centre and radius, fits them and
 * carries the worst relative error through all trials, so the accuracy limits are judged once at
 * the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/feature_fit.h"
#include "geometry/linear_solve.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// One diagonal system and the verdict expected from each solver. A pivot of 5e-25 lies between the
// two thresholds, so only solveLinear accepts it.
struct ThresholdCase {
  double pivot;
  bool linear;  // solveLinear, threshold 1e-25
  bool rows;    // solveLinearRows, threshold 1e-24
};

TEST(LinearSolve, SolvesAndReportsSingularSystemsLeavingXUntouched) {
  // The last row reads x = 6, which leaves y + z = -8 and 3y + 2z = -1, so y = 15 and z = -23.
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
  // Exact equality on purpose: both solvers must do the same arithmetic, not just come close.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(x[i], y[i]);

  // Row two is twice row one, so no unique solution exists.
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
    // out is only meaningful after a success, and here the second solver wrote it last.
    if (c.rows) {
      EXPECT_EQ(out[0], 1.0);
    }
  }
}

// Exactly sampled circles and spheres of any size, orientation and arc.
TEST(AlgebraicFits, RecoverExactlySampledCirclesAndSpheres) {
  std::mt19937_64 rng(3);
  // Drawing the logarithm gives each decade from 0.1 to 1000 an equal share of the trials.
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
      // Dividing by m - 1 puts points on both ends of the arc; m is at least 3.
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
      // The square root moves points towards the rim, which would otherwise be sparse compared
      // with the pole.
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
