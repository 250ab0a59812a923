// Per-call cost of the feature fits and the rigid best fit, as ratios to a
// plain mean of the same 50 hits measured in the same run.
//   bench_geometry           full run
//   bench_geometry --smoke   short run
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

#include "digitize/hit_list.h"
#include "geometry/coord_system.h"
#include "digitize/hit_fits.h"
#include "geometry/least_squares.h"

namespace {

volatile double sink = 0.0;

void append(HitList& list, const Vector3& p, uint32_t step) {
  appendHit(list, {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
            step);
}

// Runs body repeatedly for about `seconds` and returns nanoseconds per call.
template <typename Body>
double perCall(double seconds, Body body) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  const auto budget = std::chrono::duration<double>(seconds);
  while (now - start < budget) {
    for (int i = 0; i < 64; ++i) body();
    calls += 64;
    now = Clock::now();
  }
  return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const double seconds = smoke ? 0.05 : 1.0;
  std::mt19937_64 rng(1);
  std::normal_distribution<double> noise(0.0, 0.001);

  // 50 circle hits: three plane hits, 46 on a radius-10 hole, one compensation hit.
  const CoordSystem face = poseToSystem(DoublePose{40, -20, 15, 35, 50, -20});
  HitList circle;
  for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{30, 0, 0}, Vector3{0, 30, 0}})
    append(circle, fromSystem(face, p), 0);
  for (int i = 0; i < 46; ++i) {
    const double t = 2 * std::numbers::pi * i / 46;
    append(circle, fromSystem(face, {10 * std::cos(t) + noise(rng), 10 * std::sin(t), 0}), 0);
  }
  append(circle, fromSystem(face, {2, 0, 1}), 0);

  // 50 sphere hits: 49 on a radius-12.5 ball, one compensation hit.
  HitList sphere;
  for (int i = 0; i < 49; ++i) {
    const double zc = 1.0 - 2.0 * (i + 0.5) / 49, rho = std::sqrt(1 - zc * zc), t = i * 2.4;
    append(sphere, Vector3{100, -50, 20} + Vector3{rho * std::cos(t), rho * std::sin(t), zc} * 12.5,
           0);
  }
  append(sphere, {100, -50, 40}, 0);

  // Three datums, measured with noise in a system turned about Z only.
  const Vector3 a0{0, 0, 0}, a1{300, 0, 0}, a2{0, 200, 0};
  const CoordSystem truth = poseToSystem(DoublePose{12, -7, 3, 40, 0, -25});
  auto measured = [&](const Vector3& a) {
    return fromSystem(truth, a) + Vector3{noise(rng), noise(rng), noise(rng)};
  };
  const Vector3 b0 = measured(a0), b1 = measured(a1), b2 = measured(a2);
  const CoordSystem frameA = systemFromThreePoints(a0, a1, a2);
  const CoordSystem frameB = systemFromThreePoints(b0, b1, b2);
  CoordSystem start;
  start.rotation = transpose(frameA.rotation) * frameB.rotation;
  start.translation = transpose(frameA.rotation) * (frameB.translation - frameA.translation);

  const double tip = tipRadius(0.125, 25.4);
  FeatureRecord feature;
  const double meanNs = perCall(seconds, [&] { sink = sink + stepMean(circle.head).x; });
  const double circleNs = perCall(seconds, [&] {
    circleFromHits(circle.head, tip, feature);
    sink = sink + feature.radius;
  });
  const double sphereNs = perCall(seconds, [&] {
    sphereFromHits(sphere.head, tip, feature);
    sink = sink + feature.radius;
  });
  int passes = 0;
  double twoSigma = 0;
  const double fitNs = perCall(seconds, [&] {
    RigidFitModel model(a0, a1, a2, b0, b1, b2, start);
    twoSigma = model.solve(nullptr, 1e-5 * 25.4, 10000);
    passes = model.passes();
    sink = sink + model.parameters[0];
  });

  std::printf("baseline: mean of 50 hits %.1f ns per call\n", meanNs);
  std::printf("circle fit, 50 hits:   %8.1f x the mean\n", circleNs / meanNs);
  std::printf("sphere fit, 50 hits:   %8.1f x the mean\n", sphereNs / meanNs);
  std::printf("rigid best fit:        %8.1f x the mean (%d passes, 2 sigma %.6f)\n", fitNs / meanNs,
              passes, twoSigma);
  std::printf("rigid best fit uses %.4f of a 1 ms budget\n", fitNs / 1e6);
  if (twoSigma < 0) {
    std::printf("rigid best fit failed\n");
    return 1;
  }
  return 0;
}
