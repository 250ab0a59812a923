/*
 * Turns the arm's path into points on a set of parallel planes while FRONT is held. The press
 * opens a pass and stores a starting position; each later sample forms a segment from the previous
 * position, and the crossings found on it are queued as points; the release closes the pass.
 * Crossings are sought in plane coordinates and converted back before they are queued.
 */
#include "capture/locked_plane_step.h"

#include <algorithm>
#include <cmath>

namespace capture {

PlaneAxes planeAxes(PlaneFamily family) {
  switch (family) {
    case PlaneFamily::XZ:
      return {1, {0, 2}};
    case PlaneFamily::YZ:
      return {0, {2, 1}};
    case PlaneFamily::XY:
    case PlaneFamily::User:
    default:
      return {2, {0, 1}};
  }
}

Vector3 toPlaneCoordinates(const PlaneRange& range, const Vector3& reported) {
  if (range.family != PlaneFamily::User) return reported;
  return toSystem(range.userPlane, toMachine(range.alignment, reported));
}

Vector3 fromPlaneCoordinates(const PlaneRange& range, const Vector3& plane) {
  if (range.family != PlaneFamily::User) return plane;
  return toSystem(range.alignment.system, fromSystem(range.userPlane, plane));
}

namespace detail {

int32_t planeCount(const PlaneRange& range) {
  // With no increment every plane lies at the beginning: one plane.
  if (!(range.increment > 0.0f)) return 1;
  return std::max<int32_t>(1, range.count);
}

double planePosition(const PlaneRange& range, int32_t k) {
  return static_cast<double>(range.begin) + k * static_cast<double>(range.increment);
}

// Gives the index of the lowest plane above value, or at it with orEqual, and the plane count when
// there is none. With begin 0, increment 0.5 and 4 planes, the value 0.7 gives q = 1.4, so k
// starts at 1 and moves on to 2, the plane at 1.0.
int32_t firstPlaneAbove(const PlaneRange& range, double value, bool orEqual) {
  const int32_t count = planeCount(range);
  auto above = [&](int32_t k) {
    const double p = planePosition(range, k);
    return orEqual ? p >= value : p > value;
  };
  if (std::isnan(value)) return count;
  int32_t k = 0;
  if (count > 1) {
    // The estimate is clamped before it is converted; the comparisons below
    // settle the rounding.
    const double q = (value - range.begin) / static_cast<double>(range.increment);
    k = q <= 0.0 ? 0 : (q >= count ? count : static_cast<int32_t>(q));
  }
  while (k > 0 && above(k - 1)) --k;
  while (k < count && !above(k)) ++k;
  return k;
}

}  // namespace detail

void lockedPlaneStep(PlaneState& state, const PositionSample& sample, const PlaneRange& range,
                     PassHost& host) {
  const Vector3 reported = samplePosition(sample);
  if (!isFinite(reported)) return;
  if (!state.planeActive) {
    if (!sample.front) return;
    host.passStarted();
    state.planeCurrent = toPlaneCoordinates(range, reported);
    state.planePrev = state.planeCurrent;
    state.planeActive = true;
    return;
  }
  if (!sample.front) {
    // The sample that shows the release adds no segment. The pass is marked as over before
    // passEnded runs, so a step arriving during that call finds no pass running.
    state.planeActive = false;
    host.passEnded();
    return;
  }
  state.planeCurrent = toPlaneCoordinates(range, reported);
  forEachCrossing(range, state.planePrev, state.planeCurrent, [&](const Vector3& e) {
    return host.queuePoint(capturedPointAt(sample, fromPlaneCoordinates(range, e)));
  });
  // Crossings are found between consecutive samples, so a path that bends
  // between two crossings still puts each point on its true crossing.
  state.planePrev = state.planeCurrent;
}

void scalePlaneState(PlaneState& state, double factor) {
  state.planeCurrent = state.planeCurrent * factor;
  state.planePrev = state.planePrev * factor;
}

}  // namespace capture
