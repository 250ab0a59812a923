// The floating-sphere calculation and its module: the solve recovers a known
// tip and sphere from flange poses, says when the touches cannot fix them, and
// the module runs it on its own thread between the program's two events.
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

#include "calib/calibration_module_api.h"
#include "calib/floating_sphere_api.h"
#include "calib/floating_sphere_solver.h"
#include "platform/manual_reset_event.h"
#include "platform/module.h"
#include "tests/calib/sphere_touches.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::SphereScene;
using testsupport::sphereTouches;

calib::SphereSolveStart startFor(const SphereScene& scene) {
  // Only the two radii are filled in, with their true values, so the solve has to find the tip and
  // the centre from nothing.
  calib::SphereSolveStart start;
  start.probeRadius = scene.probeRadius;
  start.sphereRadius = scene.sphereRadius;
  return start;  // tip and centre at zero, as the program hands them over
}

struct SolveCase {
  const char* name;
  // One sigma, in inches. Two sigma must come within one noise of twice this value: 0.0002 to
  // 0.0006 for a noise of 0.0002. The exact cases allow 1e-7.
  double noise;
  int touches;
  double tolerance;  // on every tip and centre coordinate, inches
};

class FloatingSphereSolve : public testing::TestWithParam<SolveCase> {};

TEST_P(FloatingSphereSolve, RecoversTheTipTheSphereAndTheSpreadFromTheStart) {
  const SolveCase& c = GetParam();
  SphereScene scene;
  scene.noise = c.noise;
  const auto touches = sphereTouches(scene, c.touches);
  const calib::SphereSolveResult r = calib::solveFloatingSphere(touches, startFor(scene));
  // Nothing below means anything without a solution, so the test ends here if there is none.
  ASSERT_TRUE(r.solved);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r.tip[k], scene.tip[k], c.tolerance) << k;
    EXPECT_NEAR(r.centre[k], scene.centre[k], c.tolerance) << k;
  }
  EXPECT_NEAR(r.sphereRadius, scene.sphereRadius, c.tolerance);
  // Two sigma of the residuals: about twice the noise put in.
  EXPECT_NEAR(r.twoSigma, 2 * c.noise, std::max(c.noise, 1e-7));
  EXPECT_GE(r.maxError, r.minError);
  // The start tip is zero, so the adjustment is the full length of the solved tip.
  EXPECT_NEAR(r.probeAdjust, std::hypot(scene.tip[0], scene.tip[1], scene.tip[2]), 0.01);
}

