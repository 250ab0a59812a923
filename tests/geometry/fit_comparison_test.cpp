// How far the algebraic circle and sphere fits lie from the geometric
// (orthogonal-distance) least-squares fit on noisy partial arcs. The figures
// are printed for reference; the checks only make sure the geometric fit here
// really is the better one in its own measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/feature_fit.h"
#include "geometry/linear_solve.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

constexpr double kRadius = 10.0;
constexpr double kSigma = 0.001;
constexpr double kArc = 90.0 * std::numbers::pi / 180.0;

// Sum of squared orthogonal distances of the points from a circle (2-D) or
// sphere (dims 3) with the centre and radius in p.
double orthogonalCost(const std::vector<Vector3>& pts, const double* p, int dims) {
  double cost = 0;
  for (const Vector3& q : pts) {
    const Vector3 d{q.x - p[0], q.y - p[1], dims == 3 ? q.z - p[2] : 0.0};
    const double e = length(d) - p[dims];
    cost += e * e;
  }
  return cost;
}

// Gauss-Newton on the orthogonal distances with the analytic Jacobian,
// started from the algebraic fit. p: centre components then radius.
void geometricFit(const std::vector<Vector3>& pts, double* p, int dims) {
  const int n = dims + 1;
  for (int pass = 0; pass < 50; ++pass) {
    double normal[16] = {}, rhs[4] = {};
    for (const Vector3& q : pts) {
      const Vector3 d{q.x - p[0], q.y - p[1], dims == 3 ? q.z - p[2] : 0.0};
      const double dist = length(d);
      const double e = dist - p[dims];
      double j[4] = {-d.x / dist, -d.y / dist, -d.z / dist, -1.0};
      if (dims == 2) j[2] = -1.0;
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) normal[r * n + c] += j[r] * j[c];
        rhs[r] += j[r] * e;
      }
    }
    double step[4];
    ASSERT_TRUE(solveLinear(normal, rhs, step, n));
    double largest = 0;
    for (int k = 0; k < n; ++k) {
      p[k] -= step[k];
      largest = std::fmax(largest, std::fabs(step[k]));
    }
    if (largest < 1e-14) break;
  }
}

struct Figures {
  double meanCentre = 0, maxCentre = 0, meanRadius = 0, maxRadius = 0;
  double algebraicRadiusError = 0, geometricRadiusError = 0;  // RMS against the truth
};

void report(const char* what, int hits, int trials, const Figures& f) {
  std::printf(
      "%s, %d hits over 90 deg, sigma %.3g on radius %.0f (%d trials): algebraic - geometric "
      "centre mean %.3g max %.3g, radius mean %.3g max %.3g; RMS radius error against truth "
      "algebraic %.3g geometric %.3g\n",
      what, hits, kSigma, kRadius, trials, f.meanCentre, f.maxCentre, f.meanRadius, f.maxRadius,
      f.algebraicRadiusError, f.geometricRadiusError);
}

TEST(FitComparison, AlgebraicAgainstGeometricOnNoisyQuarterArcs) {
  std::mt19937_64 rng(2024);
  std::normal_distribution<double> noise(0.0, kSigma);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int kTrials = 500;
  for (int hits : {8, 20, 49}) {
    Figures circle, sphere;
    for (int t = 0; t < kTrials; ++t) {
      // Circle: hits evenly over a 90 degree arc, noise along the radius.
      std::vector<Vector3> pts;
      for (int i = 0; i < hits; ++i) {
        const double a = kArc * i / (hits - 1);
        const double r = kRadius + noise(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a), 0.0});
      }
      CircleFit cf;
      ASSERT_TRUE(fitCircleAlgebraic(pts, cf));
      double p[4] = {cf.cx, cf.cy, cf.radius, 0};
      const double algebraicCost = orthogonalCost(pts, p, 2);
      geometricFit(pts, p, 2);
      ASSERT_LE(orthogonalCost(pts, p, 2), algebraicCost * (1 + 1e-12));
      const double dc = std::hypot(cf.cx - p[0], cf.cy - p[1]), dr = std::fabs(cf.radius - p[2]);
      circle.meanCentre += dc / kTrials;
      circle.maxCentre = std::fmax(circle.maxCentre, dc);
      circle.meanRadius += dr / kTrials;
      circle.maxRadius = std::fmax(circle.maxRadius, dr);
      circle.algebraicRadiusError += (cf.radius - kRadius) * (cf.radius - kRadius) / kTrials;
      circle.geometricRadiusError += (p[2] - kRadius) * (p[2] - kRadius) / kTrials;

      // Sphere: a cap spanning 90 degrees (polar angle up to 45).
      std::vector<Vector3> spts;
      for (int i = 0; i < hits; ++i) {
        const double polar = (kArc / 2) * std::sqrt(unit(rng)),
                     az = 2 * std::numbers::pi * unit(rng);
        const double r = kRadius + noise(rng);
        spts.push_back({r * std::sin(polar) * std::cos(az), r * std::sin(polar) * std::sin(az),
                        r * std::cos(polar)});
      }
      SphereFit sf;
      ASSERT_TRUE(fitSphereAlgebraic(spts, sf));
      double q[4] = {sf.center.x, sf.center.y, sf.center.z, sf.radius};
      const double sphereAlgebraicCost = orthogonalCost(spts, q, 3);
      geometricFit(spts, q, 3);
      ASSERT_LE(orthogonalCost(spts, q, 3), sphereAlgebraicCost * (1 + 1e-12));
      const double sc = length(sf.center - Vector3{q[0], q[1], q[2]}),
                   sr = std::fabs(sf.radius - q[3]);
      sphere.meanCentre += sc / kTrials;
      sphere.maxCentre = std::fmax(sphere.maxCentre, sc);
      sphere.meanRadius += sr / kTrials;
      sphere.maxRadius = std::fmax(sphere.maxRadius, sr);
      sphere.algebraicRadiusError += (sf.radius - kRadius) * (sf.radius - kRadius) / kTrials;
      sphere.geometricRadiusError += (q[3] - kRadius) * (q[3] - kRadius) / kTrials;
    }
    for (Figures* f : {&circle, &sphere}) {
      f->algebraicRadiusError = std::sqrt(f->algebraicRadiusError);
      f->geometricRadiusError = std::sqrt(f->geometricRadiusError);
    }
    report("circle", hits, kTrials, circle);
    report("sphere", hits, kTrials, sphere);
  }
}

}  // namespace
