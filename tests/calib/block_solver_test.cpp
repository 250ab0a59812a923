// The block calibration's calculation on touches of a block of known size
// and place, and the module's entry points as the program binds them.
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "calib/block_solver.h"
#include "calib/calibration_module_api.h"
#include "platform/module.h"
#include "tests/calib/block_touches.h"
#include "tests/support/test_paths.h"

namespace {

using blocktest::BlockPlace;

// The tip offset in the flange's own axes. Its components differ in size and sign, so a swapped
// axis or a flipped sign shows in the comparison.
constexpr Vector3 kTrueTip{0.0123, -0.0345, 2.3456};
// A diameter: the touch generator halves it, so each ball centre stands 0.125 off its face.
constexpr double kBall = 0.25;

struct SolveCase {
  const char* name;
  Vector3 start;
  // One sigma on each coordinate of a ball centre, in inches. Zero also drops the lower limit on
  // two sigma.
  double noise;
  double tolerance;  // on the tip, inches
};

class BlockSolve : public testing::TestWithParam<SolveCase> {};

TEST_P(BlockSolve, RecoversTheTipAndTheBlock) {
  const SolveCase& c = GetParam();
  const BlockPlace place;
  const BlockPointBuffer points = blocktest::touches(place, kTrueTip, kBall, c.noise);
  const auto s = calib::solveBlock(points, kBall, c.start, place.width, place.length);
  // Stops the test here, because the checks below dereference the optional.
  ASSERT_TRUE(s.has_value());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s->tip[i], kTrueTip[i], c.tolerance) << i;
  // Two sigma follows the noise: about twice the per-touch sigma.
  EXPECT_LT(s->twoSigma, 4.0 * c.noise + 1e-7);
  // An exact fit may give a two sigma of zero, so only noisy cases get a lower limit. For a noise
  // of 0.0002 the window runs from 0.0001 to just over 0.0008.
  if (c.noise > 0) {
    EXPECT_GT(s->twoSigma, 0.5 * c.noise);
  }
  // The frame takes the front left top corner to the origin and the block's
  // far corner to (width, length, -height).
  const Matrix3 q = blocktest::blockAxes(place);
  // The corner diagonally opposite the origin. Height is negated because the top face lies at z =
  // 0 and the block extends below it.
  const Vector3 far = place.origin + q * Vector3{place.width, place.length, -place.height};
  const Vector3 origin = toSystem(s->frame, place.origin);
  const Vector3 corner = toSystem(s->frame, far);
  // Looser than the tip, since errors in the frame's angles grow with distance from the origin.
  // The noisy case allows 20 * 0.0006 = 0.012 in.
  const double frameTolerance = 20 * c.tolerance;
  EXPECT_NEAR(length(origin), 0.0, frameTolerance);
  EXPECT_NEAR(corner.x, place.width, frameTolerance);
  EXPECT_NEAR(corner.y, place.length, frameTolerance);
  EXPECT_NEAR(corner.z, -place.height, frameTolerance);
  // The six numbers give the same frame.
  const CoordSystem back =
      poseToSystem(DoublePose{s->pose.x, s->pose.y, s->pose.z, s->pose.a, s->pose.b, s->pose.c});
  // Both frames come from one solution, so this limit stays tight whatever the noise. It catches
  // an angle convention that differs between the matrix and the six numbers.
  EXPECT_NEAR(length(toSystem(back, far) - corner), 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockSolve,
                         testing::Values(SolveCase{"exact", {0, 0, 2}, 0.0, 1e-8},
                                         SolveCase{"new_probe_from_zero", {0, 0, 0}, 0.0, 1e-8},
                                         SolveCase{"noisy", {0, 0, 2}, 0.0002, 0.0006}),
                         [](const testing::TestParamInfo<SolveCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A wrong width is not refused: the solve still returns a value, and only two sigma gives it away.
// The ball centres on the two width faces are 2.5 + 0.25 = 2.75 apart, but the wrong width calls
// for 2.77, and no placement of a rigid block can absorb the difference.
TEST(BlockSolveTest, AWrongWidthShowsInTheError) {
  const BlockPlace place;
  const BlockPointBuffer points = blocktest::touches(place, kTrueTip, kBall, 0.0001);
  const auto right = calib::solveBlock(points, kBall, {0, 0, 2}, place.width, place.length);
  const auto wrong = calib::solveBlock(points, kBall, {0, 0, 2}, place.width + 0.02, place.length);
  ASSERT_TRUE(right && wrong);
  EXPECT_LT(right->twoSigma, 0.0004);
  // Well above the coarsest target accuracy of 0.005 in.
  EXPECT_GT(wrong->twoSigma, 0.006);
}

TEST(BlockSolveTest, RefusesWhatCannotBeSolved) {
  const BlockPlace place;
  const BlockPointBuffer good = blocktest::touches(place, kTrueTip, kBall);
  auto solve = [&](const BlockPointBuffer& p, double d, double w, double l) {
    return calib::solveBlock(p, d, {0, 0, 2}, w, l).has_value();
  };
  // The unchanged input must pass first, or the refusals below would prove nothing about the one
  // value each of them changes.
  EXPECT_TRUE(solve(good, kBall, place.width, place.length));
  EXPECT_FALSE(solve(good, kBall, 0.0, place.length));
  EXPECT_FALSE(solve(good, kBall, place.width, -3.0));
  EXPECT_FALSE(solve(good, -0.25, place.width, place.length));
  // NaN compares false with everything, so a plain test for a width at or below zero would let it
  // through.
  EXPECT_FALSE(solve(good, kBall, NAN, place.length));
  BlockPointBuffer bad = good;
  // Slot 3 holds the last of the four touches planned for this face, so the infinity sits in a
  // point that counts.
  bad.groups[2][3].b = INFINITY;
  EXPECT_FALSE(solve(bad, kBall, place.width, place.length));
  // Round the block the other way: front and back swapped.
  BlockPointBuffer mirrored = good;
  // Each point stays plausible by itself, but exchanging two opposite faces makes a mirror image,
  // which no rotation can match.
  std::swap(mirrored.groups[1], mirrored.groups[3]);
  EXPECT_FALSE(solve(mirrored, kBall, place.width, place.length));
  // Every touch with one probe orientation: the tip cannot be told from the block.
  BlockPointBuffer level = good;
  for (auto& group : level.groups)
    for (BlockPoint& p : group) {
      const CoordSystem was = poseToSystem(DoublePose{p.x, p.y, p.z, p.a, p.b, p.c});
      // Undoes the generator's step flange = ball - r * tip. The ball must stay where it was, so
      // that only the orientations change.
      const Vector3 ball = was.translation + was.rotation * kTrueTip;
      const Matrix3 r = poseToSystem(DoublePose{0, 0, 0, 0, 180, 0}).rotation;
      // With one r for all touches, a tip error d shifts every ball by the same r * d, and moving
      // the block by that amount hides it.
      const Vector3 f = ball - r * kTrueTip;
      p = {f.x, f.y, f.z, 0, 180, 0};
    }
  EXPECT_FALSE(solve(level, kBall, place.width, place.length));
}

// The module as the program loads it.
class BlockModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loadFile(testsupport::binDir() + "/libBlockCalibration.so"))
        << module.errorString().toStdString();
  }
  template <typename Fn>
  Fn entry(const char* name) {
    // The cast cannot check the signature, so Fn must match the export. The tests check the
    // pointers for null before calling them.
    return reinterpret_cast<Fn>(module.symbol(name));
  }
  platform::Module module;
};

