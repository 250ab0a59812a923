// Circles and spheres fitted to points, and the feature a group of measured
// points gives. The points come in spans; the hit lists of a guided digitize
// run are turned into them in digitize/hit_fits.h.
#pragma once

#include <cstddef>
#include <span>

#include "geometry/coord_system.h"
#include "geometry/vector3.h"

// The result of a circle or sphere fit.
struct FeatureRecord {
  // Centre, in the coordinates of the hits (the current alignment).
  Vector3 center{};
  // Circle only: the plane frame from the first three hits (origin on the first,
  // +X towards the second, the third on the +Y side); maps hit coordinates to
  // plane coordinates.
  CoordSystem plane{};
  // Radius after tip-radius compensation.
  double radius = 0.0;
  // Circle: largest (in-plane distance from the centre - fitted radius) over the
  // circle hits; sphere: largest |distance from the centre - fitted radius|.
  // Both against the radius before compensation.
  double deviation = 0.0;

  bool operator==(const FeatureRecord&) const = default;
};

// Tip diameters are kept in inches; lengths are in the current unit.
inline double tipRadius(double tipDiameterInches, double unitFactor) {
  return tipDiameterInches * unitFactor / 2.0;
}

// Algebraic (least-squares on x^2 + y^2 + D x + E y + F) circle through points
// given in plane coordinates; z is ignored. False when fewer than 3 points, the
// normal equations are singular or the result is not finite.
struct CircleFit {
  double cx = 0.0;
  double cy = 0.0;
  double radius = 0.0;
};
bool fitCircleAlgebraic(std::span<const Vector3> points, CircleFit& fit);

// Algebraic sphere (x^2 + y^2 + z^2 + D x + E y + F z + G). False when fewer than
// 4 points, singular normal equations or a non-finite result.
struct SphereFit {
  Vector3 center{};
  double radius = 0.0;
};
bool fitSphereAlgebraic(std::span<const Vector3> points, SphereFit& fit);

// The mean of the points (not empty).
Vector3 meanOf(std::span<const Vector3> points);

// The circle of a group: three points spanning the plane, at least three on
// the circle, and the compensation point last (at least 7 in all). The
// compensation point's side of the circle says boss or hole, its side of the
// plane where the centre lies.
bool circleFromGroup(std::span<const Vector3> group, double tipRadius, FeatureRecord& feature);

// The sphere of a group: at least four points on the sphere and the
// compensation point last.
bool sphereFromGroup(std::span<const Vector3> group, double tipRadius, FeatureRecord& feature);