// The result holds seven numbers: three for the tip, three for the centre and the sphere's radius.
// The fewest case therefore has one touch to spare, and the many case shows the noise averaging
// out, with half the tolerance of the 25-touch one.
INSTANTIATE_TEST_SUITE_P(Cases, FloatingSphereSolve,
                         testing::Values(SolveCase{"exact", 0.0, 25, 1e-7},
                                         SolveCase{"noisy", 0.0002, 25, 0.002},
                                         SolveCase{"many", 0.0002, 150, 0.001},
                                         SolveCase{"fewest", 0.0, 8, 1e-6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FloatingSphereSolveRefuses, TouchesThatCannotFixTheUnknowns) {
  SphereScene scene;
  auto one = sphereTouches(scene, 25);
  // One probe orientation for all: the tip and the centre move together.
  auto sameAngles = one;
  // Gives every touch the first one's angles while each ball centre stays on the sphere. Adding d
  // to the tip then moves all ball centres by the same vector, and an equal move of the centre
  // cancels it.
  for (auto& t : sameAngles) {
    const auto ref = one.front();
    // the flange for the ball centre with the first touch's orientation
    const auto m0 = calib::flangeRotation(t.a, t.b, t.c);
    const auto m1 = calib::flangeRotation(ref.a, ref.b, ref.c);
    double ball[3];
    // Ball = flange + rotation * tip, with the matrix stored row by row. Indexing from x reaches y
    // and z, so the three fields must lie next to each other in that order.
    for (int k = 0; k < 3; ++k)
      ball[k] = (&t.x)[k] + m0[k * 3] * scene.tip[0] + m0[k * 3 + 1] * scene.tip[1] +
                m0[k * 3 + 2] * scene.tip[2];
    // Steps back from the ball by the tip as turned by the shared orientation, which gives the new
    // flange position.
    for (int k = 0; k < 3; ++k)
      (&t.x)[k] = ball[k] - (m1[k * 3] * scene.tip[0] + m1[k * 3 + 1] * scene.tip[1] +
                             m1[k * 3 + 2] * scene.tip[2]);
    t.a = ref.a;
    t.b = ref.b;
    t.c = ref.c;
  }
  // Every touch along the probe's axis: the tip's length and the radius trade.
  SphereScene straight = scene;
  // With no tilt and a tip along Z, flange, ball and sphere centre lie on one line. A tip longer
  // by 0.1 and a sphere radius smaller by 0.1 then give the same flange position for every touch.
  straight.maxTilt = 0;
  straight.tip = {0, 0, 4.5};
  auto alongAxis = sphereTouches(straight, 25);
  auto withNan = one;
  // A single NaN spreads through any sum it enters, so one bad angle has to refuse the whole set.
  withNan[3].b = std::nan("");

  for (const auto* touches : {&sameAngles, &alongAxis, &withNan}) {
    const calib::SphereSolveResult r = calib::solveFloatingSphere(*touches, startFor(scene));
    EXPECT_FALSE(r.solved);
  }
  // The same good touches, cut to one below the fewest case, so the count alone causes the
  // refusal.
  EXPECT_FALSE(calib::solveFloatingSphere(std::span(one).first(7), startFor(scene)).solved);
}

TEST(FloatingSphereSolveStops, WhenAskedBetweenIterations) {
  const auto touches = sphereTouches(SphereScene{}, 25);
  // The callback answers no the first time and yes from the second, so the solve is under way when
  // it is told to stop. A stop is reported separately from a failure, but it also leaves the
  // result unsolved.
  int asked = 0;
  const auto r =
      calib::solveFloatingSphere(touches, startFor(SphereScene{}), [&] { return ++asked > 1; });
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.solved);
}

// ---- The module --------------------------------------------------------------

class FloatingSphereModule : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loadFile(testsupport::binDir() + "/libFloatingSphere.so"))
        << module.errorString().toStdString();
  }
  template <class F>
  F entry(const char* name) {
    return reinterpret_cast<F>(module.symbol(name));
  }
  // Static, so that its address fits the plain function pointer in the event record. The event
  // itself arrives as the untyped argument.
  static int32_t isSet(void* e) { return static_cast<platform::ManualResetEvent*>(e)->isSet(); }
  static void set(void* e) { static_cast<platform::ManualResetEvent*>(e)->set(); }

  // The program's side: events, 500 point slots, the blocks.
  int32_t start(const std::vector<calib::SphereTouch>& touches, int32_t count) {
    // Slots beyond the given touches read as zero, whatever an earlier call left there.
    std::memset(points, 0, sizeof points);
    // Each touch is copied as raw bytes into a row of six doubles, so its layout must begin with
    // x, y, z, a, b, c and no gaps.
    for (std::size_t i = 0; i < touches.size(); ++i)
      std::memcpy(points[i], &touches[i], sizeof points[i]);
    // Both blocks are cleared, and only their radii are set, so each run starts with tip and
    // centre at zero.
    probe = {};
    probe.radius = 0.125;
    sphere = {};
    sphere.radius = 0.5;
    // The two records last only until this function returns, while the events they point to, the
    // points and the blocks belong to the fixture.
    const KelmCalibrationEvent stopRecord{&stop, &isSet, &set};
    const KelmCalibrationEvent doneRecord{&done, &isSet, &set};
    return entry<KelmFloatingSphereCalibrateFn>("KelmFloatingSphereCalibrate")(
        nullptr, &stopRecord, &doneRecord, &points[0][0], count, &probe, &sphere);
  }

  platform::Module module;
  // The test sets stop and the module sets done. Both stay set until they are reset, so a second
  // run in one test must reset them first.
  platform::ManualResetEvent stop, done;
  double points[FLOATING_SPHERE_MAX_POINTS][6];
  KelmCalibrationBlock probe{}, sphere{};
};

