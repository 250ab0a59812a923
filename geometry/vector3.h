// A 3-vector of doubles: the basic value of every geometric computation.
#pragma once

#include <cmath>

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  // Component 0, 1 or 2 (x, y, z); any other index is a programming error.
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  Vector3& operator/=(double s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }

  // Exact comparison, no tolerance.
  bool operator==(const Vector3&) const = default;
};

inline Vector3 operator+(const Vector3& v, const Vector3& w) {
  return {v.x + w.x, v.y + w.y, v.z + w.z};
}
inline Vector3 operator-(const Vector3& v, const Vector3& w) {
  return {v.x - w.x, v.y - w.y, v.z - w.z};
}
inline Vector3 operator*(const Vector3& v, double s) {
  return {v.x * s, v.y * s, v.z * s};
}
inline Vector3 operator/(const Vector3& v, double s) {
  return {v.x / s, v.y / s, v.z / s};
}

inline double dot(const Vector3& v, const Vector3& w) {
  return v.x * w.x + v.y * w.y + v.z * w.z;
}

inline Vector3 cross(const Vector3& v, const Vector3& w) {
  return {v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x};
}

inline double length(const Vector3& v) {
  return std::sqrt(dot(v, v));
}

// In place; a zero vector becomes non-finite.
inline void normalize(Vector3& v) {
  v /= std::sqrt(dot(v, v));
}

inline bool isFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
