#include "calib/block_solver.h"

#include <array>
#include <cmath>
#include <vector>

#include "geometry/linear_solve.h"
#include "geometry/matrix3.h"

namespace calib {

namespace {

constexpr int kUnknowns = 9;  // tip (3), block origin (3), block turn (3)
constexpr int kMaxIterations = 200;

struct Touch {
  int group = 0;
  Vector3 flange{};
  Matrix3 turn{};
};

// How a face's touches are measured: component `axis` of the ball centre in
// the block frame, times `sign`, equals `offset` when the ball touches.
struct Face {
  int axis;
  double sign;
  double offset;
};

std::array<Face, BLOCK_GROUPS> faces(double radius, double width, double length) {
  return {{{2, 1.0, radius},
           {1, -1.0, radius},
           {0, 1.0, width + radius},
           {1, 1.0, length + radius},
           {0, -1.0, radius}}};
}

Vector3 column(const Matrix3& m, int c) {
  return m.columns[c];
}

// Rotation by the vector w (radians).
Matrix3 turnBy(const Vector3& w) {
  const double angle = length(w);
  if (angle < 1e-300) return Matrix3::identity();
  const Vector3 k = w / angle;
  const double s = std::sin(angle), c = std::cos(angle), v = 1.0 - c;
  Matrix3 r;
  r(0, 0) = c + k.x * k.x * v;
  r(0, 1) = k.x * k.y * v - k.z * s;
  r(0, 2) = k.x * k.z * v + k.y * s;
  r(1, 0) = k.y * k.x * v + k.z * s;
  r(1, 1) = c + k.y * k.y * v;
  r(1, 2) = k.y * k.z * v - k.x * s;
  r(2, 0) = k.z * k.x * v - k.y * s;
  r(2, 1) = k.z * k.y * v + k.x * s;
  r(2, 2) = c + k.z * k.z * v;
  return r;
}

struct Model {
  std::vector<Touch> touches;
  std::array<Face, BLOCK_GROUPS> face{};

