/*
 * Turns digitised positions into the coordinate system of an alignment. Data runs from
 * planeSystem, which builds a plane frame in machine coordinates, to lineInPlane, which projects
 * the line onto it; alignmentAxes then makes the rotation from normal and direction, and
 * planeLinePointSystem or threePlaneSystem adds the translation. No state is kept between the
 * calls, so the caller has to pass the same plane and axis numbers to each step. The remaining
 * functions map those numbers to each other and to the dialog's ids.
 */
#include "align/plane_line_point.h"

#include <cmath>

#include "align/alignment_transfer.h"

const char* planeName(int plane) {
  static const char* const names[] = {"XY", "XZ", "YZ"};
  return plane >= 0 && plane < 3 ? names[plane] : "";
}

const char* axisName(int axis) {
  static const char* const names[] = {"X", "Y", "Z"};
  return axis >= 0 && axis < 3 ? names[axis] : "";
}

std::array<int, 2> planeAxes(int plane) {
  switch (plane) {
    case kPlaneXZ:
      return {kAxisX, kAxisZ};
    case kPlaneYZ:
      return {kAxisY, kAxisZ};
    default:
      return {kAxisX, kAxisY};
  }
}

int normalAxis(int plane) {
  switch (plane) {
    case kPlaneXZ:
      return kAxisY;
    case kPlaneYZ:
      return kAxisX;
    default:
      return kAxisZ;
  }
}

std::array<int, 2> secondPlanes(int firstPlane) {
  switch (firstPlane) {
    case kPlaneXZ:
      return {kPlaneXY, kPlaneYZ};
    case kPlaneYZ:
      return {kPlaneXY, kPlaneXZ};
    default:
      return {kPlaneXZ, kPlaneYZ};
  }
}

// The axis numbers 0, 1 and 2 add up to 3, so taking away two different normals leaves the shared
// axis: XY and XZ give 3 - 2 - 1 = 0, X. Equal planes give no meaningful result.
int commonAxis(int firstPlane, int secondPlane) {
  // The axis that is the normal of neither plane.
  return 3 - normalAxis(firstPlane) - normalAxis(secondPlane);
}

int thirdPlane(int firstPlane, int secondPlane) {
  return 3 - firstPlane - secondPlane;
}

namespace {

constexpr int kPlanePicture = 138;
constexpr int kLinePicture = 127;
constexpr int kOriginPicture = 128;
constexpr int kThirdPlanePicture = 141;

int planeOverview(int plane) {
  static const int ids[] = {19, 28, 35};
  return ids[plane >= 0 && plane < 3 ? plane : 0];
}

// The index of a (plane, axis) pair in the order XY+X, XY+Y, XZ+X, XZ+Z, YZ+Y, YZ+Z.
int pairIndex(int plane, int axis) {
  // An unknown plane counts as XY, which keeps the index within 0..5. YZ with Z gives 2 * 2 + 1 =
  // 5, the last pair.
  const int p = plane >= 0 && plane < 3 ? plane : 0;
  return 2 * p + (axis == planeAxes(p)[1] ? 1 : 0);
}

}  // namespace

PlaneSetSpec planeSet(PlaneProcedure procedure, int plane) {
  const int title = procedure == PlaneProcedure::planeLinePoint ? 137 : 143;
  return {title, 3, true, planeOverview(plane), kPlanePicture};
}

PlaneSetSpec lineSet(PlaneProcedure procedure, int plane, int axis) {
  if (procedure == PlaneProcedure::planeLinePoint) {
    static const int byAxis[] = {23, 32, 39};
    return {141, 2, true, byAxis[axis >= 0 && axis < 3 ? axis : 0], kLinePicture};
  }
  static const int byPair[] = {42, 57, 48, 66, 51, 54};
  return {144, 2, true, byPair[pairIndex(plane, axis)], kLinePicture};
}

PlaneSetSpec pointSet(PlaneProcedure procedure, int plane, int axis) {
  if (procedure == PlaneProcedure::planeLinePoint) return {142, 1, false, 26, kOriginPicture};
  // Pairs with the same line axis share an id (64 for X, 62 for Y, 60 for Z), as the point fixes
  // only the coordinate along that axis.
  static const int byPair[] = {64, 62, 64, 60, 62, 60};
  return {145, 1, false, byPair[pairIndex(plane, axis)], kThirdPlanePicture};
}

namespace {

// Centres cross into hit records as single-precision numbers.
Vector3 asHit(const Vector3& p) {
  return {double(float(p.x)), double(float(p.y)), double(float(p.z))};
}

}  // namespace

