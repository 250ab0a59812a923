// The block calibration's program side: the passes into the point buffer,
// the dimension dialog and its registry values.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>

#include "platform/dialog_items.h"
#include "platform/registry_key.h"
#include "platform/run_dialog.h"
#include "probes/block_calibration_link.h"
#include "probes/probe_front_end.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"

namespace {

using probes::BlockCollection;
using Pass = BlockCollection::Pass;

// Hits of one pass: one per step unless told otherwise.
void fill(HitList& list, const std::vector<uint32_t>& steps, float x = 1.0f) {
  for (uint32_t s : steps) appendHit(list, HitSample{x + float(s), 2.0f, 3.0f, 0, 180, 0}, s);
}

struct PassCase {
  const char* name;
  std::array<int, 5> results;                 // dialog result of each pass
  std::array<std::vector<uint32_t>, 5> hits;  // steps hit in each pass
  std::array<Pass, 5> expected;
  int passesRun;  // passes before the collection stops
  bool complete;
};

const std::vector<uint32_t> four = {0, 1, 2, 3};
const std::vector<uint32_t> five = {0, 1, 2, 3, 4};

class BlockPasses : public testing::TestWithParam<PassCase> {};

TEST_P(BlockPasses, FillTheFacesOrStop) {
  const PassCase& c = GetParam();
  BlockCollection points(1.0, CurrentAlignment{});
  int run = 0;
  for (int pass = 0; pass < 5; ++pass) {
    HitList hits;
    fill(hits, c.hits[size_t(pass)]);
    ++run;
    const Pass taken = points.take(pass, c.results[size_t(pass)], hits);
    EXPECT_EQ(taken, c.expected[size_t(pass)]) << "pass " << pass + 1;
    if (taken == Pass::stopped) break;
  }
  EXPECT_EQ(run, c.passesRun);
  EXPECT_EQ(points.complete(), c.complete);
  if (c.complete) {
    const int counts[5] = {5, 4, 4, 4, 4};
    for (int g = 0; g < 5; ++g) EXPECT_EQ(points.pointsIn(g), counts[g]) << g;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockPasses,
    testing::Values(
        PassCase{"all_five",
                 {1, 1, 1, 1, 1},
                 {four, four, four, four, five},
                 {Pass::complete, Pass::complete, Pass::complete, Pass::complete, Pass::complete},
                 5,
                 true},
        // Three of four steps: the later passes still run, without a calculation.
        PassCase{"three_of_four",
                 {1, 1, 1, 1, 1},
                 {four, {0, 1, 3}, four, four, five},
                 {Pass::complete, Pass::incomplete, Pass::complete, Pass::complete, Pass::complete},
                 5,
                 false},
        // Four hits, but two on one step: that face would get a touch too many.
        PassCase{"step_hit_twice",
                 {1, 1, 1, 1, 1},
                 {four, four, {0, 1, 1, 3}, four, five},
                 {Pass::complete, Pass::complete, Pass::incomplete, Pass::complete, Pass::complete},
                 5,
                 false},
        PassCase{"third_cancelled",
                 {1, 1, 0, 1, 1},
                 {four, four, four, four, five},
                 {Pass::complete, Pass::complete, Pass::stopped, Pass::stopped, Pass::stopped},
                 3,
                 false}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST(BlockPassesTest, FacesGetTheirStepsAndTheMachineFrameInInches) {
  // Millimetres, with an alignment that shifts by (10, 0, 0) mm and turns 90
  // degrees about Z: the buffer holds the machine pose in inches.
  CurrentAlignment alignment;
  setAlignmentPose(alignment, PoseRecord{10, 0, 0, 90, 0, 0});
  BlockCollection points(25.4, alignment);
  const CoordSystem aligned = poseToSystem(PoseRecord{10, 0, 0, 90, 0, 0});
  auto reported = [&](const Vector3& machineInches) {
    return toSystem(aligned, machineInches * 25.4);
  };
  for (int pass = 0; pass < 5; ++pass) {
    HitList hits;
    const int steps = probes::kBlockPasses[size_t(pass)].steps;
    for (int s = 0; s < steps; ++s) {
      // Every hit names its pass and step in x.
      const Vector3 p = reported({double(pass * 10 + s), 1.0, 2.0});
      appendHit(hits, HitSample{float(p.x), float(p.y), float(p.z), 30, 40, 50}, uint32_t(s));
    }
    ASSERT_EQ(points.take(pass, 1, hits), Pass::complete);
  }
  ASSERT_TRUE(points.complete());
  const BlockPointBuffer& b = points.buffer();
  auto x = [&](int g, int slot) { return std::lround(b.groups[g][slot].x); };
  // Top: pass 1's four, then pass 5's last step.
  EXPECT_EQ(x(0, 0), 0);
  EXPECT_EQ(x(0, 3), 3);
  EXPECT_EQ(x(0, 4), 44);
  // Back face (3): pass 2 step 3, pass 3 steps 1 and 3, pass 5 step 3.
  EXPECT_EQ(x(3, 0), 12);
  EXPECT_EQ(x(3, 1), 20);
  EXPECT_EQ(x(3, 2), 22);
  EXPECT_EQ(x(3, 3), 42);
  // Right face (2): passes 2, 4 (steps 2 and 4), 5.
  EXPECT_EQ(x(2, 1), 31);
  EXPECT_EQ(x(2, 2), 33);
  EXPECT_NEAR(b.groups[1][0].y, 1.0, 1e-5);
  EXPECT_NEAR(b.groups[1][0].z, 2.0, 1e-5);
  // The probe turned back by the alignment's 90 degrees.
  const Matrix3 r =
      poseToSystem(DoublePose{0, 0, 0, b.groups[1][0].a, b.groups[1][0].b, b.groups[1][0].c})
          .rotation;
  const Matrix3 expected =
      transpose(aligned.rotation) * poseToSystem(DoublePose{0, 0, 0, 30, 40, 50}).rotation;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r(i, j), expected(i, j), 1e-6);
}

class BlockDimensionTest : public testing::Test {
 protected:
  SettingsSandbox sandbox;
  probes::BlockCalibrationLink link;
};

TEST_F(BlockDimensionTest, ShowsStoresAndPassesTheSizesAsTyped) {
  ASSERT_TRUE(link.available());
  namespace id = probes::block_dim;
  {
    // Nothing stored yet: the defaults, alignment off.
    testsupport::ScriptedDialogs dialogs;
    dialogs.then([](QDialog& d) {
      EXPECT_EQ(platform::itemText(&d, id::kWidth), "2.000500");
      EXPECT_EQ(platform::itemText(&d, id::kLength), "2.000500");
      EXPECT_FALSE(platform::isChecked(&d, id::kSendAlignment));
      // The block's picture from the module.
      auto* picture = qobject_cast<QLabel*>(platform::item(&d, id::kPicture));
      ASSERT_NE(picture, nullptr);
      EXPECT_FALSE(picture->pixmap().isNull());
      qobject_cast<QLineEdit*>(platform::item(&d, id::kWidth))->setText("2.5");
      qobject_cast<QLineEdit*>(platform::item(&d, id::kLength))->setText("3");
      platform::checkItem(&d, id::kSendAlignment, true);
      platform::clickItem(&d, id::kOk);
    });
    probes::BlockDimensionDialog dialog(nullptr, link);
    EXPECT_EQ(platform::runDialog(dialog), 1);
  }
  EXPECT_EQ(link.width, 2.5);
  EXPECT_EQ(link.length, 3.0);
  const probes::BlockSettings stored = probes::readBlockSettings();
  EXPECT_EQ(stored.width, 2.5);
  EXPECT_EQ(stored.length, 3.0);
  EXPECT_TRUE(stored.sendAlignment);

  // Shown again as stored; text that is no number keeps the old size; Cancel
  // stores nothing.
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([](QDialog& d) {
    EXPECT_EQ(platform::itemText(&d, id::kWidth), "2.500000");
    EXPECT_TRUE(platform::isChecked(&d, id::kSendAlignment));
    qobject_cast<QLineEdit*>(platform::item(&d, id::kWidth))->setText("wide");
    qobject_cast<QLineEdit*>(platform::item(&d, id::kLength))->setText("4.25");
    platform::clickItem(&d, id::kOk);
  });
  dialogs.then(testsupport::ScriptedDialogs::click(id::kCancel));
  {
    probes::BlockDimensionDialog dialog(nullptr, link);
    EXPECT_EQ(platform::runDialog(dialog), 1);
  }
  EXPECT_EQ(probes::readBlockSettings().width, 2.5);
  EXPECT_EQ(probes::readBlockSettings().length, 4.25);
  {
    probes::BlockDimensionDialog dialog(nullptr, link);
    EXPECT_EQ(platform::runDialog(dialog), 2);
  }
  EXPECT_EQ(probes::readBlockSettings().length, 4.25);
}

}  // namespace
