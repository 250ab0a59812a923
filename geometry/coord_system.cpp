#include "geometry/coord_system.h"
#include "geometry/units.h"

#include <cmath>
#include <numbers>

namespace {

// The controller link carries float angles; the factor is the float constant.
constexpr float kRadToDegFloat = 57.29578f;

// Rz(alpha)*Rx(beta)*Rz(gamma), angles in radians.
Matrix3 zxzRotation(double alpha, double beta, double gamma) {
  const double sa = std::sin(alpha), ca = std::cos(alpha);
  const double sb = std::sin(beta), cb = std::cos(beta);
  const double sg = std::sin(gamma), cg = std::cos(gamma);
  Matrix3 r;
  setColumn(r, 0, {cg * ca - sg * cb * sa, cg * sa + sg * cb * ca, sg * sb});
  setColumn(r, 1, {-sg * ca - cg * cb * sa, -sg * sa + cg * cb * ca, cg * sb});
  setColumn(r, 2, {sb * sa, -sb * ca, cb});
  return r;
}

struct Angles {
  double a, b, c;  // radians
};

// The Z-X-Z angles of a rotation. With the Z axes coinciding (b = 0) or
// opposite (b = 180 degrees) a and c cannot be told apart: a is 0 and the whole
// turn goes into c, so that zxzRotation gives the same rotation back.
Angles zxzAngles(const Matrix3& r, bool precise) {
  const double r22 = r(2, 2);
  // The double-precision form decides by sin b, which stays exact where the Z
  // axes are nearly parallel (cos b rounds to 1 there and acos loses digits).
  const double sinB = std::hypot(r(0, 2), r(1, 2));
  const bool parallel = precise ? sinB == 0.0 && r22 > 0.0 : r22 >= 1.0;
  const bool opposite = precise ? sinB == 0.0 && r22 <= 0.0 : r22 <= -1.0;
  if (parallel) return {0.0, 0.0, std::atan2(r(1, 0), r(0, 0))};
  // Rx(pi)*Rz(c) has first column (cos c, -sin c, 0).
  if (opposite) return {0.0, std::numbers::pi, std::atan2(-r(1, 0), r(0, 0))};
  const double b = precise ? std::atan2(sinB, r22) : std::acos(r22);
  const double a = std::atan2(r(0, 2), -r(1, 2));
  // Near b = 0 or 180 degrees the tilt entries of a computed rotation (a
  // product of frames, say) may be nothing but rounding noise, and a and c taken
  // each from its own pair need not add up to the turn about Z. There the turn
  // comes from the upper-left block, which stays well conditioned:
  //   r00 + r11 = cos(a + c)(1 + cos b),  r10 - r01 = sin(a + c)(1 + cos b)
  //   r00 - r11 = cos(a - c)(1 - cos b),  r10 + r01 = sin(a - c)(1 - cos b)
  // and c follows from a. Elsewhere both ways agree to rounding.
  constexpr double kNearPole = 1e-3;
  double c;
  if (sinB >= kNearPole)
    c = std::atan2(r(2, 0), r(2, 1));
  else if (r22 > 0.0)
    c = std::atan2(r(1, 0) - r(0, 1), r(0, 0) + r(1, 1)) - a;
  else
    c = a - std::atan2(r(1, 0) + r(0, 1), r(0, 0) - r(1, 1));
  return {a, b, std::remainder(c, 2.0 * std::numbers::pi)};
}

}  // namespace

CoordSystem poseToSystem(const PoseRecord& pose) {
  return poseToSystem(DoublePose{pose.x, pose.y, pose.z, pose.a, pose.b, pose.c});
}

CoordSystem poseToSystem(const DoublePose& pose) {
  CoordSystem cs;
  cs.rotation = zxzRotation(pose.a * kDegreesToRadians, pose.b * kDegreesToRadians,
                            pose.c * kDegreesToRadians);
  cs.translation = {pose.x, pose.y, pose.z};
  return cs;
}

PoseRecord systemToPose(const CoordSystem& cs) {
  const Angles angles = zxzAngles(cs.rotation, false);
  PoseRecord pose;
  pose.x = static_cast<float>(cs.translation.x);
  pose.y = static_cast<float>(cs.translation.y);
  pose.z = static_cast<float>(cs.translation.z);
  // The factor is a float, but the product is formed in double before rounding.
  pose.a = static_cast<float>(angles.a * kRadToDegFloat);
  pose.b = static_cast<float>(angles.b * kRadToDegFloat);
  pose.c = static_cast<float>(angles.c * kRadToDegFloat);
  return pose;
}

DoublePose systemToDoublePose(const CoordSystem& cs) {
  const Angles angles = zxzAngles(cs.rotation, true);
  return {cs.translation.x,
          cs.translation.y,
          cs.translation.z,
          angles.a * kRadiansToDegrees,
          angles.b * kRadiansToDegrees,
          angles.c * kRadiansToDegrees};
}

CoordSystem systemFromThreePoints(const Vector3& origin, const Vector3& xPoint,
                                  const Vector3& planePoint) {
  Vector3 x = xPoint - origin;
  const Vector3 v = planePoint - origin;
  Vector3 z = cross(x, v);
  normalize(x);
  normalize(z);
  const Vector3 y = cross(z, x);
  Matrix3 axes;
  setColumn(axes, 0, x);
  setColumn(axes, 1, y);
  setColumn(axes, 2, z);
  CoordSystem cs;
  cs.rotation = transpose(axes);
  cs.translation = (cs.rotation * origin) * -1.0;
  return cs;
}
