// What the 3D view reads of the buffer: point and feature lines as capture and
// the Measure commands write them, appends read alone, everything else read
// again, passes and remark sections.
#include "view3d/buffer_points.h"

#include "digitize/feature_measure.h"
#include "files/buffer_text_document.h"
#include "files/data_file_lines.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using view3d::BufferPoints;
using view3d::FeatureKind;

// Only the index and the first three values vary between calls; the other five are fixed filler.
// The line brings its own line end, so calls can be joined into a text.
QString point(uint32_t index, float x, float y, float z, bool mm = true) {
  return files::pointLine(index, {x, y, z, 10, 20, 30, 0, 0}, mm, false);
}

TEST(BufferLines, PointLinesReadAsCaptureWritesThem) {
  struct Case {
    const char* name;
    QString line;
    bool isPoint;
    uint32_t index;
    double x, y, z;
  } cases[] = {
      {"millimetres", point(12, 1.5f, -2.25f, 300.125f), true, 12, 1.5, -2.25, 300.125},
      {"inches", point(7, -0.1234f, 0.5f, 12.0f, false), true, 7, -0.1234, 0.5, 12.0},
      {"option port", files::pointLine(9999, {1, 2, 3, 4, 5, 6, 0.5f, 0.25f}, true, true), true,
       9999, 1, 2, 3},
      {"three numbers are enough", "0003 1 2 3", true, 3, 1, 2, 3},
      {"two numbers are not", "0003 1 2", false, 0, 0, 0, 0},
      {"header", files::headerLine("mm", false), false, 0, 0, 0, 0},
      {"remark", files::remarkLine(3, "0003 1 2 3"), false, 0, 0, 0, 0},
      {"blank", "   ", false, 0, 0, 0, 0},
      {"not a number", "0004 +1.0 nan +2.0", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Takes what stands before the first newline, so the reader gets a single line without its
    // end.
    const auto v = view3d::readPointLine(files::withNewlines(c.line).section('\n', 0, 0));
    ASSERT_EQ(v.has_value(), c.isPoint) << c.name;
    // For lines that are no point the index and coordinates in the table are placeholders and are
    // not compared.
    if (!v) continue;
    EXPECT_EQ(v->index, c.index) << c.name;
    // The numbers went through float and decimal text, so they are compared within a tolerance.
    EXPECT_NEAR(v->x, c.x, 1e-4) << c.name;
    EXPECT_NEAR(v->y, c.y, 1e-4) << c.name;
    EXPECT_NEAR(v->z, c.z, 1e-4) << c.name;
  }
}

TEST(BufferLines, FeatureRemarksOfTheMeasureCommands) {
  FeatureRecord f;
  f.center = {1, 2, 3};
  f.radius = 12.5;
  f.deviation = 0.01;
  // The two ends are 5 apart, yet the distance case below expects radius 0: a length must not turn
  // up as a radius.
  const DistanceRecord d = makeDistance({0, 0, 0}, {3, 4, 0});
  struct Case {
    const char* name;
    QString remark;
    bool isFeature;
    FeatureKind kind;
    double radius;
  } cases[] = {
      {"circle", QString::fromStdString(featureRemark(ResultKind::circle, f, d, "mm")), true,
       FeatureKind::circle, 12.5},
      {"sphere in inches", QString::fromStdString(featureRemark(ResultKind::sphere, f, d, "\" ")),
       true, FeatureKind::sphere, 12.5},
      {"distance", QString::fromStdString(featureRemark(ResultKind::distance, f, d, "mm")), true,
       FeatureKind::distance, 0.0},
      {"plain remark", "hello", false, FeatureKind::circle, 0},
      {"no radius", "CIRCLE, radius:abc", false, FeatureKind::circle, 0},
      {"unknown kind", "PLANE, radius:+1.0", false, FeatureKind::circle, 0},
  };
  for (const Case& c : cases) {
    // Cuts the two characters of the line end, as the reader is given a bare line.
    const QString line = files::remarkLine(42, c.remark).chopped(2);
    const auto r = view3d::readFeatureRemark(line);
    ASSERT_EQ(r.has_value(), c.isFeature) << c.name << ": " << line.toStdString();
    if (!r) continue;
    EXPECT_EQ(r->index, 42u) << c.name;
    EXPECT_EQ(r->kind, c.kind) << c.name;
    EXPECT_NEAR(r->radius, c.radius, 1e-4) << c.name;
  }
}

class BufferPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The header text has no line end of its own, unlike a point line. The update below consumes
    // it, so each test starts with nothing pending and its first appends count as appends.
    text.setText(files::headerLine("mm", false) + "\n");
    points.setDocument(&document);
    points.update();
  }
  void append(uint32_t index, float x, float y = 0, float z = 0) {
    ASSERT_TRUE(text.insertAtLastLine(point(index, x, y, z)));
  }
  std::vector<uint32_t> indexes() const {
    std::vector<uint32_t> out;
    for (const auto& p : points.points()) out.push_back(p.index);
    return out;
  }

  // The order matters: the text is built on the document, and members are destroyed in reverse, so
  // the document outlives both of its users.
  QTextDocument document;
  files::DocumentBufferText text{&document};
  BufferPoints points;
};

