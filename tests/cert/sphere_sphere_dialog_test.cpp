// The sphere-to-sphere dialog in its two uses: the pair decision with its
// preview (and a second sphere that did not fit), driven by the arm buttons,
// and the statistics with Save, the calibrated values and the plot.
#include "cert/dialogs/sphere_sphere_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

#include "config/settings_record.h"
#include "link/position_sample.h"
#include "platform/dialog_items.h"
#include "platform/run_dialog.h"
#include "tests/support/scripted_responders.h"

namespace {

using cert::SphereSphereStats;

constexpr double kTip = 0.125;

// Gives n hits on a cap of the sphere, placed at r + kTip because the centre of a touching probe
// lies one tip radius off the surface. With n = 8 the polar angle runs from 0.3 to 1.35, short of
// the equator.
std::vector<Vector3> sphereHits(Vector3 c, double r, int n) {
  std::vector<Vector3> points;
  for (int i = 0; i < n; ++i) {
    const double polar = 0.3 + 1.2 * i / n, azimuth = 2.4 * i;
    points.push_back(c + Vector3{std::sin(polar) * std::cos(azimuth),
                                 std::sin(polar) * std::sin(azimuth), std::cos(polar)} *
                             (r + kTip));
  }
  // A stray hit, 1 beyond the others. The decision test still expects radius 12.7000 and an
  // undisturbed centre, so the fit has to leave it out.
  points.push_back(c + Vector3{0, 0, r + kTip + 1});
  return points;
}

// Sits beneath the dialog as button target. Its count must stay 0 while the dialog takes the
// presses, and it must be current again afterwards.
struct Base : QObject, ButtonTarget {
  void onArmButtons(PositionSample&) override { ++events; }
  int events = 0;
};

class SphereSphereDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.user.beepOnCapture = 0;
    pushButtonTarget(buttons, &base);
    // One pair of 250.0010 kept, the first sphere of the next measured.
    stats.sphere[0].centre = {0, 0, 0};
    stats.sphere[1].centre = {250.0010, 0, 0};
    stats.keep();
    // keep() has already counted the old pair, so overwriting the first sphere here does not
    // disturb it.
    stats.sphere[0] = {{10, 20, 30}, 12.7f, 8, 0};
  }

  // Down and then up are both dispatched, so no press leaves a button held for the next one.
  void press(bool front, bool back) {
    sample.front = front;
    sample.back = back;
    dispatchButtons(buttons, sample, settings);
    sample.front = sample.back = false;
    dispatchButtons(buttons, sample, settings);
  }

  cert::SphereSphereDialogSetup deciding(const std::vector<Vector3>& points) {
    cert::SphereSphereDialogSetup setup;
    setup.deciding = true;
    setup.secondPoints = points;
    setup.tipRadius = kTip;
    setup.unitLabel = "mm";
    setup.buttons = &buttons;
    return setup;
  }

  SettingsRecord settings;
  ButtonTargetRegistry buttons;
  PositionSample sample;
  Base base;
  SphereSphereStats stats;
  cert::SphereStandard standard;
};

TEST_F(SphereSphereDialogTest, DecisionPreviewsThePairAndBackKeepsIt) {
  const std::vector<Vector3> second = sphereHits({10, 269.9990, 30}, 12.7, 8);
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& d) {
    auto& box = static_cast<cert::SphereSphereDialog&>(d);
    EXPECT_TRUE(box.secondFitted());
    // The second centre lies 249.9990 from the first along y. With the kept 250.0010 that gives
    // count 2, mean 250.0000, the minimum and maximum, and half their distance, 0.0010. Measured
    // values are padded to ten characters, the count is not.
    const std::pair<int, const char*> fields[] = {
        {1293, "  +10.0000"}, {1296, "  +12.7000"}, {1298, " +269.9990"}, {1300, "  +12.7000"},
        {1301, "2"},          {1302, " +249.9990"}, {1303, " +250.0000"}, {1304, " +249.9990"},
        {1305, " +250.0010"}, {1306, "   +0.0010"},
    };
    for (const auto& [id, text] : fields) EXPECT_EQ(box.fieldText(id), text) << id;
    for (int id : {1, 2, 1033, 1288}) EXPECT_FALSE(platform::item(&d, id)->isEnabled()) << id;
    EXPECT_TRUE(platform::item(&d, cert::kPairKeep)->isEnabled());
    // The plot shows the kept pair and the one in hand.
    ASSERT_EQ(box.plot()->data().points.size(), 2u);
    EXPECT_NEAR(box.plot()->data().points[1].y(), 249.999, 1e-6);
    // A calibrated length gives the pair's length error and the nominal line.
    platform::setItemText(&d, cert::kCalibratedLengthField, "250");
    // Changing the field's text is enough to update the caller's standard, with no confirming
    // button. The error of this pair is then 249.9990 - 250 = -0.0010.
    EXPECT_EQ(standard.length, 250.0);
    EXPECT_TRUE(box.fieldText(cert::kStandardFiguresField).contains("E_UNI of this pair: -0.0010"))
        << box.fieldText(cert::kStandardFiguresField).toStdString();
    EXPECT_EQ(box.plot()->data().references.front().name, "Calibrated");
    // The dialog has become the current target, so the BACK press below goes to it and ends it
    // with Keep.
    EXPECT_TRUE(buttons.isCurrent(&d));
    press(false, true);
  });
  EXPECT_EQ(cert::runSphereSphereDialog(stats, standard, deciding(second), nullptr),
            cert::kPairKeep);
  // Preview only: nothing counted yet, the second sphere stored, the buttons back.
  EXPECT_EQ(stats.keptPairs(), 1u);
  EXPECT_NEAR(stats.sphere[1].centre.y, 269.999, 1e-6);
  EXPECT_EQ(stats.fitSlot, 0);
  EXPECT_TRUE(buttons.isCurrent(&base));
  EXPECT_EQ(base.events, 0);
}

