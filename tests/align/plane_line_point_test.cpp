/*
 * Builds part alignments from digitised positions and compares them with a pose known beforehand.
 * Positions given on the part are turned into what the arm would report, planeSystem and
 * lineInPlane take them back through the alignment they were reported in, and alignmentAxes makes
 * the rotation from the plane's normal and the line's direction. The origin then comes from a
 * measured point or from the meeting of three planes. The operator's instruction texts are checked
 * alongside, since the sign of an axis depends on where they send the probe.
 */
#include <gtest/gtest.h>

#include <QString>

#include "align/plane_line_point.h"
#include "resources/string_table.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// The result has length s, not 1. Setting one component is enough because a default Vector3 is
// zero.
Vector3 unit(int axis, double s = 1.0) {
  Vector3 v;
  v[axis] = s;
  return v;
}

// A part lying at a known pose on the machine, reported through an alignment
// that was current while its positions were digitised.
struct Part {
  CoordSystem pose;  // machine -> part
  CurrentAlignment reportedIn;
  // Goes from part to machine through the pose, then from machine to reported coordinates through
  // the alignment. The functions under test have to undo the second step to find the part.
  Vector3 reported(const Vector3& partPoint) const {
    return toSystem(reportedIn.system, fromSystem(pose, partPoint));
  }
  Vector3 machine(const Vector3& partPoint) const { return fromSystem(pose, partPoint); }
};

// Both poses have three non-zero angles and a shift, so mixing up machine, part and reported
// coordinates cannot cancel out by chance.
Part makePart() {
  Part part;
  part.pose = poseToSystem(DoublePose{40, -25, 12, 28, 63, -111});
  setAlignmentPose(part.reportedIn, {5, 6, -7, 10, 20, 30});
  return part;
}

// Takes the larger of the worst rotation element and the length of the translation error, so a
// single limit bounds both.
double systemDifference(const CoordSystem& a, const CoordSystem& b) {
  return std::fmax(maxElementDifference(a.rotation, b.rotation),
                   length(a.translation - b.translation));
}

bool textContains(int id, const char* fragment) {
  return res::loadText(id).contains(QString::fromLatin1(fragment), Qt::CaseInsensitive);
}

TEST(PlaneLinePoint, IdentityExampleAndOffset) {
  const CurrentAlignment none;
  const auto plane = planeSystem({Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}}, none);
  ASSERT_TRUE(plane);
  const auto line = lineInPlane(*plane, {Vector3{0, 0, 0}, Vector3{5, 0, 0}}, none);
  ASSERT_TRUE(line);
  // The rows of a system's rotation are its axes in machine coordinates, so row 2 is the normal of
  // the plane.
  const Vector3 normal{plane->rotation(2, 0), plane->rotation(2, 1), plane->rotation(2, 2)};
  const auto rotation = alignmentAxes(kPlaneXY, kAxisX, normal, line->direction);
  ASSERT_TRUE(rotation);
  const CoordSystem cs = planeLinePointSystem(*rotation, {2, 3, 0}, {});
  EXPECT_LT(maxElementDifference(cs.rotation, Matrix3::identity()), 1e-15);
  EXPECT_EQ(cs.translation, Vector3(-2, -3, 0));
  // The offset is subtracted after the origin: x gives 2 - 2 - 10 = -10, so the measured point
  // itself reads -10 and the new origin lies 10 further along +X.
  const CoordSystem offset = planeLinePointSystem(*rotation, {2, 3, 0}, {10, 0, 0});
  EXPECT_LT(length(toSystem(offset, {2, 3, 0}) - Vector3(-10, 0, 0)), 1e-15);

  // Line positions above the plane give the direction of their projections.
  const auto raised = lineInPlane(*plane, {Vector3{0, 0, 3}, Vector3{5, 1, -2}}, none);
  // These are the raised positions with their heights taken out. The first of them, (0, 0, 3),
  // must therefore land on (0, 0, 0) as well.
  const auto flat = lineInPlane(*plane, {Vector3{0, 0, 0}, Vector3{5, 1, 0}}, none);
  ASSERT_TRUE(raised && flat);
  EXPECT_LT(length(raised->direction - flat->direction), 1e-15);
  EXPECT_EQ(raised->first, Vector3(0, 0, 0));
}

TEST(PlaneLinePoint, DegeneratePositionsGiveNoFrame) {
  const CurrentAlignment none;
  // Three positions on one line leave the normal undefined, and so do two that coincide in the
  // next check.
  EXPECT_FALSE(planeSystem({Vector3{0, 0, 0}, Vector3{1, 1, 1}, Vector3{2, 2, 2}}, none));
  EXPECT_FALSE(planeSystem({Vector3{1, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}}, none));
  const auto plane = planeSystem({Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}}, none);
  ASSERT_TRUE(plane);
  EXPECT_FALSE(lineInPlane(*plane, {Vector3{2, 2, 0}, Vector3{2, 2, 0}}, none));
  // Along the normal: no direction in the plane.
  EXPECT_FALSE(lineInPlane(*plane, {Vector3{2, 2, 0}, Vector3{2, 2, 5}}, none));
  // Z is the normal of the XY plane and cannot be the direction of a line in it, although both
  // vectors here are good.
  EXPECT_FALSE(alignmentAxes(kPlaneXY, kAxisZ, {0, 0, 1}, {1, 0, 0}));
}

