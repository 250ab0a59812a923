/*
 * Fits circles and spheres to measured points by linear least squares and turns a measured group
 * into a centre, radius and deviation. The group functions split off the compensation point, run
 * the algebraic fit on the curve or surface points, then correct the radius by the tip radius. A
 * circle is fitted in its plane's coordinates and its centre mapped back afterwards; a sphere
 * stays in the incoming coordinates. Output records are written only on success.
 */
#include "geometry/feature_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/linear_solve.h"

namespace {

// Plane points, circle points, compensation point.
constexpr std::size_t kMinCircleGroup = 7;
constexpr std::size_t kMinSphereGroup = 5;

}  // namespace

// An empty span would divide by zero and give NaN components, so fitSphereAlgebraic checks its
// count before calling this.
Vector3 meanOf(std::span<const Vector3> points) {
  Vector3 sum;
  for (const Vector3& p : points) sum = sum + p;
  return sum / static_cast<double>(points.size());
}

bool fitCircleAlgebraic(std::span<const Vector3> points, CircleFit& fit) {
  const std::size_t m = points.size();
  if (m < 3) return false;
  // The sums are formed about the mean of the points. The algebraic residual
  // |p - c|^2 - r^2 does not change under a shift, so the solution is the same,
  // but the sums no longer cancel when the circle lies far from the origin.
  double ox = 0.0, oy = 0.0;
  for (const Vector3& p : points) {
    ox += p.x;
    oy += p.y;
  }
  ox /= static_cast<double>(m);
  oy /= static_cast<double>(m);
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxxx = 0, syyy = 0, sxxy = 0, sxyy = 0;
  for (const Vector3& p : points) {
    const double x = p.x - ox, y = p.y - oy;
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
    sxxx += x * x * x;
    syyy += y * y * y;
    sxxy += x * x * y;
    sxyy += x * y * y;
  }
  // Normal equations for the unknowns D, E and F. The points (1,0), (-1,0), (0,1), (0,-1) give D =
  // E = 0 and F = -4/4 = -1, hence centre (0,0) and radius sqrt(0 + 1) = 1.
  const double a[9] = {sxx, sxy, sx, sxy, syy, sy, sx, sy, static_cast<double>(m)};
  const double b[3] = {-(sxxx + sxyy), -(sxxy + syyy), -(sxx + syy)};
  double def[3];
  if (!solveLinear(a, b, def, 3)) return false;
  const double cx = def[0] / -2.0, cy = def[1] / -2.0;
  const double radius = std::sqrt((def[0] * def[0] + def[1] * def[1]) / 4.0 - def[2]);
  // A negative value under the root gives NaN, which is rejected here before fit is touched.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return false;
  fit = {cx + ox, cy + oy, radius};
  return true;
}

bool fitSphereAlgebraic(std::span<const Vector3> points, SphereFit& fit) {
  const std::size_t m = points.size();
  if (m < 4) return false;
  // Sums about the mean, as for the circle.
  const Vector3 o = meanOf(points);
  double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  double sxxx = 0, syyy = 0, szzz = 0, sxyy = 0, sxzz = 0, sxxy = 0, syzz = 0, sxxz = 0, syyz = 0;
  for (const Vector3& p : points) {
    const double x = p.x - o.x, y = p.y - o.y, z = p.z - o.z;
    sx += x;
    sy += y;
    sz += z;
    sxx += x * x;
    syy += y * y;
    szz += z * z;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
    sxxx += x * x * x;
    syyy += y * y * y;
    szzz += z * z * z;
    sxyy += x * y * y;
    sxzz += x * z * z;
    sxxy += x * x * y;
    syzz += y * z * z;
    sxxz += x * x * z;
    syyz += y * y * z;
  }
  const double a[16] = {sxx, sxy, sxz, sx, sxy, syy, syz, sy,
                        sxz, syz, szz, sz, sx,  sy,  sz,  static_cast<double>(m)};
  const double b[4] = {-(sxxx + sxyy + sxzz), -(sxxy + syyy + syzz), -(sxxz + syyz + szzz),
                       -(sxx + syy + szz)};
  double d[4];
  if (!solveLinear(a, b, d, 4)) return false;
  const Vector3 c{d[0] / -2.0, d[1] / -2.0, d[2] / -2.0};
  // Completing the square gives radius^2 = |c|^2 - d[3], with c still relative to the mean; o is
  // added back only in the stored centre.
  const double radius = std::sqrt(dot(c, c) - d[3]);
  if (!isFinite(c) || !std::isfinite(radius)) return false;
  fit = {c + o, radius};
  return true;
}

bool circleFromGroup(std::span<const Vector3> group, double tipRadius, FeatureRecord& feature) {
  // The group: first three points span the plane, the last is the compensation
  // point, the ones between lie on the circle.
  if (group.size() < kMinCircleGroup) return false;
  // These three points only define the plane and take no part in the circle fit.
  const CoordSystem plane = systemFromThreePoints(group[0], group[1], group[2]);
  if (!isFinite(plane)) return false;

  std::vector<Vector3> local;
  local.reserve(group.size() - 3);
  for (std::size_t i = 3; i < group.size(); ++i) local.push_back(toSystem(plane, group[i]));
  const Vector3 compensation = local.back();
  const std::span<const Vector3> circlePoints(local.data(), local.size() - 1);

  CircleFit fit;
  if (!fitCircleAlgebraic(circlePoints, fit)) return false;

  // Only the in-plane distance decides. With tip radius 1, a fitted radius of 11 and d = 15 gives
  // 11 - 1 = 10, while a fitted radius of 9 and d = 4 gives 9 + 1 = 10.
  const double d = std::hypot(compensation.x - fit.cx, compensation.y - fit.cy);
  // Outside the circle: a boss; on or inside it: a hole.
  const double radius = d > fit.radius ? fit.radius - tipRadius : fit.radius + tipRadius;
  // Local z is the signed distance from the plane. The centre moves one tip radius away from the
  // compensation point's side; a point exactly in the plane gives +tipRadius.
  const double localZ = compensation.z > 0.0 ? -tipRadius : tipRadius;

  // This deviation is signed, so it starts below any real value; the size check guarantees at
  // least three circle points to replace it.
  double deviation = -HUGE_VAL;
  for (const Vector3& p : circlePoints)
    deviation = std::max(deviation, std::hypot(fit.cx - p.x, fit.cy - p.y) - fit.radius);

  feature.plane = plane;
  feature.center = fromSystem(plane, {fit.cx, fit.cy, localZ});
  feature.radius = radius;
  feature.deviation = deviation;
  return true;
}

bool sphereFromGroup(std::span<const Vector3> group, double tipRadius, FeatureRecord& feature) {
  if (group.size() < kMinSphereGroup) return false;
  const Vector3 compensation = group.back();
  const std::span<const Vector3> spherePoints = group.first(group.size() - 1);

  SphereFit fit;
  if (!fitSphereAlgebraic(spherePoints, fit)) return false;

  const double d = length(compensation - fit.center);
  double deviation = 0.0;
  for (const Vector3& p : spherePoints)
    deviation = std::max(deviation, std::fabs(length(p - fit.center) - fit.radius));

  feature.center = fit.center;
  feature.radius = d > fit.radius ? fit.radius - tipRadius : fit.radius + tipRadius;
  feature.deviation = deviation;
  return true;
}