  // Residuals and (optionally) the Jacobian rows for tip, origin and the
  // block axes (columns of axes), the turn taken about the block's own axes.
  double evaluate(const Vector3& tip, const Vector3& origin, const Matrix3& axes,
                  std::vector<double>* residuals, std::vector<double>* jacobian) const {
    double sum = 0.0;
    if (residuals) residuals->assign(touches.size(), 0.0);
    if (jacobian) jacobian->assign(touches.size() * kUnknowns, 0.0);
    for (size_t i = 0; i < touches.size(); ++i) {
      const Touch& t = touches[i];
      const Face& f = face[size_t(t.group)];
      const Vector3 centre = t.flange + t.turn * tip;
      const Vector3 axis = column(axes, f.axis);
      const Vector3 local = transpose(axes) * (centre - origin);
      const double r = f.sign * dot(axis, centre - origin) - f.offset;
      sum += r * r;
      if (residuals) (*residuals)[i] = r;
      if (!jacobian) continue;
      double* row = jacobian->data() + i * kUnknowns;
      for (int j = 0; j < 3; ++j) {
        row[j] = f.sign * dot(axis, column(t.turn, j));
        row[3 + j] = -f.sign * axis[j];
      }
      // d(local)/dw = [local]x for axes * turnBy(w).
      const double skew[3][3] = {
          {0.0, -local.z, local.y}, {local.z, 0.0, -local.x}, {-local.y, local.x, 0.0}};
      for (int j = 0; j < 3; ++j) row[6 + j] = f.sign * skew[f.axis][j];
    }
    return sum;
  }
};

Vector3 meanCentre(const Model& m, int group, const Vector3& tip) {
  Vector3 sum{};
  int n = 0;
  for (const Touch& t : m.touches)
    if (t.group == group) {
      sum = sum + t.flange + t.turn * tip;
      ++n;
    }
  return sum / double(n);
}

// The normal of the top face: the widest pair of spokes from the centre of
// the touches gives it well enough for a start.
Vector3 topNormal(const Model& m, const Vector3& tip) {
  const Vector3 c = meanCentre(m, 0, tip);
  std::vector<Vector3> spokes;
  for (const Touch& t : m.touches)
    if (t.group == 0) spokes.push_back(t.flange + t.turn * tip - c);
  Vector3 best{};
  for (size_t i = 0; i < spokes.size(); ++i)
    for (size_t j = i + 1; j < spokes.size(); ++j) {
      const Vector3 n = cross(spokes[i], spokes[j]);
      if (length(n) > length(best)) best = n;
    }
  return best;
}

// A start for the block from the ball centres with the given tip; false for
// a walk round the sides the wrong way or touches that span no face.
bool startFrame(const Model& m, const Vector3& tip, Vector3* origin, Matrix3* axes) {
  Vector3 z = topNormal(m, tip);
  if (!(length(z) > 1e-9)) return false;
  normalize(z);
  Vector3 sides{};
  for (int g = 1; g < BLOCK_GROUPS; ++g) sides = sides + meanCentre(m, g, tip);
  if (dot(z, sides / 4.0 - meanCentre(m, 0, tip)) > 0.0) z = z * -1.0;
  const Vector3 across = meanCentre(m, 2, tip) - meanCentre(m, 4, tip);
  Vector3 x = across - z * dot(z, across);
  if (!(length(x) > 1e-9)) return false;
  normalize(x);
  const Vector3 y = cross(z, x);
  if (dot(y, meanCentre(m, 3, tip) - meanCentre(m, 1, tip)) <= 0.0) return false;
  setColumn(*axes, 0, x);
  setColumn(*axes, 1, y);
  setColumn(*axes, 2, z);
  // Each face puts the origin's coordinate along its axis where it says.
  Vector3 along{};
  int counts[3] = {0, 0, 0};
  for (const Touch& t : m.touches) {
    const Face& f = m.face[size_t(t.group)];
    const double at = dot(column(*axes, f.axis), t.flange + t.turn * tip);
    along[f.axis] += at - f.sign * f.offset;
    ++counts[f.axis];
  }
  for (int k = 0; k < 3; ++k) along[k] /= counts[k];
  *origin = x * along.x + y * along.y + z * along.z;
  return true;
}

// With the block axes held, the face distances are linear in the tip and the
// origin: their least-squares values.
bool linearTipAndOrigin(const Model& m, const Matrix3& axes, Vector3* tip, Vector3* origin) {
  double a[36] = {};
  double b[6] = {};
  for (const Touch& t : m.touches) {
    const Face& f = m.face[size_t(t.group)];
    const Vector3 axis = column(axes, f.axis);
    double row[6];
    for (int j = 0; j < 3; ++j) {
      row[j] = f.sign * dot(axis, column(t.turn, j));
      row[3 + j] = -f.sign * axis[j];
    }
    const double rhs = f.offset - f.sign * dot(axis, t.flange);
    for (int r = 0; r < 6; ++r) {
      b[r] += row[r] * rhs;
      for (int c = 0; c < 6; ++c) a[r * 6 + c] += row[r] * row[c];
    }
  }
  double x[6];
  if (!solveLinear(a, b, x, 6)) return false;
  *tip = {x[0], x[1], x[2]};
  *origin = {x[3], x[4], x[5]};
  return isFinite(*tip) && isFinite(*origin);
}

// Whether the touches determine all nine unknowns: the normal matrix, scaled
// to a unit diagonal, must stay well away from singular.
bool determined(const std::vector<double>& jac, size_t rows) {
  double a[kUnknowns][kUnknowns] = {};
  for (size_t i = 0; i < rows; ++i)
    for (int r = 0; r < kUnknowns; ++r)
      for (int c = 0; c < kUnknowns; ++c)
        a[r][c] += jac[i * kUnknowns + r] * jac[i * kUnknowns + c];
  double scale[kUnknowns];
  for (int r = 0; r < kUnknowns; ++r) {
    if (!(a[r][r] > 0.0)) return false;
    scale[r] = 1.0 / std::sqrt(a[r][r]);
  }
  for (int r = 0; r < kUnknowns; ++r)
    for (int c = 0; c < kUnknowns; ++c) a[r][c] *= scale[r] * scale[c];
  // Cholesky: a pivot near zero means a direction the touches do not see.
  for (int k = 0; k < kUnknowns; ++k) {
    double d = a[k][k];
    for (int j = 0; j < k; ++j) d -= a[k][j] * a[k][j];
    if (!(d > 1e-10)) return false;
    a[k][k] = std::sqrt(d);
    for (int r = k + 1; r < kUnknowns; ++r) {
      double s = a[r][k];
      for (int j = 0; j < k; ++j) s -= a[r][j] * a[k][j];
      a[r][k] = s / a[k][k];
    }
  }
  return true;
}

bool finite(const BlockPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.a) &&
         std::isfinite(p.b) && std::isfinite(p.c);
}

}  // namespace