TEST_F(BlockModuleTest, CalibratesFromTheBufferAndFromAFile) {
  auto calibrate = entry<KelmBlockCalibrateFn>("KelmBlockCalibrate");
  auto open = entry<KelmBlockOpenFileFn>("KelmBlockOpenFile");
  auto fromFile = entry<KelmBlockCalibrateFromFileFn>("KelmBlockCalibrateFromFile");
  auto frameOf = entry<KelmBlockCoordinateSystemFn>("KelmBlockCoordinateSystem");
  ASSERT_TRUE(calibrate && open && fromFile && frameOf);

  const BlockPlace place;
  const BlockPointBuffer points = blocktest::touches(place, kTrueTip, kBall);
  // Goes in as the starting guess and comes back as the solved tip.
  double tip[3] = {0, 0, 2};
  BlockFrame frame{};
  const double e = calibrate(kBall, tip, &points, &frame, place.width, place.length);
  EXPECT_GE(e, 0.0);
  EXPECT_LT(e, 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(tip[i], kTrueTip[i], 1e-7);
  BlockFrame last{};
  // Fetches the frame of the last run without solving again, hence the exact comparisons below.
  EXPECT_EQ(frameOf(&last), 1);
  EXPECT_EQ(last.x, frame.x);
  EXPECT_EQ(last.c, frame.c);

  // A failed run leaves the offsets alone.
  double kept[3] = {1, 2, 3};
  // Failure is a negative return, because zero is a valid error for a perfect fit.
  EXPECT_LT(calibrate(kBall, kept, &points, &frame, 0.0, place.length), 0.0);
  EXPECT_EQ(kept[0], 1.0);
  EXPECT_LT(calibrate(kBall, kept, nullptr, &frame, place.width, place.length), 0.0);

  QTemporaryDir dir;
  const QByteArray path = (dir.path() + "/points.txt").toLocal8Bit();
  // Leaves out slot 0 of the given group. No group is numbered -1, so that value writes the full
  // set.
  auto write = [&](int skipGroup) {
    FILE* f = std::fopen(path.constData(), "w");
    std::fprintf(f, "# group slot x y z a b c\n");
    for (int g = 0; g < BLOCK_GROUPS; ++g)
      for (int s = 0; s < (g == 0 ? BLOCK_TOP_POINTS : BLOCK_SIDE_POINTS); ++s) {
        if (g == skipGroup && s == 0) continue;
        const BlockPoint& p = points.groups[g][s];
        // Seventeen significant digits bring a double back unchanged, so the file run can be held
        // to 1e-9 of the buffer run.
        std::fprintf(f, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", g, s, p.x, p.y, p.z, p.a,
                     p.b, p.c);
      }
    // Closing flushes the text to disk before the module opens the file.
    std::fclose(f);
  };
  write(3);
  EXPECT_EQ(open(path.constData()), 0);  // a point short
  write(-1);
  ASSERT_EQ(open(path.constData()), 1);
  double again[3] = {0, 0, 2};
  EXPECT_NEAR(fromFile(kBall, again, &frame, place.width, place.length), e, 1e-9);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(again[i], tip[i], 1e-9);
}

TEST_F(BlockModuleTest, CarriesItsTextsAndPictures) {
  auto text = entry<KelmModuleTextFn>("KelmModuleText");
  auto picture = entry<KelmModulePictureFn>("KelmModulePicture");
  ASSERT_TRUE(text && picture);
  // Every overview and step text of the five passes, and every picture.
  for (int overview : {304, 310, 316, 322, 328}) {
    const int steps = overview == 328 ? 5 : 4;
    // Step texts follow their overview's number directly, so the last pass covers 328 to 333.
    for (int i = 0; i <= steps; ++i) EXPECT_GT(text(overview + i, nullptr, 0), 10) << overview + i;
  }
  auto pictureSize = [&](int id) {
    const void* data = nullptr;
    int32_t size = 0;
    if (picture(id, &data, &size) != 1) return -1;
    // The length is given explicitly because the picture data need not end in a zero byte.
    EXPECT_EQ(std::string(static_cast<const char*>(data), 4), "<svg") << id;
    return int(size);
  };
  for (int id : {106, 103, 104, 105, 107, 108, 109, 110, 111, 113, 112,
                 114, 115, 116, 117, 118, 330, 332, 331, 333, 102, 335})
    EXPECT_GT(pictureSize(id), 100) << id;
  EXPECT_EQ(text(999, nullptr, 0), -1);
  EXPECT_EQ(pictureSize(999), -1);

  // Cut to fit, always terminated.
  char small[8];
  // The return value is the length of the whole text, not of the part that fitted: seven
  // characters and the terminator fill the buffer.
  EXPECT_GT(text(305, small, sizeof small), 7);
  EXPECT_EQ(std::string(small), std::string("Touch t"));
}

}  // namespace
