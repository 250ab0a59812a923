// A 3x3 matrix of doubles kept as three column vectors, column 0 first.
// Element (r, c) is component r of column c.
#pragma once

#include <array>

#include "geometry/vector3.h"

struct Matrix3 {
  std::array<Vector3, 3> columns{};

  double operator()(int r, int c) const { return columns[c][r]; }
  double& operator()(int r, int c) { return columns[c][r]; }

  static Matrix3 identity() { return {{Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}}; }

  bool operator==(const Matrix3&) const = default;
};

inline Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  Matrix3 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
  return m;
}

inline Vector3 operator*(const Matrix3& m, const Vector3& v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
          m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

inline Matrix3 transpose(const Matrix3& m) {
  Matrix3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = m(c, r);
  return t;
}

// Column i (0, 1 or 2) becomes v.
inline void setColumn(Matrix3& m, int i, const Vector3& v) {
  m.columns[i] = v;
}

inline bool isFinite(const Matrix3& m) {
  return isFinite(m.columns[0]) && isFinite(m.columns[1]) && isFinite(m.columns[2]);
}
