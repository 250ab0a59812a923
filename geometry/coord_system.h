// A rigid coordinate system: maps a point p of the source system to
// rotation*p + translation in the target system. For an alignment the source is
// the machine system and the target the part system: the rows of rotation are
// the part axes in machine coordinates, translation = -rotation*(part origin).
#pragma once

#include "geometry/matrix3.h"
#include "geometry/pose_record.h"
#include "geometry/vector3.h"

struct CoordSystem {
  Vector3 translation{};
  Matrix3 rotation = Matrix3::identity();

  bool operator==(const CoordSystem&) const = default;
};

inline bool isFinite(const CoordSystem& cs) {
  return isFinite(cs.translation) && isFinite(cs.rotation);
}

// Rz(a)*Rx(b)*Rz(c) with the angles in degrees, translation (x, y, z).
CoordSystem poseToSystem(const PoseRecord& pose);
// Back to six single-precision numbers: b in [0, 180], a and c in [-180, 180];
// with b = 0 the whole turn about Z goes into c, with b = 180 into c as well.
PoseRecord systemToPose(const CoordSystem& cs);

// The same conversions entirely in double precision (no rounding to float, the
// double 180/pi), for the least-squares solver.
CoordSystem poseToSystem(const DoublePose& pose);
DoublePose systemToDoublePose(const CoordSystem& cs);

// Origin at origin, +X towards xPoint, planePoint in the XY plane on the +Y side.
// Coincident or collinear points give a non-finite system (see isFinite).
CoordSystem systemFromThreePoints(const Vector3& origin, const Vector3& xPoint,
                                  const Vector3& planePoint);

inline Vector3 toSystem(const CoordSystem& cs, const Vector3& p) {
  return cs.rotation * p + cs.translation;
}

// The inverse of toSystem.
inline Vector3 fromSystem(const CoordSystem& cs, const Vector3& p) {
  return transpose(cs.rotation) * (p - cs.translation);
}
