/*
 * Formats measured features for the dialog and the buffer, and rates how well the hits agree with
 * a fit. The text functions print values as given, without converting units. The quality functions
 * choose the hits that lie on the form, measure their distances from the fitted centre and share
 * one helper that reduces these to a spread.
 */
#include "digitize/feature_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Distances of 0.499, 0.500 and 0.502 give a form of 0.003. An offset common to all of them
// cancels out, so no radius is subtracted. The hit count comes separately because it includes hits
// left out of the distances.
FeatureQuality spread(const std::vector<double>& distances, int hits) {
  FeatureQuality q;
  q.hits = hits;
  // With no distances both iterators would be the end and could not be read; the form stays zero.
  if (!distances.empty()) {
    const auto [lo, hi] = std::minmax_element(distances.begin(), distances.end());
    q.form = *hi - *lo;
  }
  return q;
}

}  // namespace

DistanceRecord makeDistance(const Vector3& first, const Vector3& second) {
  return {first, second, length(second - first)};
}

std::string featureCaption(const std::string& featureText, ResultKind kind) {
  // Indexed by the value of ResultKind, so the order must follow the enum.
  static const char* const names[] = {"CIRCLE", "SPHERE", "DISTANCE"};
  char text[256];
  std::snprintf(text, sizeof text, "%s: %s", featureText.c_str(), names[static_cast<int>(kind)]);
  return text;
}

// The factor only selects the format. For 1.5, a factor of 25.4 gives "   +1.500", and 1.0 gives "
// +1.5000" plus the label.
std::string featureValueText(double value, double unitFactor, const std::string& unitLabel) {
  char text[128];
  if (unitFactor > 1.0)
    std::snprintf(text, sizeof text, "%+9.3lf", value);
  else
    std::snprintf(text, sizeof text, "%+9.4lf%s", value, unitLabel.c_str());
  return text;
}

std::string featureRemark(ResultKind kind, const FeatureRecord& feature,
                          const DistanceRecord& distance, const std::string& unitLabel) {
  char text[256];
  const char* unit = unitLabel.c_str();
  // Each kind must write text, which has no content before the switch.
  switch (kind) {
    case ResultKind::circle:
      std::snprintf(text, sizeof text, "CIRCLE, radius:%+7.4lf%s, error:%+7.4lf%s", feature.radius,
                    unit, feature.deviation, unit);
      break;
    case ResultKind::sphere:
      std::snprintf(text, sizeof text, "SPHERE, radius:%+7.4lf%s, error:%+7.4lf%s", feature.radius,
                    unit, feature.deviation, unit);
      break;
    case ResultKind::distance:
      std::snprintf(text, sizeof text, "DISTANCE, distance:%+7.4lf%s", distance.distance, unit);
      break;
  }
  return text;
}

std::array<float, 8> featurePointRecord(ResultKind kind, const FeatureRecord& feature,
                                        const DistanceRecord& distance) {
  // Starts as all zeros, so slots a kind does not fill stay zero. The radius is not stored here;
  // it appears only in the remark.
  std::array<float, 8> r{};
  const Vector3& first = kind == ResultKind::distance ? distance.first : feature.center;
  r[0] = float(first.x);
  r[1] = float(first.y);
  r[2] = float(first.z);
  if (kind == ResultKind::distance) {
    r[3] = float(distance.second.x);
    r[4] = float(distance.second.y);
    r[5] = float(distance.second.z);
  }
  return r;
}

FeatureQuality circleQuality(const HitRecord* first, const FeatureRecord& circle) {
  if (first == nullptr) return {};
  const std::vector<Vector3> group = stepHitPoints(first);
  const int hits = static_cast<int>(group.size());
  // Three plane hits first, the compensation hit last.
  if (group.size() < 5) return {hits, 0.0};
  // Centre and hits go into the plane's system, where only x and y are compared, so height off the
  // plane does not count towards the form.
  const Vector3 centre = toSystem(circle.plane, circle.center);
  std::vector<double> distances;
  // A group of 7 uses indices 3, 4 and 5. A group of 5 leaves one distance and therefore a form of
  // zero.
  for (std::size_t i = 3; i + 1 < group.size(); ++i) {
    const Vector3 p = toSystem(circle.plane, group[i]);
    distances.push_back(std::hypot(p.x - centre.x, p.y - centre.y));
  }
  return spread(distances, hits);
}

FeatureQuality sphereQuality(const HitRecord* first, const FeatureRecord& sphere) {
  if (first == nullptr) return {};
  const std::vector<Vector3> points = sphereHitPoints(first);
  const int hits = static_cast<int>(points.size());
  // A single hit would leave nothing to compare, yet its count is still reported.
  if (points.size() < 2) return {hits, 0.0};
  std::vector<double> distances;
  // The last hit is left out, so 5 points give 4 distances.
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    distances.push_back(length(points[i] - sphere.center));
  return spread(distances, hits);
}
