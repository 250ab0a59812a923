/*
 * Refines parameters by Gauss-Newton until the step is small, time runs out or cancellation is
 * requested, and applies this to a rigid three-point fit. Each pass evaluates the residual grid,
 * shifts one free parameter at a time to estimate derivatives, solves the normal equations and
 * subtracts the step. The solver and the derived model share the parameters vector, so residual
 * must read it afresh on each call. After solve, result() turns the refined parameters into a
 * system.
 */
#include "geometry/least_squares.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "geometry/linear_solve.h"
#include "geometry/units.h"

LeastSquaresModel::LeastSquaresModel(int32_t parameterCount, int32_t rows, int32_t columns,
                                     int32_t freeMask)
    : parameters(static_cast<std::size_t>(std::max(parameterCount, 0)), 0.0),
      parameterCount(parameterCount),
      rows(rows),
      columns(columns),
      freeMask(freeMask) {}

LeastSquaresModel::~LeastSquaresModel() = default;

double LeastSquaresModel::solve(const std::atomic<bool>* cancel, double tolerance,
                                int32_t timeLimitMs) {
  passes_ = 0;
  std::vector<int> freeIndex;
  // Free parameters are packed into consecutive unknowns: mask 5 with three parameters gives
  // indices 0 and 2. The mask has 32 bits, so parameters from index 32 on stay fixed.
  for (int32_t k = 0; k < parameterCount && k < 32; ++k)
    if ((static_cast<uint32_t>(freeMask) >> k) & 1u) freeIndex.push_back(k);
  const std::size_t f = freeIndex.size();
  const std::size_t cells = static_cast<std::size_t>(std::max(rows, 0)) * std::max(columns, 0);
  if (f == 0 || cells == 0) return -1.0;

  std::vector<double> normal, rhs, step, jacobian, r;
  std::vector<const double*> normalRows;
  try {
    normalRows.resize(f);
    normal.assign(f * f, 0.0);
    rhs.assign(f, 0.0);
    step.assign(f, 0.0);
    jacobian.assign(cells * f, 0.0);
    r.assign(cells, 0.0);
  } catch (const std::bad_alloc&) {
    return -1.0;
  }
  // Taken after the allocations, since resizing normal would invalidate these pointers.
  for (std::size_t k = 0; k < f; ++k) normalRows[k] = &normal[k * f];

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  double twoSigma = 0.0;
  for (;;) {
    ++passes_;
    double largest = -1e11, smallest = 1e11, sum = 0.0, sumSquares = 0.0;
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = 0; j < columns; ++j) {
        const double v = residual(i, j);
        r[static_cast<std::size_t>(i) * columns + j] = v;
        largest = std::max(largest, v);
        smallest = std::min(smallest, v);
        sum += v;
        sumSquares += v * v;
      }
    // Residuals 1 and 3 give sum 4 and sumSquares 10, so the variance is (10 - 8) / 1 = 2 and
    // twoSigma about 2.83. fabs guards against a tiny negative variance from rounding.
    const double n = static_cast<double>(cells);
    // With a single residual there is no spread; n - 1 = 0 would give NaN.
    twoSigma =
        cells > 1 ? 2.0 * std::sqrt(std::fabs((sumSquares - sum * sum / n) / (n - 1.0))) : 0.0;
    double delta = (largest - smallest) / 2.0;
    // The floor keeps h above zero when all residuals are equal, and the negated test lets NaN
    // take the floor too.
    if (!(delta > 0.005)) delta = 0.005;

    for (std::size_t k = 0; k < f; ++k) {
      double& p = parameters[freeIndex[k]];
      const double h = std::max(std::fabs(step[k]), delta);
      for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
          const std::size_t cell = static_cast<std::size_t>(i) * columns + j;
          const double saved = p;
          // residual sees the shift through the shared vector. Restoring the saved value, rather
          // than subtracting h, leaves no rounding error behind.
          p = saved + h;
          jacobian[cell * f + k] = (residual(i, j) - r[cell]) / h;
          p = saved;
        }
    }

    std::fill(normal.begin(), normal.end(), 0.0);
    std::fill(rhs.begin(), rhs.end(), 0.0);
    for (std::size_t cell = 0; cell < cells; ++cell) {
      const double* jRow = &jacobian[cell * f];
      for (std::size_t p = 0; p < f; ++p) {
        for (std::size_t q = p; q < f; ++q) normal[p * f + q] += jRow[p] * jRow[q];
        rhs[p] += jRow[p] * r[cell];
      }
    }
    for (std::size_t p = 0; p < f; ++p)
      for (std::size_t q = 0; q < p; ++q) normal[p * f + q] = normal[q * f + p];

    if (!solveLinearRows(normalRows.data(), rhs.data(), step.data(), static_cast<int>(f)))
      return -1.0;

    double maxStep = 0.0;
    for (std::size_t k = 0; k < f; ++k) {
      // The step s solves J^T J s = J^T r, and r(p - s) is about r - J s, hence the minus sign.
      parameters[freeIndex[k]] -= step[k];
      maxStep = std::max(maxStep, std::fabs(step[k]));
    }

    // The stop tests follow the update, so even a zero time limit or a cancel flag set beforehand
    // lets one full pass through.
    if (cancel != nullptr && cancel->load()) break;
    if (Clock::now() - start > std::chrono::milliseconds(timeLimitMs)) break;
    if (maxStep < tolerance) break;
  }
  return twoSigma;
}

