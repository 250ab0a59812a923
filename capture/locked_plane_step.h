// Locked-plane capture: while FRONT is held, a point every time the probe
// crosses one of a series of parallel planes, interpolated onto the plane.
#pragma once

#include <cmath>
#include <cstdint>

#include "align/current_alignment.h"
#include "capture/captured_point.h"
#include "geometry/coord_system.h"
#include "geometry/vector3.h"

namespace capture {

enum class PlaneFamily : int32_t { XY = 0, XZ = 1, YZ = 2, User = 3 };

// The normal axis selects the plane; the point is interpolated along the
// other two.
struct PlaneAxes {
  int normal;
  int inPlane[2];
};
PlaneAxes planeAxes(PlaneFamily family);

// The planes begin + k * increment, k = 0 .. count - 1, of one family.
struct PlaneRange {
  PlaneFamily family = PlaneFamily::XY;
  float begin = 0.0f;
  float increment = 0.0f;      // 0: all planes coincide, so there is one
  int32_t count = 1;           // below 1 counts as 1
  CoordSystem userPlane;       // machine coordinates to user-plane coordinates
  CurrentAlignment alignment;  // the coordinate system positions are reported in
};

struct PlaneState {
  bool planeActive = false;
  Vector3 planeCurrent{};  // the latest sample, in plane coordinates
  Vector3 planePrev{};     // the sample before it, in plane coordinates
};

// A reported position in plane coordinates, and a point of plane coordinates
// back in the reported coordinate system.
Vector3 toPlaneCoordinates(const PlaneRange& range, const Vector3& reported);
Vector3 fromPlaneCoordinates(const PlaneRange& range, const Vector3& plane);

// The crossings of the move from previous to current, in plane coordinates
// and in the order they are passed; visit returns false to stop. A plane
// counts at one end of the move only (moving up: previous < p <= current;
// down: current <= p < previous), so a sample lying on a plane, or a probe
// resting on one, records it once.
template <typename Visit>
void forEachCrossing(const PlaneRange& range, const Vector3& previous, const Vector3& current,
                     Visit&& visit);

// One position reply in locked-plane collection.
void lockedPlaneStep(PlaneState& state, const PositionSample& sample, const PlaneRange& range,
                     PassHost& host);

// A unit change converts the plane state with the sample. (The user plane's
// own translation is converted with the settings.)
void scalePlaneState(PlaneState& state, double factor);

namespace detail {
int32_t planeCount(const PlaneRange& range);
double planePosition(const PlaneRange& range, int32_t k);
// The first plane index whose position is above value (or at least value with
// orEqual); planeCount when there is none. Computed, not walked from the first.
int32_t firstPlaneAbove(const PlaneRange& range, double value, bool orEqual);
}  // namespace detail

template <typename Visit>
void forEachCrossing(const PlaneRange& range, const Vector3& previous, const Vector3& current,
                     Visit&& visit) {
  const int n = planeAxes(range.family).normal;
  const double from = previous[n];
  const double to = current[n];
  if (!std::isfinite(from) || !std::isfinite(to) || from == to) return;
  // The point of the segment between the two samples that lies on the plane.
  auto crossing = [&](double p) {
    const double t = (p - from) / (to - from);
    Vector3 e = previous + (current - previous) * t;
    e[n] = p;
    return e;
  };
  const int32_t count = detail::planeCount(range);
  if (to > from) {
    for (int32_t k = detail::firstPlaneAbove(range, from, false); k < count; ++k) {
      const double p = detail::planePosition(range, k);
      if (p > to || !visit(crossing(p))) return;
    }
  } else {
    for (int32_t k = detail::firstPlaneAbove(range, from, true) - 1; k >= 0; --k) {
      const double p = detail::planePosition(range, k);
      if (p < to || !visit(crossing(p))) return;
    }
  }
}

}  // namespace capture