std::optional<BlockSolution> solveBlock(const BlockPointBuffer& points, double tipDiameter,
                                        const Vector3& startTip, double width, double length) {
  if (!(width > 0.0) || !(length > 0.0) || !(tipDiameter >= 0.0) || !std::isfinite(width) ||
      !std::isfinite(length) || !std::isfinite(tipDiameter) || !isFinite(startTip))
    return std::nullopt;
  Model m;
  m.face = faces(tipDiameter / 2.0, width, length);
  for (int g = 0; g < BLOCK_GROUPS; ++g) {
    const int count = g == 0 ? BLOCK_TOP_POINTS : BLOCK_SIDE_POINTS;
    for (int s = 0; s < count; ++s) {
      const BlockPoint& p = points.groups[g][s];
      if (!finite(p)) return std::nullopt;
      const CoordSystem pose = poseToSystem(DoublePose{p.x, p.y, p.z, p.a, p.b, p.c});
      m.touches.push_back({g, pose.translation, pose.rotation});
    }
  }

  // Start: the block from the ball centres of the start tip, then tip and
  // origin for those axes, twice over, so that a start tip far from the true
  // one (a new probe) still gives a start close enough for the full fit.
  Vector3 tip = startTip;
  Vector3 origin{};
  Matrix3 axes = Matrix3::identity();
  for (int round = 0; round < 2; ++round) {
    if (!startFrame(m, tip, &origin, &axes)) return std::nullopt;
    Vector3 t = tip, o = origin;
    if (linearTipAndOrigin(m, axes, &t, &o)) {
      tip = t;
      origin = o;
    }
  }

  std::vector<double> res, jac;
  double cost = m.evaluate(tip, origin, axes, &res, &jac);
  double lambda = 1e-3;
  int iterations = 0;
  bool converged = false;
  while (iterations < kMaxIterations) {
    ++iterations;
    double a[kUnknowns * kUnknowns] = {};
    double g[kUnknowns] = {};
    for (size_t i = 0; i < res.size(); ++i) {
      const double* row = jac.data() + i * kUnknowns;
      for (int r = 0; r < kUnknowns; ++r) {
        g[r] -= row[r] * res[i];
        for (int c = 0; c < kUnknowns; ++c) a[r * kUnknowns + c] += row[r] * row[c];
      }
    }
    bool stepped = false;
    while (lambda < 1e12) {
      double damped[kUnknowns * kUnknowns];
      for (int k = 0; k < kUnknowns * kUnknowns; ++k) damped[k] = a[k];
      for (int k = 0; k < kUnknowns; ++k)
        damped[k * kUnknowns + k] += lambda * std::max(a[k * kUnknowns + k], 1e-12);
      double step[kUnknowns];
      if (!solveLinear(damped, g, step, kUnknowns)) {
        lambda *= 10.0;
        continue;
      }
      const Vector3 t = tip + Vector3{step[0], step[1], step[2]};
      const Vector3 o = origin + Vector3{step[3], step[4], step[5]};
      const Matrix3 q = axes * turnBy({step[6], step[7], step[8]});
      const double trial = m.evaluate(t, o, q, nullptr, nullptr);
      double largest = 0.0;
      for (double s : step) largest = std::max(largest, std::fabs(s));
      if (trial <= cost) {
        tip = t;
        origin = o;
        axes = q;
        const double before = cost;
        cost = m.evaluate(tip, origin, axes, &res, &jac);
        lambda = std::max(lambda / 10.0, 1e-12);
        stepped = true;
        if (largest < kBlockTolerance || before - cost <= 1e-24 + 1e-15 * before) converged = true;
        break;
      }
      if (largest < kBlockTolerance) {
        converged = true;
        break;
      }
      lambda *= 10.0;
    }
    if (converged || !stepped) {
      converged = converged || lambda >= 1e12;
      break;
    }
  }
  if (!converged || !isFinite(tip) || !isFinite(origin) || !isFinite(axes)) return std::nullopt;
  if (!determined(jac, res.size())) return std::nullopt;

  BlockSolution out;
  out.tip = tip;
  out.frame.rotation = transpose(axes);
  out.frame.translation = (out.frame.rotation * origin) * -1.0;
  const DoublePose pose = systemToDoublePose(out.frame);
  out.pose = {pose.x, pose.y, pose.z, pose.a, pose.b, pose.c};
  const double dof = double(res.size()) - kUnknowns;
  out.twoSigma = 2.0 * std::sqrt(cost / dof);
  for (double r : res) out.maxError = std::max(out.maxError, std::fabs(r));
  out.iterations = iterations;
  if (!std::isfinite(out.twoSigma)) return std::nullopt;
  return out;
}

}  // namespace calib
