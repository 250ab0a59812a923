// The stream and locked-plane steps: which points a sequence of samples records.
#include "capture/locked_plane_step.h"
#include "capture/stream_step.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace capture;

struct RecordingHost : StreamHost {
  std::vector<CapturedPoint> points;
  std::vector<long> asked;
  int starts = 0, ends = 0;
  bool answer = true;
  std::size_t accept = std::numeric_limits<std::size_t>::max();  // points taken before refusing

  void passStarted() override { ++starts; }
  void passEnded() override { ++ends; }
  bool queuePoint(const CapturedPoint& p) override {
    if (points.size() >= accept) return false;
    points.push_back(p);
    return true;
  }
  bool confirmManySteps(long steps) override {
    asked.push_back(steps);
    return answer;
  }
  std::vector<double> axis(int n) const {
    std::vector<double> v;
    for (const auto& p : points) v.push_back(n == 0 ? p.x : (n == 1 ? p.y : p.z));
    return v;
  }
};

PositionSample at(double x, double y, double z, bool front = true) {
  PositionSample s;
  s.x = float(x);
  s.y = float(y);
  s.z = float(z);
  s.a = 10.0f;
  s.b = 20.0f;
  s.c = 30.0f;
  s.option1 = 1.5f;
  s.front = front;
  return s;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t n = 0; n < got.size(); ++n) EXPECT_NEAR(got[n], want[n], tol) << "point " << n;
}

TEST(StreamStep, CarriesTheRemainderToTheNextSample) {
  StreamState state;
  RecordingHost host;
  const float res = 0.1f;
  streamStep(state, at(0, 0, 0), res, host);
  EXPECT_EQ(host.starts, 1);
  streamStep(state, at(0.25, 0, 0), res, host);
  expectNear(host.axis(0), {0, 0.1, 0.2}, 1e-6);
  streamStep(state, at(0.26, 0, 0), res, host);  // 0.3 lies beyond 0.26
  EXPECT_EQ(host.points.size(), 3u);
  streamStep(state, at(0.35, 0, 0), res, host);
  expectNear(host.axis(0), {0, 0.1, 0.2, 0.3}, 1e-6);
  // The start point is the sample itself, angles and option voltages with it.
  EXPECT_EQ(host.points[0].a, 10.0f);
  EXPECT_EQ(host.points[3].opt1, 1.5f);
  streamStep(state, at(0.4, 0, 0, false), res, host);
  EXPECT_EQ(host.ends, 1);
  EXPECT_FALSE(state.streamActive);
  streamStep(state, at(0.5, 0, 0, false), res, host);  // released, no pass
  EXPECT_EQ(host.ends, 1);
}

TEST(StreamStep, FollowsTheLineBetweenSamplesInSpace) {
  StreamState state;
  RecordingHost host;
  streamStep(state, at(1, 1, 1), 0.5f, host);
  streamStep(state, at(1, 4, 5), 0.5f, host);  // length 5: ten steps along (0, 0.6, 0.8)
  ASSERT_EQ(host.points.size(), 11u);
  EXPECT_NEAR(host.points[10].y, 4.0, 1e-5);
  EXPECT_NEAR(host.points[10].z, 5.0, 1e-5);
  EXPECT_NEAR(host.points[1].y, 1.3, 1e-6);
  EXPECT_NEAR(host.points[1].z, 1.4, 1e-6);
}

// Binary fractions, so the counts are exact: 2^-10 per step.
constexpr float kFine = 0.0009765625f;

