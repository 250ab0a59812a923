// Points, circles, spheres and coordinate systems from the hits of a guided
// digitize run. The hit list is sorted by step, so each step's hits are
// contiguous. None of these functions changes the list.
#pragma once

#include <cstddef>
#include <span>

#include "align/current_alignment.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_list.h"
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

// Mean of the consecutive hits of first's step, starting at first.
Vector3 stepMean(const HitRecord* first);

// Circle from the run of hits of first's step: three plane hits, at least three
// circle hits, one compensation hit (at least 7 in all).
bool circleFromHits(const HitRecord* first, double tipRadius, FeatureRecord& feature);

// Sphere from the hits of first's step up to the end of the list (at most 50):
// at least four sphere hits and one compensation hit.
bool sphereFromHits(const HitRecord* first, double tipRadius, FeatureRecord& feature);

// One centre per step (indexed by step number, centers.size() steps), each by
// the feature kind setup.stepKind gives the step. Fails when the list runs out,
// a step number is out of range, a kind is unknown, or a circle or sphere
// cannot be fitted.
bool stepCenters(const HitList& hits, std::span<Vector3> centers, const DigitizeSetup& setup,
                 double tipRadius);

// A system from the mean of each of the steps 0, 1 and 2 (origin, +X point,
// plane point); other steps are ignored. With convertToMachine each mean is
// first brought back from the current alignment to machine coordinates.
// Fails when a step has no hits or the three means give no frame.
bool systemFromHitGroups(const HitList& hits, CoordSystem& system, bool convertToMachine,
                         const CurrentAlignment& alignment);
bool systemFromHitGroups(const HitRecord* first, CoordSystem& system, bool convertToMachine,
                         const CurrentAlignment& alignment);

// The means of steps 0 and 1, converted to machine coordinates, mapped into
// system and put on its XY plane (z = 0). Fails when either step has no hits.
bool pointsInSystemPlane(const CoordSystem& system, const HitList& hits,
                         const CurrentAlignment& alignment, Vector3& point0, Vector3& point1);