TEST_F(FloatingSphereModule, HasEveryEntryTheTextsAndThePicturesOfTheSixPasses) {
  for (const char* name :
       {"KelmSphereCalibrate", "KelmFloatingSphereCalibrate", "KelmGetCurrentProbeValues",
        "KelmGetCurrentSphereValues", "KelmGetCurrentProbe2Sigma", "KelmGetCurrentSphere2Sigma",
        "KelmGetCurrentProbeMaxError", "KelmGetCurrentSphereMaxError",
        "KelmGetCurrentProbeMinError", "KelmGetCurrentSphereMinError",
        "KelmGetCurrentProbeMaxAdjust", "KelmGetCurrentSphereMaxAdjust", "KelmSetProbeLogFileName",
        "KelmSetSphereLogFileName", "KelmSetTargetAccuracy", "KelmGetVersionDLL",
        KELM_MODULE_TEXT_ENTRY, KELM_MODULE_PICTURE_ENTRY})
    EXPECT_NE(module.symbol(name), nullptr) << name;
  auto text = entry<KelmModuleTextFn>(KELM_MODULE_TEXT_ENTRY);
  auto picture = entry<KelmModulePictureFn>(KELM_MODULE_PICTURE_ENTRY);
  // Texts are numbered on from their overview: {328, 5} covers 328 to 333, just before the pass
  // that starts at 334.
  const struct {
    int overview, steps;
  } passes[] = {{304, 4}, {334, 4}, {322, 4}, {316, 4}, {310, 4}, {328, 5}};
  EXPECT_GT(text(1, nullptr, 0), 0);
  for (const auto& p : passes)
    for (int i = 0; i <= p.steps; ++i)
      EXPECT_GT(text(p.overview + i, nullptr, 0), 0) << p.overview + i;
  for (int id : {113, 118, 117, 119, 114, 127, 128, 129, 112, 120, 121, 122, 124,
                 126, 125, 111, 116, 130, 131, 132, 115, 136, 133, 134, 135}) {
    // Fresh for each number, so an entry that reports success without filling them cannot pass on
    // the previous picture's data.
    const void* data = nullptr;
    int32_t size = 0;
    EXPECT_EQ(picture(id, &data, &size), 1) << id;
    EXPECT_TRUE(size > 0 && std::memcmp(data, "<svg", 4) == 0) << id;
  }
}

TEST_F(FloatingSphereModule, CalculatesOnItsThreadSetsDoneAndWritesItsLogs) {
  QTemporaryDir dir;
  const QByteArray log = dir.filePath("probe.log").toUtf8();
  // The log name and target accuracy are set before the start because the run writes them out.
  entry<KelmSetLogFileNameFn>("KelmSetProbeLogFileName")(log.constData());
  entry<KelmSetTargetAccuracyFn>("KelmSetTargetAccuracy")(0.001);
  SphereScene scene;
  ASSERT_EQ(start(sphereTouches(scene, 25), 25), 1);
  // The results belong to the other thread until done is set. The time limit turns a hang into a
  // failure.
  ASSERT_TRUE(done.wait(std::chrono::seconds(10)));
  EXPECT_GE(entry<KelmGetStatisticFn>("KelmGetCurrentProbe2Sigma")(), 0.0);
  double tip[3] = {};
  entry<KelmGetCurrentProbeValuesFn>("KelmGetCurrentProbeValues")(tip);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(tip[k], scene.tip[k], 1e-6);
  double s[4] = {};
  entry<KelmGetCurrentSphereValuesFn>("KelmGetCurrentSphereValues")(s);
  // The first three values are the centre, and the fourth is the sphere's radius.
  EXPECT_NEAR(s[3], 0.5, 1e-6);
  // Read straight after the wait, so the module must finish its log before it sets done.
  QFile file(dir.filePath("probe.log"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("target 0.001000"));
  entry<KelmSetLogFileNameFn>("KelmSetProbeLogFileName")(nullptr);
}

TEST_F(FloatingSphereModule, AStopLeavesNoResultAndTooFewPointsDoNotStart) {
  // Setting it before the start keeps the outcome independent of how fast the thread runs.
  stop.set();  // asked to stop before it begins
  ASSERT_EQ(start(sphereTouches(SphereScene{}, 25), 25), 1);
  // A stopped run must still set done, or the program would wait for it forever.
  ASSERT_TRUE(done.wait(std::chrono::seconds(10)));
  EXPECT_LT(entry<KelmGetStatisticFn>("KelmGetCurrentProbe2Sigma")(), 0.0);
  // Left set, done would end the last wait at once, and stop could be taken for the reason the
  // next start is refused.
  done.reset();
  stop.reset();
  EXPECT_EQ(start(sphereTouches(SphereScene{}, 7), 7), 0);
  // No thread may have started, so done has to stay unset for the full 200 ms.
  EXPECT_FALSE(done.wait(std::chrono::milliseconds(200)));
}

}  // namespace