std::optional<CoordSystem> planeSystem(const std::array<Vector3, 3>& reported,
                                       const CurrentAlignment& alignment) {
  const Vector3 p0 = toMachine(alignment, asHit(reported[0]));
  const Vector3 p1 = toMachine(alignment, asHit(reported[1]));
  const Vector3 p2 = toMachine(alignment, asHit(reported[2]));
  if (!spansPlane(p0, p1, p2)) return std::nullopt;
  const CoordSystem system = systemFromThreePoints(p0, p1, p2);
  if (!isFinite(system)) return std::nullopt;
  return system;
}

std::optional<PlaneLine> lineInPlane(const CoordSystem& plane,
                                     const std::array<Vector3, 2>& reported,
                                     const CurrentAlignment& alignment) {
  const Vector3 m0 = toMachine(alignment, asHit(reported[0]));
  const Vector3 m1 = toMachine(alignment, asHit(reported[1]));
  Vector3 q0 = toSystem(plane, m0);
  Vector3 q1 = toSystem(plane, m1);
  // Dropping z in the plane's own frame moves each position along the normal onto the plane.
  q0.z = 0.0;
  q1.z = 0.0;
  PlaneLine line;
  line.first = fromSystem(plane, q0);
  line.second = fromSystem(plane, q1);
  // along / apart is the cosine of the angle between line and plane: positions 10 apart with
  // heights differing by 6 give 8 / 10 = 0.8. The tests below are negated so that NaN fails them
  // too.
  const double along = length(line.second - line.first);
  const double apart = length(m1 - m0);
  // Coincident positions, or a line that stands (nearly) on the plane, give no
  // direction in it.
  if (!(apart > 0.0) || !(along / apart >= kCollinearSine)) return std::nullopt;
  line.direction = (line.second - line.first) / along;
  if (!isFinite(line.direction)) return std::nullopt;
  return line;
}

// The line direction is kept unchanged, and the last cross product of each branch rebuilds the
// normal's axis from the other two. The factor order keeps the axes right-handed: for XY with X, n
// = (0,0,1) and d = (1,0,0) give y = (0,1,0) and z = (0,0,1). Nothing is normalised, so n and d
// must be perpendicular unit vectors.
std::optional<Matrix3> alignmentAxes(int plane, int axis, const Vector3& n, const Vector3& d) {
  Vector3 x, y, z;
  if (plane == kPlaneXY && axis == kAxisX) {
    x = d;
    y = cross(n, d);
    z = cross(d, y);
  } else if (plane == kPlaneXY && axis == kAxisY) {
    y = d;
    x = cross(d, n);
    z = cross(x, d);
  } else if (plane == kPlaneXZ && axis == kAxisX) {
    x = d;
    z = cross(d, n);
    y = cross(z, d);
  } else if (plane == kPlaneXZ && axis == kAxisZ) {
    z = d;
    x = cross(n, d);
    y = cross(d, x);
  } else if (plane == kPlaneYZ && axis == kAxisY) {
    y = d;
    z = cross(n, d);
    x = cross(d, z);
  } else if (plane == kPlaneYZ && axis == kAxisZ) {
    z = d;
    y = cross(d, n);
    x = cross(y, d);
  } else {
    return std::nullopt;
  }
  Matrix3 columns;
  setColumn(columns, 0, x);
  setColumn(columns, 1, y);
  setColumn(columns, 2, z);
  const Matrix3 rotation = transpose(columns);
  if (!isFinite(rotation)) return std::nullopt;
  return rotation;
}

CoordSystem planeLinePointSystem(const Matrix3& rotation, const Vector3& origin,
                                 const Vector3& offset) {
  CoordSystem cs;
  cs.rotation = rotation;
  cs.translation = Vector3{} - rotation * origin - offset;
  return cs;
}

CoordSystem threePlaneSystem(int plane, int axis, const Matrix3& rotation,
                             const Vector3& planeTranslation, const Vector3& planePoint,
                             const Vector3& linePoint, const Vector3& point,
                             const Vector3& offset) {
  const Vector3 p1 = planeTranslation + rotation * planePoint;
  const Vector3 q2 = planeTranslation + rotation * linePoint;
  const Vector3 q3 = planeTranslation + rotation * point;
  const int normal = normalAxis(plane);
  // The remaining axis, across the line in the plane: XY with a line along X gives 3 - 2 - 0 = 1,
  // Y.
  const int other = 3 - normal - axis;
  Vector3 v;
  v[axis] = q3[axis];
  v[other] = q2[other];
  v[normal] = p1[normal];
  const Matrix3 inverse = transpose(rotation);
  // The transpose inverts the rotation because its rows are perpendicular unit vectors.
  // planeTranslation was added to all three points above and is taken off again here, so it
  // cancels out of the origin.
  const Vector3 origin = inverse * v - inverse * planeTranslation;
  return planeLinePointSystem(rotation, origin, offset);
}
