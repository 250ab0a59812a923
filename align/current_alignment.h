// The program's copy of the coordinate system the controller applies to every
// position it reports, as last echoed by the controller. The fields are kept in
// the order the settings record stores them: the six numbers, the inverse
// (rotated translation and transposed rotation), then the system itself.
#pragma once

#include "geometry/coord_system.h"
#include "geometry/matrix3.h"
#include "geometry/pose_record.h"
#include "geometry/vector3.h"

struct CurrentAlignment {
  // X Y Z A B C as last echoed by the controller; six zeros is the machine system.
  PoseRecord pose{};
  // transpose(R) * T
  Vector3 rotatedTranslation{};
  // transpose(R)
  Matrix3 inverseRotation = Matrix3::identity();
  // poseToSystem(pose): translation T, rotation R.
  CoordSystem system{};

  bool operator==(const CurrentAlignment&) const = default;
};

// Stores pose and recomputes system, inverseRotation and rotatedTranslation.
void setAlignmentPose(CurrentAlignment& alignment, const PoseRecord& pose);

// A point reported in the current alignment, back in machine coordinates:
// inverseRotation*p - rotatedTranslation (the same as fromSystem(system, p)).
inline Vector3 toMachine(const CurrentAlignment& alignment, const Vector3& p) {
  return alignment.inverseRotation * p - alignment.rotatedTranslation;
}