TEST_F(SphereSphereDialogTest, ASecondSphereThatDidNotFitShowsNAAndOnlyDiscards) {
  // Six identical points determine no sphere, so the fit fails. The figures of the second sphere
  // and of the pair read NA, while those of the first sphere stay.
  const std::vector<Vector3> second(6, Vector3{1, 1, 1});
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& d) {
    auto& box = static_cast<cert::SphereSphereDialog&>(d);
    EXPECT_FALSE(box.secondFitted());
    for (int id : {1297, 1298, 1299, 1300, 1302, 1303, 1304, 1305, 1306})
      EXPECT_EQ(box.fieldText(id), "NA") << id;
    EXPECT_EQ(box.fieldText(1293), "  +10.0000");
    EXPECT_FALSE(platform::item(&d, cert::kPairKeep)->isEnabled());
    press(false, true);  // BACK cannot keep it
    EXPECT_TRUE(d.isVisible());
    press(true, false);  // FRONT discards
  });
  EXPECT_EQ(cert::runSphereSphereDialog(stats, standard, deciding(second), nullptr),
            cert::kPairDiscard);
  // Discard leaves fitSlot at 1, where Keep leaves it at 0.
  EXPECT_EQ(stats.fitSlot, 1);
  EXPECT_TRUE(buttons.isCurrent(&base));
}

TEST_F(SphereSphereDialogTest, StatisticsSaveStaysOpenWhenNothingWasWritten) {
  stats.sphere[0].centre = {0, 0, 0};
  stats.sphere[1].centre = {249.9990, 0, 0};
  // Two pairs are now counted, 250.0010 and 249.9990, so the statistics equal those of the preview
  // test. No pair is in hand, which is why 1302 reads NA.
  stats.keep();
  std::vector<bool> saves{false, true};
  cert::SphereSphereDialogSetup setup;
  setup.unitLabel = "mm";
  // The callback fails once and then succeeds. The dialog must stay open on false and close on
  // true, and the emptied list proves that both answers were used.
  setup.save = [&] {
    const bool ok = saves.front();
    saves.erase(saves.begin());
    return ok;
  };
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& d) {
    auto& box = static_cast<cert::SphereSphereDialog&>(d);
    EXPECT_EQ(box.fieldText(1301), "2");
    EXPECT_EQ(box.fieldText(1303), " +250.0000");
    EXPECT_EQ(box.fieldText(1304), " +249.9990");
    EXPECT_EQ(box.fieldText(1305), " +250.0010");
    EXPECT_EQ(box.fieldText(1306), "   +0.0010");
    EXPECT_EQ(box.fieldText(1302), "NA");
    EXPECT_FALSE(platform::item(&d, cert::kPairKeep)->isEnabled());
    EXPECT_FALSE(platform::item(&d, cert::kPairDiscard)->isEnabled());
    EXPECT_EQ(box.plot()->data().points.size(), 2u);
    // The errors are +0.0010 and -0.0010, equal in size to four decimals, and the expected line
    // shows the positive one.
    platform::setItemText(&d, cert::kCalibratedLengthField, "250.0000");
    EXPECT_TRUE(
        box.fieldText(cert::kStandardFiguresField).contains("E_UNI largest of 2 pairs: +0.0010"));
    // Not a length: no calibrated value.
    platform::setItemText(&d, cert::kCalibratedDiameterField, "0");
    EXPECT_FALSE(standard.diameter.has_value());
    platform::clickItem(&d, cert::kStatsSave);
    EXPECT_TRUE(d.isVisible());
    platform::clickItem(&d, cert::kStatsSave);
  });
  EXPECT_EQ(cert::runSphereSphereDialog(stats, standard, setup, nullptr), cert::kStatsSave);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(standard.length, 250.0);
}

TEST_F(SphereSphereDialogTest, StatisticsWithoutAKeptPairCloseUnshown) {
  // The fixture's stats already hold a pair, hence a fresh object. With nothing to show, the call
  // returns Close by itself.
  SphereSphereStats none;
  testsupport::ScriptedDialogs dialogs;  // no dialog may be shown
  EXPECT_EQ(cert::runSphereSphereDialog(none, standard, {}, nullptr), cert::kStatsClose);
}

}  // namespace
