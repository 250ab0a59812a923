/*
 * Turns the step-tagged hits into averaged points, fitted centres and coordinate systems. Two ways
 * of grouping are used. The step walks start at a given record and stop where the step number
 * changes, so they need hits of one step to stand together. The system functions go through
 * stepMeans, which sums the whole rest of the list by step number and works in any order. Results
 * pass through return values and output arguments; the records are only read.
 */
#include "digitize/hit_fits.h"

#include <algorithm>
#include <array>
#include <vector>

Vector3 hitPoint(const HitRecord& hit) {
  return {hit.x, hit.y, hit.z};
}

std::vector<Vector3> stepHitPoints(const HitRecord* first) {
  std::vector<Vector3> group;
  if (first == nullptr) return group;
  for (const HitRecord* hit = first; hit != nullptr && hit->step == first->step; hit = hit->next)
    group.push_back(hitPoint(*hit));
  return group;
}

std::vector<Vector3> sphereHitPoints(const HitRecord* first) {
  std::vector<Vector3> points;
  if (first == nullptr) return points;
  // Unlike stepHitPoints, this walk does not stop at a foreign step: it passes over such hits and
  // goes on until the list ends or the cap is reached.
  for (const HitRecord* hit = first; hit != nullptr && points.size() < kMaxSphereHits;
       hit = hit->next)
    if (hit->step == first->step) points.push_back(hitPoint(*hit));
  return points;
}

// first must not be null, since a count of 0 would divide the sum by zero; stepCenters checks this
// before calling. Hits at x = 1, 2 and 6 give x = 3.
Vector3 stepMean(const HitRecord* first) {
  Vector3 sum;
  int count = 0;
  for (const HitRecord* hit = first; hit != nullptr && hit->step == first->step; hit = hit->next) {
    sum = sum + hitPoint(*hit);
    ++count;
  }
  return sum / static_cast<double>(count);
}

bool circleFromHits(const HitRecord* first, double tipRadius, FeatureRecord& feature) {
  if (first == nullptr) return false;
  // The plane frame is built from the three plane hits directly, which is what
  // averaging three one-hit groups gives, so the list itself never has to be
  // relabelled.
  return circleFromGroup(stepHitPoints(first), tipRadius, feature);
}

bool sphereFromHits(const HitRecord* first, double tipRadius, FeatureRecord& feature) {
  if (first == nullptr) return false;
  return sphereFromGroup(sphereHitPoints(first), tipRadius, feature);
}

bool stepCenters(const HitList& hits, std::span<Vector3> centers, const DigitizeSetup& setup,
                 double tipRadius) {
  std::fill(centers.begin(), centers.end(), Vector3{});
  const HitRecord* hit = hits.head;
  // k only counts the runs taken; the result goes to the slot of the run's own step number. Hits
  // left after centers.size() runs are not looked at.
  for (std::size_t k = 0; k < centers.size(); ++k) {
    if (hit == nullptr) return false;
    const uint32_t step = hit->step;
    // The step number indexes both centers and stepKind, so it must be inside both before either
    // is used.
    if (step >= centers.size() || step >= setup.stepKind.size()) return false;
    Vector3 center;
    FeatureRecord feature;
    switch (setup.stepKind[step]) {
      case kFeatureKindPoint:
        center = stepMean(hit);
        break;
      case kFeatureKindCircle:
        if (!circleFromHits(hit, tipRadius, feature)) return false;
        center = feature.center;
        break;
      case kFeatureKindSphere:
        if (!sphereFromHits(hit, tipRadius, feature)) return false;
        center = feature.center;
        break;
      default:
        return false;
    }
    centers[step] = center;
    while (hit != nullptr && hit->step == step) hit = hit->next;
  }
  return true;
}

namespace {

// Means of steps 0..count-1 from first to the end; false when a step has no hits.
template <std::size_t count>
bool stepMeans(const HitRecord* first, std::array<Vector3, count>& means) {
  std::array<int, count> counts{};
  means.fill(Vector3{});
  for (const HitRecord* hit = first; hit != nullptr; hit = hit->next) {
    if (hit->step >= count) continue;
    means[hit->step] = means[hit->step] + hitPoint(*hit);
    ++counts[hit->step];
  }
  for (std::size_t s = 0; s < count; ++s) {
    // Tested before dividing. On failure some means are still plain sums, so callers must not use
    // the array.
    if (counts[s] == 0) return false;
    means[s] /= counts[s];
  }
  return true;
}

}  // namespace

bool systemFromHitGroups(const HitRecord* first, CoordSystem& system, bool convertToMachine,
                         const CurrentAlignment& alignment) {
  std::array<Vector3, 3> means;
  if (!stepMeans(first, means)) return false;
  if (convertToMachine)
    for (Vector3& m : means) m = toMachine(alignment, m);
  // Built in a local, so system keeps its old value when the frame is not finite.
  const CoordSystem cs = systemFromThreePoints(means[0], means[1], means[2]);
  if (!isFinite(cs)) return false;
  system = cs;
  return true;
}

bool systemFromHitGroups(const HitList& hits, CoordSystem& system, bool convertToMachine,
                         const CurrentAlignment& alignment) {
  return systemFromHitGroups(hits.head, system, convertToMachine, alignment);
}

bool pointsInSystemPlane(const CoordSystem& system, const HitList& hits,
                         const CurrentAlignment& alignment, Vector3& point0, Vector3& point1) {
  std::array<Vector3, 2> means;
  if (!stepMeans(hits.head, means)) return false;
  for (Vector3& m : means) {
    // The mean must be in machine coordinates before toSystem maps it. A mapped point (4, 5, 2)
    // then ends as (4, 5, 0).
    m = toSystem(system, toMachine(alignment, m));
    m.z = 0.0;
  }
  point0 = means[0];
  point1 = means[1];
  return true;
}
