// Small helpers shared by the geometry tests: hit lists from tables, random
// rotations and sampled circles and spheres.
#pragma once

#include <cmath>
#include <initializer_list>
#include <random>

#include "digitize/hit_list.h"
#include "geometry/coord_system.h"
#include "geometry/vector3.h"

struct TableHit {
  double x, y, z;
  uint32_t step;
};

inline HitList makeHits(std::initializer_list<TableHit> hits) {
  HitList list;
  for (const TableHit& h : hits)
    appendHit(list, {static_cast<float>(h.x), static_cast<float>(h.y), static_cast<float>(h.z)},
              h.step);
  return list;
}

inline void appendPoint(HitList& list, const Vector3& p, uint32_t step) {
  appendHit(list, {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
            step);
}

inline double maxElementDifference(const Matrix3& a, const Matrix3& b) {
  double d = 0.0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) d = std::fmax(d, std::fabs(a(r, c) - b(r, c)));
  return d;
}

// A rotation drawn from random Z-X-Z angles (b over the whole [-180, 180]).
inline Matrix3 randomRotation(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> angle(-180.0, 180.0);
  return poseToSystem(DoublePose{0, 0, 0, angle(rng), angle(rng), angle(rng)}).rotation;
}

inline Vector3 randomVector(std::mt19937_64& rng, double extent) {
  std::uniform_real_distribution<double> u(-extent, extent);
  return {u(rng), u(rng), u(rng)};
}

// Column i of a rotation as a vector.
inline Vector3 axis(const Matrix3& m, int i) {
  return m.columns[i];
}

#include <ostream>

inline void PrintTo(const Vector3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
