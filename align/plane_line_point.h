// Plane-line-point and three-plane alignments: a plane whose normal becomes one
// axis, a line in it that becomes another, and an origin taken from a point
// (plus a typed offset) or from where three planes meet.
#pragma once

#include <array>
#include <optional>

#include "align/current_alignment.h"
#include "geometry/coord_system.h"
#include "geometry/matrix3.h"
#include "geometry/vector3.h"

// Planes: 0 XY, 1 XZ, 2 YZ. Axes: 0 X, 1 Y, 2 Z.
inline constexpr int kPlaneXY = 0;
inline constexpr int kPlaneXZ = 1;
inline constexpr int kPlaneYZ = 2;
inline constexpr int kAxisX = 0;
inline constexpr int kAxisY = 1;
inline constexpr int kAxisZ = 2;

const char* planeName(int plane);
const char* axisName(int axis);
// The two axes of a plane, in the order of the line buttons.
std::array<int, 2> planeAxes(int plane);
// The axis a plane's normal becomes: XY +Z, XZ +Y, YZ +X.
int normalAxis(int plane);
// The planes offered as second plane after the first, in button order.
std::array<int, 2> secondPlanes(int firstPlane);
// The axis two different planes share.
int commonAxis(int firstPlane, int secondPlane);
// The plane that is neither of two different planes.
int thirdPlane(int firstPlane, int secondPlane);

// One set of a procedure as the guided digitize dialog runs it.
struct PlaneSetSpec {
  int titleId = 0;
  int steps = 0;
  bool allowStepping = false;
  int textId = 0;
  int pictureId = 0;
};
enum class PlaneProcedure { planeLinePoint, threePlane };
PlaneSetSpec planeSet(PlaneProcedure procedure, int plane);
PlaneSetSpec lineSet(PlaneProcedure procedure, int plane, int axis);
PlaneSetSpec pointSet(PlaneProcedure procedure, int plane, int axis);

// The plane system of three positions reported in the alignment: origin on the
// first, +X towards the second, the third on its +Y side, so its +Z (third row)
// is the normal on the side from which the positions run counter-clockwise.
// Nothing when the positions do not span a plane.
std::optional<CoordSystem> planeSystem(const std::array<Vector3, 3>& reported,
                                       const CurrentAlignment& alignment);

// The two line positions (reported in the alignment) put onto the plane, in
// machine coordinates.
struct PlaneLine {
  Vector3 first{};
  Vector3 second{};
  // Unit direction from first to second, in the plane.
  Vector3 direction{};
};
// Nothing when the positions coincide or the line stands on the plane.
std::optional<PlaneLine> lineInPlane(const CoordSystem& plane,
                                     const std::array<Vector3, 2>& reported,
                                     const CurrentAlignment& alignment);

// The rotation whose rows are the new X, Y, Z axes: the plane's normal becomes
// normalAxis(plane), the line's direction the chosen axis. Nothing when the
// axis is not one of the plane's or the result is not finite.
std::optional<Matrix3> alignmentAxes(int plane, int axis, const Vector3& normal,
                                     const Vector3& direction);

// The digitised origin reads as -offset: T = -R*origin - offset.
CoordSystem planeLinePointSystem(const Matrix3& rotation, const Vector3& origin,
                                 const Vector3& offset);

// The origin where the three planes meet: its normal coordinate from the first
// plane's first position, its coordinate across the line from the line's first
// position, its coordinate along the line from the third plane's point (all in
// machine coordinates). planeTranslation is the first plane system's.
CoordSystem threePlaneSystem(int plane, int axis, const Matrix3& rotation,
                             const Vector3& planeTranslation, const Vector3& planePoint,
                             const Vector3& linePoint, const Vector3& point, const Vector3& offset);
