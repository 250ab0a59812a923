#include "geometry/linear_solve.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Solves the system held in the working copy m (n x n, row-major) and rhs.
bool gaussJordan(std::vector<double>& m, std::vector<double>& rhs, double* x, int n,
                 double threshold) {
  if (n <= 0) return false;
  auto at = [&](int r, int c) -> double& { return m[static_cast<std::size_t>(r) * n + c]; };
  // unknownAt[c]: which unknown column c of the working copy stands for.
  std::vector<int> unknownAt(n);
  for (int c = 0; c < n; ++c) unknownAt[c] = c;

  for (int k = 0; k < n; ++k) {
    // Pivot: largest absolute value among the rows and columns not yet used;
    // on equal values the one met last in a column-by-column scan wins.
    double best = -1.0;
    int pivotRow = k, pivotCol = k;
    for (int c = k; c < n; ++c)
      for (int r = k; r < n; ++r) {
        const double v = std::fabs(at(r, c));
        if (v >= best) {
          best = v;
          pivotRow = r;
          pivotCol = c;
        }
      }
    // A NaN never compares >=, so a matrix of NaNs keeps best at -1 and fails.
    if (!(best >= threshold)) return false;
    if (pivotRow != k) {
      for (int c = 0; c < n; ++c) std::swap(at(k, c), at(pivotRow, c));
      std::swap(rhs[k], rhs[pivotRow]);
    }
    if (pivotCol != k) {
      for (int r = 0; r < n; ++r) std::swap(at(r, k), at(r, pivotCol));
      std::swap(unknownAt[k], unknownAt[pivotCol]);
    }
    const double pivot = at(k, k);
    for (int c = 0; c < n; ++c) at(k, c) /= pivot;
    rhs[k] /= pivot;
    for (int r = 0; r < n; ++r) {
      if (r == k) continue;
      const double factor = at(r, k);
      if (factor == 0.0) continue;
      for (int c = 0; c < n; ++c) at(r, c) -= factor * at(k, c);
      rhs[r] -= factor * rhs[k];
    }
  }
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(rhs[k])) return false;
  for (int k = 0; k < n; ++k) x[unknownAt[k]] = rhs[k];
  return true;
}

}  // namespace

bool solveLinear(const double* a, const double* b, double* x, int n) {
  if (n <= 0) return false;
  std::vector<double> m(a, a + static_cast<std::size_t>(n) * n);
  std::vector<double> rhs(b, b + n);
  return gaussJordan(m, rhs, x, n, 1e-25);
}

bool solveLinearRows(const double* const* rows, const double* b, double* x, int n) {
  if (n <= 0) return false;
  std::vector<double> m(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) m[static_cast<std::size_t>(r) * n + c] = rows[r][c];
  std::vector<double> rhs(b, b + n);
  return gaussJordan(m, rhs, x, n, 1e-24);
}