// Every plane and axis, digitised as the instruction texts tell the operator,
// must give the part's own axes: a text that sends the operator to the wrong
// side of an axis would give a frame turned half round.
TEST(PlaneLinePoint, EachPlaneAndAxisDigitisedAsItsTextsSay) {
  struct Case {
    int plane, axis;
    // Where the texts send the second and third plane positions, and the
    // words that say so.
    int secondAxis;
    const char* secondText;
    Vector3 thirdDirection;
    const char* thirdText;
  };
  // The third position decides the sign of the normal, which is the cross product of the two
  // directions. X x Y gives +Z and Y x Z gives +X, but X x Z gives -Y; that is why the XZ rows go
  // to -Z, where X x -Z gives +Y.
  const Case cases[] = {
      {kPlaneXY, kAxisX, kAxisX, "along the +X axis for (+)", {0, 1, 0}, "above the X axis"},
      {kPlaneXY, kAxisY, kAxisX, "along the +X axis for (+)", {0, 1, 0}, "above the X axis"},
      {kPlaneXZ, kAxisX, kAxisX, "along the +X axis for (+)", {0, 0, -1}, "-Z side of the X axis"},
      {kPlaneXZ, kAxisZ, kAxisX, "along the +X axis for (+)", {0, 0, -1}, "-Z side of the X axis"},
      {kPlaneYZ, kAxisY, kAxisY, "along the +Y axis for (+)", {0, 0, 1}, "above the Y axis"},
      {kPlaneYZ, kAxisZ, kAxisY, "along the +Y axis for (+)", {0, 0, 1}, "above the Y axis"},
  };
  const Part part = makePart();
  for (const Case& c : cases) {
    // A spec's textId starts a run of consecutive texts, so + 1, + 2 and + 3 are the instructions
    // for the three plane positions in order.
    const PlaneSetSpec planeSpec = planeSet(PlaneProcedure::planeLinePoint, c.plane);
    const PlaneSetSpec lineSpec = lineSet(PlaneProcedure::planeLinePoint, c.plane, c.axis);
    const char* name = planeName(c.plane);
    EXPECT_TRUE(textContains(planeSpec.textId + 1, name)) << name;
    EXPECT_TRUE(textContains(planeSpec.textId + 2, c.secondText)) << name;
    EXPECT_TRUE(textContains(planeSpec.textId + 3, c.thirdText)) << name;
    const std::string along = std::string("along the +") + axisName(c.axis) + " axis";
    EXPECT_TRUE(textContains(lineSpec.textId + 2, along.c_str())) << name << axisName(c.axis);

    const int normal = normalAxis(c.plane);
    const Vector3 lift = unit(normal, 1.5);  // the plane lies off the part's origin
    // For the XY plane this is (2, 1, 1.5), so neither the first position nor the plane passes
    // through the part's origin.
    const Vector3 p0 = lift + unit(planeAxes(c.plane)[0], 2) + unit(planeAxes(c.plane)[1], 1);
    // The third position is also moved 3 along the second axis. The angle at the first position is
    // then not a right one, as only the side it lies on should matter.
    const auto plane =
        planeSystem({part.reported(p0), part.reported(p0 + unit(c.secondAxis, 7)),
                     part.reported(p0 + c.thirdDirection * 4 + unit(c.secondAxis, 3))},
                    part.reportedIn);
    ASSERT_TRUE(plane);
    const Vector3 n{plane->rotation(2, 0), plane->rotation(2, 1), plane->rotation(2, 2)};
    // The line is taken a little off the plane; only its projection counts.
    const Vector3 l0 = lift + unit(3 - normal - c.axis, 4) + unit(normal, 0.3);
    // The two line positions lie 0.3 and 0.1 above the plane. Their starting point uses 3 - normal
    // - axis, the index of the remaining axis, because the three indices add up to 3.
    const auto line = lineInPlane(
        *plane, {part.reported(l0), part.reported(l0 + unit(c.axis, 9) + unit(normal, -0.2))},
        part.reportedIn);
    ASSERT_TRUE(line);
    const auto rotation = alignmentAxes(c.plane, c.axis, n, line->direction);
    ASSERT_TRUE(rotation);
    const Vector3 origin{3, -2, 1}, offset{10, 0, -1};
    const CoordSystem cs = planeLinePointSystem(*rotation, part.machine(origin), offset);
    CoordSystem expected = part.pose;
    // A part point q must read q - origin - offset. The origin point (3, -2, 1) itself reads (-10,
    // 0, 1), and the rotation stays that of the part.
    expected.translation = part.pose.translation - origin - offset;
    EXPECT_LT(systemDifference(cs, expected), 1e-4) << name << " " << axisName(c.axis);
  }
}

