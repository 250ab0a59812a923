// Cost of the floating-sphere solve of 150 touches (tip, sphere centre and
// radius by Levenberg-Marquardt from the program's start), as a ratio to one
// plain linear least-squares solve of the same size: 150 rows, seven
// unknowns, the normal equations formed and solved once.
//   bench_floating_sphere           full run
//   bench_floating_sphere --smoke   short run
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "calib/floating_sphere_solver.h"
#include "geometry/linear_solve.h"
#include "tests/calib/sphere_touches.h"

namespace {

volatile double sink = 0.0;

template <typename Body>
double perCall(double seconds, Body body) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  const auto budget = std::chrono::duration<double>(seconds);
  while (now - start < budget) {
    for (int i = 0; i < 8; ++i) body();
    calls += 8;
    now = Clock::now();
  }
  return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const double seconds = smoke ? 0.1 : 2.0;
  constexpr int kTouches = 150;
  constexpr int kUnknowns = 7;

  testsupport::SphereScene scene;
  scene.noise = 0.0002;
  const std::vector<calib::SphereTouch> touches = testsupport::sphereTouches(scene, kTouches);
  calib::SphereSolveStart start;
  start.probeRadius = scene.probeRadius;
  start.sphereRadius = scene.sphereRadius;

  // The same size of linear problem: a dense 150 x 7 system with its
  // right-hand side.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> a(kTouches * kUnknowns), b(kTouches);
  for (double& v : a) v = value(rng);
  for (double& v : b) v = value(rng);

  calib::SphereSolveResult result;
  const double sphereNs = perCall(seconds, [&] {
    result = calib::solveFloatingSphere(touches, start);
    sink = sink + result.twoSigma;
  });
  const double linearNs = perCall(seconds, [&] {
    double n[kUnknowns * kUnknowns] = {};
    double rhs[kUnknowns] = {};
    for (int i = 0; i < kTouches; ++i) {
      const double* row = a.data() + i * kUnknowns;
      for (int p = 0; p < kUnknowns; ++p) {
        rhs[p] += row[p] * b[std::size_t(i)];
        for (int q = 0; q < kUnknowns; ++q) n[p * kUnknowns + q] += row[p] * row[q];
      }
    }
    double x[kUnknowns];
    sink = sink + (solveLinear(n, rhs, x, kUnknowns) ? x[0] : 0.0);
  });

  if (!result.solved) {
    std::printf("floating-sphere solve failed\n");
    return 1;
  }
  std::printf("floating sphere, %d touches: %d iterations, 2 sigma %.6f in\n", kTouches,
              result.iterations, result.twoSigma);
  std::printf("floating-sphere solve / one linear least-squares solve of %d x %d: %.1f\n", kTouches,
              kUnknowns, sphereNs / linearNs);
  return 0;
}
