/*
 * Fits a probe tip offset, a sphere centre and optionally the sphere radius to a set of touches by
 * damped least squares (Levenberg-Marquardt). Touches are first turned into flange positions with
 * rotation matrices, and a centre given as exactly zero is replaced by an algebraic estimate. The
 * loop then solves damped normal equations, keeps a step only if the summed squared error does not
 * grow, and adjusts the damping accordingly. Afterwards the Jacobian at the final point decides
 * whether the touches really fix the unknowns, and only then are values and statistics filled in.
 * The functions keep no state between calls.
 */
#include "calib/floating_sphere_solver.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/linear_solve.h"

namespace calib {

namespace {

constexpr int kMaxIterations = 200;
// Compared with the largest change of any single unknown in a step.
constexpr double kStepTolerance = 1e-12;
// Smallest pivot of the scaled normal matrix taken as determined (a
// condition number of about 1e8).
constexpr double kConditionFloor = 1e-8;
// Offsets into the parameter vector and the Jacobian rows. The radius is last so that holding it
// fixed just means working with the first six columns; the rows stay seven wide either way.
constexpr int kTip = 0, kCentre = 3, kRadius = 6;

using Vec = std::array<double, 3>;

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

struct Prepared {
  Vec flange;
  // Row-major, flange to machine.
  std::array<double, 9> rotation;
};

// Residuals and, when wanted, the Jacobian rows (unknowns tip, centre, radius).
double evaluate(const std::vector<Prepared>& touches, const std::array<double, 7>& p,
                double probeRadius, std::vector<double>& r, std::vector<double>* jacobian) {
  double cost = 0;
  r.resize(touches.size());
  if (jacobian) jacobian->assign(touches.size() * 7, 0.0);
  for (std::size_t i = 0; i < touches.size(); ++i) {
    const Prepared& t = touches[i];
    const auto& m = t.rotation;
    Vec d;
    // Vector from the sphere centre to the probe-ball centre: flange position plus rotated tip,
    // minus centre.
    for (int k = 0; k < 3; ++k)
      d[k] = t.flange[k] + m[k * 3] * p[kTip] + m[k * 3 + 1] * p[kTip + 1] +
             m[k * 3 + 2] * p[kTip + 2] - p[kCentre + k];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Positive when the ball centre lies too far out. With a sphere radius of 1, a probe radius of
    // 0.25 and a distance of 1.2505 the residual is 0.0005.
    r[i] = length - (p[kRadius] + probeRadius);
    cost += r[i] * r[i];
    if (!jacobian) continue;
    double* row = jacobian->data() + i * 7;
    // A ball centre exactly on the sphere centre has no direction; zeros avoid a division by zero.
    const Vec u = length > 0 ? Vec{d[0] / length, d[1] / length, d[2] / length} : Vec{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      // The tip moves with the flange, so its derivative is the unit direction turned back into
      // the flange frame, that is, u times the columns of the rotation.
      row[kTip + k] = u[0] * m[k] + u[1] * m[3 + k] + u[2] * m[6 + k];
      row[kCentre + k] = -u[k];
    }
    row[kRadius] = -1.0;
  }
  return cost;
}

// The centre of the sphere that best fits the points algebraically:
// |p|^2 = 2 p.c + k, linear in c and k.
bool algebraicCentre(const std::vector<Prepared>& touches, Vec& centre) {
  double a[16] = {};
  double b[4] = {};
  for (const Prepared& t : touches) {
    // The tip offset is left out, so this is only a rough start. In one dimension, positions 0 and
    // 2 give 0 = k and 4 = 4c + k, hence c = 1.
    const double row[4] = {2 * t.flange[0], 2 * t.flange[1], 2 * t.flange[2], 1.0};
    const double rhs =
        t.flange[0] * t.flange[0] + t.flange[1] * t.flange[1] + t.flange[2] * t.flange[2];
    for (int i = 0; i < 4; ++i) {
      b[i] += row[i] * rhs;
      for (int j = 0; j < 4; ++j) a[i * 4 + j] += row[i] * row[j];
    }
  }
  double x[4];
  if (!solveLinear(a, b, x, 4)) return false;
  centre = {x[0], x[1], x[2]};
  return true;
}

// Whether the touches fix every unknown: the normal matrix, scaled to unit
// diagonal, must keep a clear pivot in each column (Cholesky). Touches that
// leave a direction free (one probe orientation for all, or every touch along
// the probe's axis) would give a result that fits them and is still wrong.
bool wellDetermined(const std::vector<double>& jac, std::size_t rows, int unknowns) {
  // Packed with a stride of `unknowns`, while the Jacobian rows read below always advance by 7.
  double n[49] = {};
  for (std::size_t i = 0; i < rows; ++i) {
    const double* row = jac.data() + i * 7;
    for (int a = 0; a < unknowns; ++a)
      for (int b = 0; b < unknowns; ++b) n[a * unknowns + b] += row[a] * row[b];
  }
  double scale[7];
  for (int a = 0; a < unknowns; ++a) {
    // A zero diagonal means that no residual reacts to this unknown. The negated test also catches
    // NaN.
    if (!(n[a * unknowns + a] > 0)) return false;
    scale[a] = 1.0 / std::sqrt(n[a * unknowns + a]);
  }
  for (int a = 0; a < unknowns; ++a)
    for (int b = 0; b < unknowns; ++b) n[a * unknowns + b] *= scale[a] * scale[b];
  for (int k = 0; k < unknowns; ++k) {
    // What remains of this column once the earlier ones are accounted for. Two unknowns with
    // identical effect have a scaled product of 1, so the second pivot is 1 - 1 = 0 and the fit is
    // rejected.
    double pivot = n[k * unknowns + k];
    for (int j = 0; j < k; ++j) pivot -= n[k * unknowns + j] * n[k * unknowns + j];
    if (pivot < kConditionFloor) return false;
    const double root = std::sqrt(pivot);
    n[k * unknowns + k] = root;
    for (int i = k + 1; i < unknowns; ++i) {
      double v = n[i * unknowns + k];
      for (int j = 0; j < k; ++j) v -= n[i * unknowns + j] * n[k * unknowns + j];
      n[i * unknowns + k] = v / root;
    }
  }
  return true;
}

double distance(const Vec& p, const double* q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

}  // namespace

// Takes degrees and returns the matrix row by row, as evaluate() indexes it. For a = 90, b = c = 0
// it is 0, -1, 0, 1, 0, 0, 0, 0, 1 up to rounding.
std::array<double, 9> flangeRotation(double a, double b, double c) {
  const double ca = std::cos(radians(a)), sa = std::sin(radians(a));
  const double cb = std::cos(radians(b)), sb = std::sin(radians(b));
  const double cc = std::cos(radians(c)), sc = std::sin(radians(c));
  // Rz(a) * Rx(b) * Rz(c).
  return {ca * cc - sa * cb * sc,
          -ca * sc - sa * cb * cc,
          sa * sb,
          sa * cc + ca * cb * sc,
          -sa * sc + ca * cb * cc,
          -ca * sb,
          sb * sc,
          sb * cc,
          cb};
}

SphereSolveResult solveFloatingSphere(std::span<const SphereTouch> input,
                                      const SphereSolveStart& start,
                                      const std::function<bool()>& stop) {
  SphereSolveResult result;
  const int unknowns = start.solveRadius ? 7 : 6;
  // Needs at least one touch more than unknowns, so the degrees of freedom that divide the cost
  // later are never below one: 8 touches for 7 unknowns leave 1.
  if (static_cast<int>(input.size()) <= unknowns) return result;

  std::vector<Prepared> touches;
  touches.reserve(input.size());
  for (const SphereTouch& t : input) {
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z) || !std::isfinite(t.a) ||
        !std::isfinite(t.b) || !std::isfinite(t.c))
      return result;
    touches.push_back({{t.x, t.y, t.z}, flangeRotation(t.a, t.b, t.c)});
  }

