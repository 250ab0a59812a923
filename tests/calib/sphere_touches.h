// Touches of a floating sphere as an arm would give them with its tip cleared:
// the probe-ball centre on the sphere (radius + ball radius from its centre),
// the probe held at changing tilts to the surface and turned in the handle,
// and the flange pose that puts the true tip there.
#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "calib/floating_sphere_solver.h"

namespace testsupport {

struct SphereScene {
  std::array<double, 3> tip{0.25, -0.15, 4.5};
  std::array<double, 3> centre{20.0, 5.0, 2.0};
  double sphereRadius = 0.5;
  double probeRadius = 0.125;
  double noise = 0.0;   // inches, one sigma, on each ball centre
  double maxTilt = 35;  // degrees between the probe and the surface normal
  unsigned seed = 5;
};

inline std::vector<calib::SphereTouch> sphereTouches(const SphereScene& s, int count) {
  std::mt19937 rng(s.seed);
  std::normal_distribution<double> noise(0.0, s.noise > 0 ? s.noise : 1.0);
  const double deg = std::numbers::pi / 180.0;
  std::vector<calib::SphereTouch> out;
  for (int i = 0; i < count; ++i) {
    // Normals over the upper part of the sphere, round it in a spiral.
    const double polar = (10.0 + 90.0 * i / std::max(count - 1, 1)) * deg;
    const double azimuth = (137.5 * i) * deg;
    const double n[3] = {std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                         std::cos(polar)};
    // The probe points into the sphere, tilted off the normal about a
    // horizontal axis that turns from touch to touch.
    const double tilt = s.maxTilt * std::sin(1.3 * i + 0.4) * deg;
    const double turn = 71.0 * i * deg;
    const double axis[3] = {std::cos(turn), std::sin(turn), 0.0};
    const double d0[3] = {-n[0], -n[1], -n[2]};
    // Rodrigues: d = d0 cos + (axis x d0) sin + axis (axis . d0)(1 - cos).
    const double cx = axis[1] * d0[2] - axis[2] * d0[1];
    const double cy = axis[2] * d0[0] - axis[0] * d0[2];
    const double cz = axis[0] * d0[1] - axis[1] * d0[0];
    const double ad = axis[0] * d0[0] + axis[1] * d0[1] + axis[2] * d0[2];
    const double ct = std::cos(tilt), st = std::sin(tilt);
    double d[3] = {d0[0] * ct + cx * st + axis[0] * ad * (1 - ct),
                   d0[1] * ct + cy * st + axis[1] * ad * (1 - ct),
                   d0[2] * ct + cz * st + axis[2] * ad * (1 - ct)};
    const double b = std::acos(std::clamp(d[2], -1.0, 1.0)) / deg;
    const double a = std::atan2(d[0], -d[1]) / deg;
    const double c = std::fmod(37.0 * i, 360.0) - 180.0;
    const auto m = calib::flangeRotation(a, b, c);
    const double rho = s.sphereRadius + s.probeRadius;
    double ball[3];
    for (int k = 0; k < 3; ++k)
      ball[k] = s.centre[k] + rho * n[k] + (s.noise > 0 ? noise(rng) : 0.0);
    calib::SphereTouch t;
    t.x = ball[0] - (m[0] * s.tip[0] + m[1] * s.tip[1] + m[2] * s.tip[2]);
    t.y = ball[1] - (m[3] * s.tip[0] + m[4] * s.tip[1] + m[5] * s.tip[2]);
    t.z = ball[2] - (m[6] * s.tip[0] + m[7] * s.tip[1] + m[8] * s.tip[2]);
    t.a = a;
    t.b = b;
    t.c = c;
    out.push_back(t);
  }
  return out;
}

}  // namespace testsupport