namespace {

// The rotation by |w| degrees about the axis w (Rodrigues' formula).
Matrix3 rotationFromVector(double wx, double wy, double wz) {
  const double ax = wx * kDegreesToRadians, ay = wy * kDegreesToRadians,
               az = wz * kDegreesToRadians;
  const double theta = std::sqrt(ax * ax + ay * ay + az * az);
  // A zero vector has no axis, and dividing by theta would give NaN. RigidFitModel starts from
  // exactly this case.
  if (theta == 0.0) return Matrix3::identity();
  const double kx = ax / theta, ky = ay / theta, kz = az / theta;
  const double s = std::sin(theta), c = std::cos(theta), v = 1.0 - c;
  Matrix3 m;
  m(0, 0) = c + kx * kx * v;
  m(0, 1) = kx * ky * v - kz * s;
  m(0, 2) = kx * kz * v + ky * s;
  m(1, 0) = ky * kx * v + kz * s;
  m(1, 1) = c + ky * ky * v;
  m(1, 2) = ky * kz * v - kx * s;
  m(2, 0) = kz * kx * v - ky * s;
  m(2, 1) = kz * ky * v + kx * s;
  m(2, 2) = c + kz * kz * v;
  return m;
}

}  // namespace

RigidFitModel::RigidFitModel(const Vector3& a0, const Vector3& a1, const Vector3& a2,
                             const Vector3& b0, const Vector3& b1, const Vector3& b2,
                             const CoordSystem& start)
    : LeastSquaresModel(6, 3, 3, 63),
      reference_{a0, a1, a2},
      measured_{b0, b1, b2},
      startRotation_(start.rotation) {
  // The three rotation parameters stay 0, so result() equals the start system until solve changes
  // them.
  parameters[0] = start.translation.x;
  parameters[1] = start.translation.y;
  parameters[2] = start.translation.z;
}

RigidFitModel::~RigidFitModel() = default;

CoordSystem RigidFitModel::result() const {
  CoordSystem cs;
  cs.rotation = rotationFromVector(parameters[3], parameters[4], parameters[5]) * startRotation_;
  cs.translation = {parameters[0], parameters[1], parameters[2]};
  return cs;
}

double RigidFitModel::residual(int32_t row, int32_t column) const {
  return toSystem(result(), measured_[row])[column] - reference_[row][column];
}
