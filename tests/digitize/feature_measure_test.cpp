#include <gtest/gtest.h>

#include <cmath>

#include "digitize/feature_measure.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Three plane hits, circle hits on radius r about (cx, cy) in the plane z = 0,
// then a compensation hit at distance comp from the centre.
HitList circleHits(double cx, double cy, double r, int count, double comp) {
  HitList list;
  appendPoint(list, {cx - 20, cy - 20, 0}, 0);
  appendPoint(list, {cx + 20, cy - 20, 0}, 0);
  appendPoint(list, {cx, cy + 25, 0}, 0);
  for (int i = 0; i < count; ++i) {
    const double t = 2 * kPi * i / count;
    appendPoint(list, {cx + r * std::cos(t), cy + r * std::sin(t), 0}, 0);
  }
  appendPoint(list, {cx + comp, cy, 0.5}, 0);
  return list;
}

TEST(FeatureMeasure, CircleCompensationAndQuality) {
  const double tip = tipRadius(0.25, 1.0);
  struct Case {
    double comp;
    double radius;
  };
  // Outside the circle: a boss; inside: a hole.
  for (const Case c : {Case{12, 10 - tip}, Case{8, 10 + tip}}) {
    HitList hits = circleHits(3, -4, 10, 8, c.comp);
    FeatureRecord circle;
    ASSERT_TRUE(circleFromHits(hits.head, tip, circle));
    EXPECT_NEAR(circle.radius, c.radius, 1e-5);
    const FeatureQuality q = circleQuality(hits.head, circle);
    EXPECT_EQ(q.hits, 12);
    EXPECT_LT(q.form, 1e-5);
  }
  // One hit 0.2 outside the circle shows in the form.
  HitList bad = circleHits(0, 0, 10, 8, 12);
  HitRecord* h = bad.head->next->next->next->next;  // second circle hit
  h->x *= 1.02f;
  h->y *= 1.02f;
  FeatureRecord circle;
  ASSERT_TRUE(circleFromHits(bad.head, tip, circle));
  EXPECT_NEAR(circleQuality(bad.head, circle).form, 0.2, 0.05);
}

TEST(FeatureMeasure, SphereQualityCountsTheHitsTheFitUsed) {
  HitList hits;
  const Vector3 centre{1, 2, 3};
  const Vector3 directions[] = {{1, 0, 0}, {-1, 0, 0},    {0, 1, 0},      {0, -1, 0},
                                {0, 0, 1}, {0.6, 0.8, 0}, {0, 0.6, -0.8}, {-0.8, 0, 0.6}};
  for (const Vector3& d : directions) appendPoint(hits, centre + d * 5, 4);
  appendPoint(hits, centre + Vector3{7, 0, 0}, 4);
  FeatureRecord sphere;
  ASSERT_TRUE(sphereFromHits(hits.head, 0.125, sphere));
  EXPECT_NEAR(sphere.radius, 5 - 0.125, 1e-5);
  const FeatureQuality q = sphereQuality(hits.head, sphere);
  EXPECT_EQ(q.hits, 9);
  EXPECT_LT(q.form, 1e-5);
}

TEST(FeatureMeasure, ShownNumbersAndRemarks) {
  FeatureRecord f;
  f.center = {1.23456, -2, 3};
  f.radius = 12.345678;
  f.deviation = 0.00123;
  const DistanceRecord d = makeDistance({0, 0, 0}, {3, 4, 0});
  EXPECT_EQ(d.distance, 5.0);
  // Inches: four decimals and the label; millimetres: three, no label.
  EXPECT_EQ(featureValueText(f.radius, 1.0, "\" "), " +12.3457\" ");
  EXPECT_EQ(featureValueText(f.radius, 25.4, "mm"), "  +12.346");
  EXPECT_EQ(featureValueText(-0.5, 25.4, "mm"), "   -0.500");
  // The remark keeps four decimals and the label in either unit.
  EXPECT_EQ(featureRemark(ResultKind::circle, f, d, "mm"),
            "CIRCLE, radius:+12.3457mm, error:+0.0012mm");
  EXPECT_EQ(featureRemark(ResultKind::sphere, f, d, "\" "),
            "SPHERE, radius:+12.3457\" , error:+0.0012\" ");
  EXPECT_EQ(featureRemark(ResultKind::distance, f, d, "mm"), "DISTANCE, distance:+5.0000mm");
  EXPECT_EQ(featureCaption("Feature", ResultKind::sphere), "Feature: SPHERE");
  EXPECT_EQ(featurePointRecord(ResultKind::circle, f, d),
            (std::array<float, 8>{1.23456f, -2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(featurePointRecord(ResultKind::distance, f, d),
            (std::array<float, 8>{0, 0, 0, 3, 4, 0, 0, 0}));
}

}  // namespace