  Vec centre = start.centre;
  // Exact zeros stand for "centre not known", so a start centre truly at the origin is estimated
  // as well.
  if (centre == Vec{0, 0, 0} && !algebraicCentre(touches, centre)) return result;
  std::array<double, 7> p = {start.tip[0], start.tip[1], start.tip[2],      centre[0],
                             centre[1],    centre[2],    start.sphereRadius};

  std::vector<double> r;
  std::vector<double> jac;
  double cost = evaluate(touches, p, start.probeRadius, r, &jac);
  double lambda = 1e-3;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    // Polled once per iteration, before any work, so a stop takes effect after at most the current
    // iteration.
    if (stop && stop()) {
      result.stopped = true;
      return result;
    }
    result.iterations = iteration + 1;
    // Normal equations of the free unknowns.
    double jtj[49] = {};
    double jtr[7] = {};
    for (std::size_t i = 0; i < touches.size(); ++i) {
      const double* row = jac.data() + i * 7;
      for (int a = 0; a < unknowns; ++a) {
        jtr[a] += row[a] * r[i];
        for (int b = 0; b < unknowns; ++b) jtj[a * unknowns + b] += row[a] * row[b];
      }
    }
    bool improved = false;
    double step = 0;
    // Raises the damping tenfold after a failed attempt, giving shorter steps. Twelve failures
    // from 1e-3 bring it to 1e9, and the outer loop then ends. The value carries over between
    // iterations.
    for (int attempt = 0; attempt < 12 && !improved; ++attempt) {
      double damped[49];
      std::copy(std::begin(jtj), std::end(jtj), damped);
      for (int a = 0; a < unknowns; ++a)
        damped[a * unknowns + a] += lambda * std::max(jtj[a * unknowns + a], 1e-12);
      double rhs[7];
      for (int a = 0; a < unknowns; ++a) rhs[a] = -jtr[a];
      double delta[7] = {};
      if (!solveLinear(damped, rhs, delta, unknowns)) {
        lambda *= 10;
        continue;
      }
      std::array<double, 7> trial = p;
      step = 0;
      for (int a = 0; a < unknowns; ++a) {
        trial[a] += delta[a];
        step = std::max(step, std::abs(delta[a]));
      }
      std::vector<double> trialR;
      const double trialCost = evaluate(touches, trial, start.probeRadius, trialR, nullptr);
      // Equal cost is accepted, so a tiny step at the minimum counts as improved and the loop can
      // end through the step tolerance.
      if (std::isfinite(trialCost) && trialCost <= cost) {
        p = trial;
        // Evaluated again to get the Jacobian, which trials skip. This keeps r and jac in step
        // with p, as the final check and statistics rely on.
        cost = evaluate(touches, p, start.probeRadius, r, &jac);
        lambda = std::max(lambda / 10, 1e-12);
        improved = true;
      } else {
        lambda *= 10;
      }
    }
    if (!improved || step < kStepTolerance) break;
  }

  const double dof = static_cast<double>(touches.size()) - unknowns;
  result.solved =
      std::isfinite(cost) && p[kRadius] > 0 && wellDetermined(jac, touches.size(), unknowns);
  if (!result.solved) return result;
  result.tip = {p[0], p[1], p[2]};
  result.centre = {p[3], p[4], p[5]};
  result.sphereRadius = p[kRadius];
  // For 9 touches, 7 unknowns and a cost of 2e-6, the variance is 1e-6 and the result 0.002.
  result.twoSigma = 2.0 * std::sqrt(cost / dof);
  result.minError = std::abs(r.front());
  result.maxError = 0;
  for (double e : r) {
    result.minError = std::min(result.minError, std::abs(e));
    result.maxError = std::max(result.maxError, std::abs(e));
  }
  result.probeAdjust = distance(start.tip, p.data());
  // Measured from the centre as passed in, not from the algebraic estimate.
  result.sphereAdjust = distance(start.centre, p.data() + kCentre);
  return result;
}

}  // namespace calib