TEST_F(BufferPointsTest, AppendsAreReadAloneAndAnyOtherChangeReadsEverything) {
  EXPECT_TRUE(points.millimetres());
  EXPECT_TRUE(points.points().empty());
  for (uint32_t n = 1; n <= 3; ++n) append(n, float(n));
  EXPECT_TRUE(points.pending());
  ASSERT_TRUE(points.update());
  EXPECT_FALSE(points.lastUpdateWasFull());
  // The position in points() of the first new point: 0 here because the list was empty, and 3
  // after the next append because three points were already there.
  EXPECT_EQ(points.appendedFrom(), 0u);
  append(4, 4.0f);
  ASSERT_TRUE(points.update());
  EXPECT_FALSE(points.lastUpdateWasFull());
  EXPECT_EQ(points.appendedFrom(), 3u);
  EXPECT_EQ(indexes(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(points.points()[3].line, 4);
  EXPECT_FLOAT_EQ(points.points()[3].x, 4.0f);
  EXPECT_FALSE(points.update()) << "nothing new";

  // The header replaced after a unit change: the lines are read again.
  text.replaceFirstLine(files::headerLine("\" ", false));
  ASSERT_TRUE(points.update());
  EXPECT_TRUE(points.lastUpdateWasFull());
  EXPECT_FALSE(points.millimetres());
  EXPECT_EQ(indexes(), (std::vector<uint32_t>{1, 2, 3, 4}));

  // A deletion request appended takes its point away.
  ASSERT_TRUE(text.insertAtLastLine(files::deletionLine(2)));
  ASSERT_TRUE(points.update());
  EXPECT_EQ(indexes(), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(points.appendedFrom(), 0u) << "the points behind it moved";

  // Compaction (or Open) replaces the text.
  text.setText(files::headerLine("mm", false) + "\n" + point(8, 1, 1, 1) + point(9, 2, 2, 2));
  ASSERT_TRUE(points.update());
  EXPECT_TRUE(points.lastUpdateWasFull());
  EXPECT_EQ(indexes(), (std::vector<uint32_t>{8, 9}));
  EXPECT_EQ(points.pointOfLine(2), 1);
  EXPECT_EQ(points.pointOfLine(0), -1) << "the header";
  EXPECT_EQ(points.pointOfLine(3), -1) << "the last, empty line";
}

TEST_F(BufferPointsTest, PassesAndRemarkSectionsKeepTheirNumbersThroughARead) {
  append(1, 0);  // a single point before any pass
  points.passStarted();
  append(2, 1);
  append(3, 2);
  points.passEnded();
  ASSERT_TRUE(text.insertAtLastLine(files::remarkLine(4, "second side")));
  points.passStarted();
  append(4, 3);
  points.passEnded();
  append(5, 4);
  // The first read since the appends. The passes therefore have to be noted when passStarted and
  // passEnded are called; at this moment no pass is running.
  points.update();
  auto passes = [&] {
    std::vector<int> out;
    for (const auto& p : points.points()) out.push_back(p.pass);
    return out;
  };
  std::vector<int> sections;
  for (const auto& p : points.points()) sections.push_back(p.section);
  // Points 2 and 3 belong to the first pass and 4 to the second; 1 and 5 were taken outside a pass
  // and get 0. The remark before point 4 opens section 1, which lasts beyond the end of the pass.
  EXPECT_EQ(passes(), (std::vector<int>{0, 1, 1, 2, 0}));
  EXPECT_EQ(sections, (std::vector<int>{0, 0, 0, 1, 1}));
  // Compaction reorders nothing here but rewrites the text: passes stay.
  text.setText(text.text());
  points.update();
  EXPECT_TRUE(points.lastUpdateWasFull());
  // A point line is written without a pass number, so after a full read the passes can only come
  // from what the object kept.
  EXPECT_EQ(passes(), (std::vector<int>{0, 1, 1, 2, 0}));
}

TEST_F(BufferPointsTest, MeasuredFeaturesComeFromTheirRemarkAndPointLines) {
  FeatureRecord circle;
  circle.center = {10, 20, 5};
  circle.radius = 7.5;
  // featureRemark takes a distance record for each kind; this empty one fills the place for circle
  // and sphere.
  const DistanceRecord none{};
  // The circle's plane is known from the measurement, to what the line rounds.
  points.featureMeasured({FeatureKind::circle, {10.0002, 19.9999, 5.0}, 7.5, {0, 1, 0}});
  ASSERT_TRUE(text.insertAtLastLine(files::remarkLine(
      1, QString::fromStdString(featureRemark(ResultKind::circle, circle, none, "mm")))));
  // The point line directly behind the remark has the same index, which makes the two a feature
  // with these coordinates as its centre.
  append(1, 10, 20, 5);
  FeatureRecord sphere;
  sphere.radius = 12.7;
  ASSERT_TRUE(text.insertAtLastLine(files::remarkLine(
      2, QString::fromStdString(featureRemark(ResultKind::sphere, sphere, none, "mm")))));
  append(2, -1, -2, -3);
  // A remark for another index, then a point: no feature.
  ASSERT_TRUE(text.insertAtLastLine(files::remarkLine(
      9, QString::fromStdString(featureRemark(ResultKind::sphere, sphere, none, "mm")))));
  append(3, 0, 0, 0);
  const DistanceRecord distance = makeDistance({1, 1, 1}, {4, 5, 1});
  ASSERT_TRUE(text.insertAtLastLine(files::remarkLine(
      4, QString::fromStdString(featureRemark(ResultKind::distance, circle, distance, "mm")))));
  // A distance line carries both ends: the first three values are one, the next three the other,
  // hence second.y is 5 below.
  ASSERT_TRUE(text.insertAtLastLine(files::pointLine(4, {1, 1, 1, 4, 5, 1, 0, 0}, true, false)));
  points.update();

  const auto& features = points.features();
  // Stops the test here if the count is wrong, since the checks below index into the list.
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[0].kind, FeatureKind::circle);
  EXPECT_NEAR(features[0].radius, 7.5, 1e-4);
  EXPECT_TRUE(features[0].normalKnown);
  // The normal is the one announced before the lines were appended. The announced centre is up to
  // 0.0002 off the written one and must still match.
  EXPECT_EQ(features[0].normal, (Vector3{0, 1, 0}));
  EXPECT_EQ(features[0].line, 2);
  EXPECT_EQ(features[1].kind, FeatureKind::sphere);
  EXPECT_NEAR(features[1].radius, 12.7, 1e-4);
  // The sphere record was given no centre, so this value can only come from the point line.
  EXPECT_NEAR(features[1].centre.z, -3.0, 1e-4);
  EXPECT_FALSE(features[1].normalKnown);
  EXPECT_EQ(features[2].kind, FeatureKind::distance);
  EXPECT_NEAR(features[2].second.y, 5.0, 1e-4);
  // Indexes 1 to 4 each have one point line, and the remarks add none.
  EXPECT_EQ(points.points().size(), 4u) << "feature centres are points too";
}

}  // namespace