// Runs through each first plane with the second planes offered for it. The line follows the axis
// these two share, and the single point lies on the plane that is left.
TEST(ThreePlane, OriginWhereTheThreePlanesMeetForEachPair) {
  const Part part = makePart();
  const Vector3 corner{4, -3, 2};  // where the three part planes meet
  for (int first = 0; first < 3; ++first) {
    for (int second : secondPlanes(first)) {
      const int axis = commonAxis(first, second);
      const int third = thirdPlane(first, second);
      const PlaneSetSpec lineSpec = lineSet(PlaneProcedure::threePlane, first, axis);
      const PlaneSetSpec pointSpec = pointSet(PlaneProcedure::threePlane, first, axis);
      const std::string lineWords =
          std::string(axisName(axis)) + " axis on the " + planeName(second) + " plane";
      EXPECT_TRUE(textContains(lineSpec.textId, lineWords.c_str())) << lineSpec.textId;
      const std::string onSecond = std::string("on the ") + planeName(second) + " plane";
      EXPECT_TRUE(textContains(lineSpec.textId + 1, onSecond.c_str())) << lineSpec.textId;
      const std::string inDirection = std::string("+") + axisName(axis) + " direction";
      EXPECT_TRUE(textContains(lineSpec.textId + 2, inDirection.c_str())) << lineSpec.textId;
      const std::string onThird = std::string("on the ") + planeName(third) + " plane";
      EXPECT_TRUE(textContains(pointSpec.textId, onThird.c_str())) << pointSpec.textId;

      // First plane as its texts say (see above), second and third plane
      // positions anywhere on those planes.
      const int n1 = normalAxis(first), n2 = normalAxis(second), n3 = normalAxis(third);
      // Repeats the second and third positions of the table in the test above, including the -Z
      // side for XZ, so that the normal points along the positive axis.
      const int secondAxis = first == kPlaneYZ ? kAxisY : kAxisX;
      const Vector3 thirdDirection = first == kPlaneXZ   ? unit(kAxisZ, -1)
                                     : first == kPlaneXY ? unit(kAxisY)
                                                         : unit(kAxisZ);
      Vector3 p0 = Vector3{7, 8, 9};
      // A plane fixes only the coordinate along its normal. For XY as first plane p0 becomes (7,
      // 8, 2), and the 7 and 8 must have no effect on the result.
      p0[n1] = corner[n1];
      const auto plane = planeSystem({part.reported(p0), part.reported(p0 + unit(secondAxis, 5)),
                                      part.reported(p0 + thirdDirection * 6)},
                                     part.reportedIn);
      ASSERT_TRUE(plane);
      Vector3 l0{-5, 6, 2.5};
      // With XZ as the second plane this gives (-5, -3, 2.5). The line then runs along the shared
      // axis and so stays in that plane.
      l0[n2] = corner[n2];
      const auto line = lineInPlane(*plane, {part.reported(l0), part.reported(l0 + unit(axis, 8))},
                                    part.reportedIn);
      ASSERT_TRUE(line);
      const Vector3 n{plane->rotation(2, 0), plane->rotation(2, 1), plane->rotation(2, 2)};
      const auto rotation = alignmentAxes(first, axis, n, line->direction);
      ASSERT_TRUE(rotation);
      Vector3 o{11, -12, 13};
      o[n3] = corner[n3];
      const Vector3 offset{0.5, 0, 0};
      // Each plane supplies one coordinate of the origin. For XY, XZ and YZ in turn, p0 gives z =
      // 2, the line gives y = -3 and o gives x = 4, which together are the corner.
      const CoordSystem cs =
          threePlaneSystem(first, axis, *rotation, plane->translation, part.machine(p0),
                           line->first, part.machine(o), offset);
      CoordSystem expected = part.pose;
      // The corner takes the place that the measured origin has in the plane, line and point
      // procedure.
      expected.translation = part.pose.translation - corner - offset;
      EXPECT_LT(systemDifference(cs, expected), 1e-4) << planeName(first) << "+" << axisName(axis);
    }
  }
}

TEST(PlaneSets, ButtonsAndAxesFollowThePlane) {
  EXPECT_EQ(planeAxes(kPlaneXY), (std::array<int, 2>{kAxisX, kAxisY}));
  EXPECT_EQ(planeAxes(kPlaneXZ), (std::array<int, 2>{kAxisX, kAxisZ}));
  EXPECT_EQ(planeAxes(kPlaneYZ), (std::array<int, 2>{kAxisY, kAxisZ}));
  // Rows and columns run XY, XZ, YZ. The table is symmetric, and the diagonal holds -1 because a
  // plane shares no single axis with itself.
  const int common[3][3] = {{-1, kAxisX, kAxisY}, {kAxisX, -1, kAxisZ}, {kAxisY, kAxisZ, -1}};
  for (int first = 0; first < 3; ++first)
    for (int second : secondPlanes(first))
      EXPECT_EQ(commonAxis(first, second), common[first][second]);
}

}  // namespace
