// Touches on a gauge block of known size and place by a probe with a known
// tip: the flange poses an arm would report, laid out as the point buffer.
#pragma once

#include <cmath>
#include <random>

#include "calib/block_calibration_api.h"
#include "geometry/coord_system.h"

namespace blocktest {

struct BlockPlace {
  double width = 2.5, length = 3.0, height = 1.0;  // inches
  Vector3 origin{20.0, 6.0, -4.0};                 // front left top corner, machine frame
  double turn = 25.0, tilt = 1.5;                  // degrees about Z, then about the block's X
};

struct Touch {
  int group;
  double u, v;       // place on the face, fractions
  Vector3 approach;  // probe axis (flange Z) in the block frame, not normalised
  double spin;       // turn of the flange about its axis, degrees
};

// The five passes' touches in the order the operator takes them, each with
// its own probe orientation.
inline constexpr Touch kPlan[BLOCK_POINTS] = {
    {0, 0.15, 0.15, {0.5, 0.5, -1}, 0},
    {0, 0.85, 0.15, {-0.5, 0.5, -1}, 60},
    {0, 0.85, 0.85, {-0.5, -0.5, -1}, 120},
    {0, 0.15, 0.85, {0.5, -0.5, -1}, 180},
    {1, 0.5, 0.5, {0, 1, 0}, 0},
    {2, 0.5, 0.5, {-1, 0, 0}, 30},
    {3, 0.5, 0.5, {0, -1, 0}, 60},
    {4, 0.5, 0.5, {1, 0, 0}, 90},
    {3, 0.8, 0.5, {0, -1, -0.8}, 200},
    {4, 0.8, 0.5, {1, 0, -0.8}, 230},
    {3, 0.2, 0.5, {0.3, -1, -0.8}, 260},
    {4, 0.2, 0.5, {1, 0.3, -0.8}, 290},
    {1, 0.2, 0.5, {0, 1, -0.8}, 320},
    {2, 0.2, 0.5, {-1, 0, -0.8}, 350},
    {1, 0.8, 0.5, {-0.3, 1, -0.8}, 20},
    {2, 0.8, 0.5, {-1, -0.3, -0.8}, 50},
    {1, 0.5, 0.4, {0, 1, 0.3}, 90},
    {2, 0.5, 0.4, {-1, 0, 0.3}, 180},
    {3, 0.5, 0.4, {0, -1, 0.3}, 270},
    {4, 0.5, 0.4, {1, 0, 0.3}, 0},
    {0, 0.5, 0.5, {0, 0, -1}, 45},
};

inline Matrix3 blockAxes(const BlockPlace& b) {
  return poseToSystem(DoublePose{0, 0, 0, b.turn, b.tilt, 0}).rotation;
}

// The ball centre of a touch in the block frame.
inline Vector3 ballInBlock(const BlockPlace& b, const Touch& t, double radius) {
  switch (t.group) {
    case 0:
      return {t.u * b.width, t.v * b.length, radius};
    case 1:
      return {t.u * b.width, -radius, -t.v * b.height};
    case 2:
      return {b.width + radius, t.u * b.length, -t.v * b.height};
    case 3:
      return {t.u * b.width, b.length + radius, -t.v * b.height};
    default:
      return {-radius, t.u * b.length, -t.v * b.height};
  }
}

// A flange turn whose Z axis is `axis` (machine frame), turned by spin.
inline Matrix3 flangeTurn(Vector3 axis, double spin) {
  normalize(axis);
  Vector3 x =
      std::fabs(axis.z) < 0.9 ? cross(Vector3{0, 0, 1}, axis) : cross(Vector3{1, 0, 0}, axis);
  normalize(x);
  const Vector3 y = cross(axis, x);
  Matrix3 r;
  setColumn(r, 0, x);
  setColumn(r, 1, y);
  setColumn(r, 2, axis);
  return r * poseToSystem(DoublePose{0, 0, 0, 0, 0, spin}).rotation;
}

// The flange pose of every touch, into the buffer; noise (inches, one sigma)
// moves each ball centre.
inline BlockPointBuffer touches(const BlockPlace& b, const Vector3& tip, double diameter,
                                double noise = 0.0, unsigned seed = 5) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const Matrix3 q = blockAxes(b);
  BlockPointBuffer buffer{};
  int used[BLOCK_GROUPS] = {};
  for (const Touch& t : kPlan) {
    Vector3 ball = b.origin + q * ballInBlock(b, t, diameter / 2.0);
    if (noise > 0) ball = ball + Vector3{gauss(rng), gauss(rng), gauss(rng)} * noise;
    const Matrix3 r = flangeTurn(q * t.approach, t.spin);
    const Vector3 flange = ball - r * tip;
    CoordSystem cs;
    cs.rotation = r;
    cs.translation = flange;
    const DoublePose p = systemToDoublePose(cs);
    buffer.groups[t.group][used[t.group]++] = {p.x, p.y, p.z, p.a, p.b, p.c};
  }
  return buffer;
}

}  // namespace blocktest