TEST(StreamStep, AsksAboveAThousandStepsAndDecliningKeepsTheCarry) {
  struct Case {
    double jump;
    bool answer;
    long asked;  // 0: no question
    std::size_t points;
  } cases[] = {
      {1000 * 0.0009765625, true, 0, 1000},
      {1500 * 0.0009765625, false, 1500, 0},
      {1500 * 0.0009765625, true, 1500, 1500},
  };
  for (const Case& c : cases) {
    StreamState state;
    RecordingHost host;
    host.answer = c.answer;
    streamStep(state, at(0, 0, 0), kFine, host);
    host.points.clear();
    streamStep(state, at(c.jump, 0, 0), kFine, host);
    SCOPED_TRACE(c.jump);
    EXPECT_EQ(host.points.size(), c.points);
    if (c.asked)
      EXPECT_EQ(host.asked, std::vector<long>{c.asked});
    else
      EXPECT_TRUE(host.asked.empty());
    if (!c.answer) {
      // Nothing recorded; the next sample measures from the same point and asks again.
      EXPECT_EQ(state.streamLast.x, 0.0);
      streamStep(state, at(c.jump + 0.0009765625, 0, 0), kFine, host);
      EXPECT_EQ(host.asked.size(), 2u);
      EXPECT_EQ(host.asked[1], 1501);
    }
  }
}

TEST(StreamStep, ResolutionThatIsNotPositiveRecordsNothing) {
  const float resolutions[] = {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()};
  for (float res : resolutions) {
    StreamState state;
    RecordingHost host;
    streamStep(state, at(0, 0, 0), res, host);
    streamStep(state, at(5, 0, 0), res, host);
    streamStep(state, at(5, 0, 0, false), res, host);
    EXPECT_EQ(host.starts + host.ends, 0) << res;
    EXPECT_TRUE(host.points.empty()) << res;
  }
}

TEST(StreamStep, AbsurdJumpIsClampedAndTheRefusedPointEndsTheWalk) {
  EXPECT_EQ(streamSteps(1e300, 1e-30f), kMaxStreamSteps);
  EXPECT_EQ(streamSteps(0.0, 0.1f), 0);
  StreamState state;
  RecordingHost host;
  host.accept = 5;  // the writer refuses from the sixth point on (the point limit)
  streamStep(state, at(0, 0, 0), 1e-6f, host);
  streamStep(state, at(1e6, 0, 0), 1e-6f, host);  // 10^12 steps, confirmed
  EXPECT_EQ(host.points.size(), 5u);
  EXPECT_NEAR(state.streamLast.x, 4e-6, 1e-9);  // the last point taken
}

PlaneRange xyRange(float begin, float increment, int32_t count) {
  PlaneRange range;
  range.family = PlaneFamily::XY;
  range.begin = begin;
  range.increment = increment;
  range.count = count;
  return range;
}

struct PlaneCase {
  const char* name;
  PlaneRange range;
  std::vector<Vector3> samples;  // the first starts the pass
  std::vector<Vector3> expected;
};

TEST(LockedPlaneStep, RecordsEachCrossingOnce) {
  const PlaneRange five = xyRange(0, 1, 5);
  const PlaneCase cases[] = {
      {"up through three planes, then back through one",
       five,
       {{0, 0, -0.5}, {2.8, 0, 2.3}, {2.8, 0, 1.5}},
       {{0.5, 0, 0}, {1.5, 0, 1}, {2.5, 0, 2}, {2.8, 0, 2}}},
      {"below the first plane", five, {{0, 0, -0.5}, {1, 0, -3}}, {}},
      {"beyond the last plane", five, {{0, 0, 3.5}, {0, 0, 9}, {0, 0, 4.5}}, {{0, 0, 4}}},
      {"a sample lying on a plane, then resting on it",
       five,
       {{0, 0, 0.5}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1.5}},
       {{1, 0, 1}}},
      {"down onto a plane and on", five, {{0, 0, 2.5}, {1, 0, 2}, {2, 0, 1.5}}, {{1, 0, 2}}},
      // The probe slides along below the plane before it crosses: the point lies
      // between the last two samples, not on the line from the start.
      {"a sliding pass",
       xyRange(1, 1, 1),
       {{0, 0, 0.2}, {10, 0, 0.9}, {10.1, 0, 1.1}},
       {{10.05, 0, 1}}},
      {"no increment: one plane, moving up",
       xyRange(1, 0, 5),
       {{0, 0, 0}, {0, 0, 3}, {0, 0, 0}},
       {{0, 0, 1}, {0, 0, 1}}},
      {"in-plane axis that does not change", five, {{7, 3, 0.5}, {7, 3, 1.5}}, {{7, 3, 1}}},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlaneState state;
    RecordingHost host;
    for (const Vector3& s : c.samples) lockedPlaneStep(state, at(s.x, s.y, s.z), c.range, host);
    ASSERT_EQ(host.points.size(), c.expected.size());
    for (std::size_t n = 0; n < c.expected.size(); ++n) {
      EXPECT_NEAR(host.points[n].x, c.expected[n].x, 1e-5) << n;
      EXPECT_NEAR(host.points[n].y, c.expected[n].y, 1e-5) << n;
      EXPECT_FLOAT_EQ(host.points[n].z, float(c.expected[n].z)) << n;
    }
  }
}

