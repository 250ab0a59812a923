// Measured circles, spheres and distances as the feature dialog shows them and
// records them: captions, shown numbers, remark lines and the point record.
#pragma once

#include <array>
#include <string>

#include "digitize/hit_list.h"
#include "digitize/hit_fits.h"
#include "geometry/vector3.h"

// What the feature dialog shows.
enum class ResultKind { circle = 0, sphere = 1, distance = 2 };

struct DistanceRecord {
  Vector3 first{};
  Vector3 second{};
  double distance = 0.0;
};

DistanceRecord makeDistance(const Vector3& first, const Vector3& second);

// "Feature: CIRCLE" and the like, from the "Feature" text.
std::string featureCaption(const std::string& featureText, ResultKind kind);

// A number as the dialog shows it: "%+9.4lf" and the unit label in inches,
// "%+9.3lf" without a label in millimetres.
std::string featureValueText(double value, double unitFactor, const std::string& unitLabel);

// The remark recorded before the feature's point line (always four decimals
// and the unit label).
std::string featureRemark(ResultKind kind, const FeatureRecord& feature,
                          const DistanceRecord& distance, const std::string& unitLabel);

// The eight values of the recorded point: the centre and three zeros (a
// distance: both centres), two zero option values; single precision.
std::array<float, 8> featurePointRecord(ResultKind kind, const FeatureRecord& feature,
                                        const DistanceRecord& distance);

// What the dialog adds so that a bad hit shows before the feature is saved:
// the hits the fit used and their spread about the fitted form (largest minus
// smallest distance from the circle in its plane, or from the sphere's centre).
struct FeatureQuality {
  int hits = 0;
  double form = 0.0;
};
// The step group that begins at first, as circleFromHits / sphereFromHits read it.
FeatureQuality circleQuality(const HitRecord* first, const FeatureRecord& circle);
FeatureQuality sphereQuality(const HitRecord* first, const FeatureRecord& sphere);