TEST(LockedPlaneStep, NormalAxisFollowsTheFamily) {
  // XZ selects by Y, YZ by X; the crossing keeps the other two interpolated.
  for (PlaneFamily family : {PlaneFamily::XZ, PlaneFamily::YZ}) {
    PlaneRange range = xyRange(0, 1, 3);
    range.family = family;
    const int n = planeAxes(family).normal;
    Vector3 from{0.2, 0.2, 0.2}, to{3, 3, 3};
    from[n] = -1;
    to[n] = 1;
    PlaneState state;
    RecordingHost host;
    lockedPlaneStep(state, at(from.x, from.y, from.z), range, host);
    lockedPlaneStep(state, at(to.x, to.y, to.z), range, host);
    ASSERT_EQ(host.points.size(), 2u);
    const Vector3 p{host.points[1].x, host.points[1].y, host.points[1].z};
    EXPECT_NEAR(p[n], 1.0, 1e-6);
    EXPECT_NEAR(p[(n + 1) % 3], 3.0, 1e-6);
    EXPECT_NEAR(host.points[0].a, 10.0f, 0);
  }
}

TEST(LockedPlaneStep, UserPlaneCrossingsComeBackInTheReportedSystem) {
  // User plane: its Z is the machine X, its origin at machine X = 2; the
  // positions are reported in an alignment shifted by (0, 0, 5).
  PlaneRange range = xyRange(0, 1, 3);
  range.family = PlaneFamily::User;
  range.userPlane.rotation = Matrix3{{Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{0, 1, 0}}};
  range.userPlane.translation = {0, 0, -2};
  PoseRecord pose{};
  pose.z = 5;
  setAlignmentPose(range.alignment, pose);
  PlaneState state;
  RecordingHost host;
  // Reported x = machine x, so machine X 1.5 -> 4.5 crosses user planes 0, 1, 2
  // at machine X 2, 3, 4.
  lockedPlaneStep(state, at(1.5, 1, 0), range, host);
  lockedPlaneStep(state, at(4.5, 4, 3), range, host);
  expectNear(host.axis(0), {2, 3, 4}, 1e-5);
  expectNear(host.axis(1), {1.5, 2.5, 3.5}, 1e-5);
  expectNear(host.axis(2), {0.5, 1.5, 2.5}, 1e-5);
}

TEST(LockedPlaneStep, WalksOnlyThePlanesBetweenTheSamples) {
  // A million planes: a short move finds its one crossing without walking them all.
  const PlaneRange range = xyRange(0, 0.001f, 1000000);
  EXPECT_EQ(detail::firstPlaneAbove(range, 500.0005, false), 500001);
  EXPECT_EQ(detail::firstPlaneAbove(range, -3, false), 0);
  EXPECT_EQ(detail::firstPlaneAbove(range, 1e300, false), 1000000);
  EXPECT_EQ(detail::firstPlaneAbove(range, std::nan(""), false), 1000000);
  PlaneState state;
  RecordingHost host;
  lockedPlaneStep(state, at(0, 0, 500.0004), range, host);
  lockedPlaneStep(state, at(0, 0, 500.0016), range, host);
  expectNear(host.axis(2), {500.001}, 1e-4);
}

}  // namespace
