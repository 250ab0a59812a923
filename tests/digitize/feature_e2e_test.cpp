// The Measure commands against the arm emulator: hits taken with the arm's
// buttons, the feature saved with them, the remark and point recorded.
#include <cmath>
#include <cstdio>

#include "digitize/feature_dialog.h"
#include "platform/dialog_items.h"
#include "tests/align/alignment_arm_fixture.h"
#include "tests/support/scripted_responders.h"

namespace {

using testsupport::ScriptedDialogs;

constexpr double kPi = 3.14159265358979323846;

class FeatureEndToEnd : public AlignmentArmTest {
 protected:
  void SetUp() override {
    AlignmentArmTest::SetUp();
    settings.controller.tipTable.currentTip = 0;
    settings.controller.tipTable.tipDiameters[0] = 0.25f;
    featureHost.settings = &settings;
    featureHost.digitize.buttons = &buttons;
    featureHost.bufferOpen = [] { return true; };
    featureHost.record = [this](const std::string& remark, const std::array<float, 8>& point) {
      remarks.push_back(remark);
      points.push_back(point);
    };
    featureHost.measured = [this](const FeatureResult& result) { measured.push_back(result); };
  }

  // Hits on a sphere of radius r about c, then a compensation hit outside it.
  std::vector<Vector3> sphereHits(const Vector3& c, double r) {
    std::vector<Vector3> hits;
    for (int i = 0; i < 8; ++i) {
      const double t = 2 * kPi * i / 8, tilt = (i % 2 ? 0.5 : -0.4);
      hits.push_back(
          c +
          Vector3{std::cos(t) * std::cos(tilt), std::sin(t) * std::cos(tilt), std::sin(tilt)} * r);
    }
    hits.push_back(c + Vector3{0, 0, r + 0.5});
    return hits;
  }

  ScriptedDialogs::Step takeHits(std::vector<std::vector<Vector3>> steps, int modePresses = 0) {
    return [this, steps, modePresses](QDialog& dialog) {
      for (const auto& step : steps) {
        for (int i = 0; i < modePresses; ++i) platform::clickItem(&dialog, digitize_box::kMode);
        for (const Vector3& p : step) hit(p);
        nextStep();
      }
    };
  }

  static std::string expectedRadius(const char* kind, double radius) {
    char text[128];
    std::snprintf(text, sizeof text, "%s, radius:%+7.4lf\" , error:+0.0000\" ", kind, radius);
    return text;
  }

  FeatureHost featureHost;
  std::vector<std::string> remarks;
  std::vector<std::array<float, 8>> points;
  std::vector<FeatureResult> measured;
};

TEST_F(FeatureEndToEnd, SphereSavedWithBackThenCircleSavedWithFront) {
  const Vector3 centre{12, 3, -2};
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(40000);
  dialogs.then(takeHits({sphereHits(centre, 1.0)}));
  // BACK in the feature dialog saves and starts the next sphere.
  dialogs.then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Feature: SPHERE");
    EXPECT_EQ(buttons.currentButtonTarget.data(), &dialog);
    EXPECT_EQ(platform::itemText(&dialog, feature_box::kHits), "9");
    click(armsim::kBack);
  });
  dialogs.then(ScriptedDialogs::endWith(2));  // the next sphere: Cancel
  QObject* before = buttons.currentButtonTarget.data();
  measureSphere(featureHost, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(buttons.currentButtonTarget.data(), before);
  ASSERT_EQ(remarks.size(), 1u);
  // The probe centres lie on radius 1; the ball touched the outside.
  EXPECT_EQ(remarks[0], expectedRadius("SPHERE", 1.0 - 0.125));
  EXPECT_NEAR(points[0][0], centre.x, 2e-3);
  EXPECT_NEAR(points[0][2], centre.z, 2e-3);

  // A hole of radius 2 in the plane z = 1: three plane hits, six on the
  // circle, and the compensation hit inside it.
  std::vector<Vector3> circle = {{0, 0, 1}, {5, 0, 1}, {0, 5, 1}};
  for (int i = 0; i < 6; ++i)
    circle.push_back(Vector3{4 + 2 * std::cos(i * kPi / 3), 4 + 2 * std::sin(i * kPi / 3), 1});
  circle.push_back({4.5, 4, 1});
  dialogs.then(takeHits({circle}));
  dialogs.then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Feature: CIRCLE");
    click(armsim::kFront);  // FRONT saves and ends the command
  });
  measureCircle(featureHost, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_EQ(remarks.size(), 2u);
  EXPECT_EQ(remarks[1], expectedRadius("CIRCLE", 2.0 + 0.125));
  // The compensation hit lay on the plane: the centre is a tip radius above it.
  EXPECT_NEAR(points[1][2], 1.0 + 0.125, 2e-3);

  // Each saved feature was told whole as well (the 3D view draws the circle
  // in its plane): the plane frame's last row is the plane's normal.
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[0].kind, ResultKind::sphere);
  EXPECT_EQ(measured[1].kind, ResultKind::circle);
  const Matrix3& plane = measured[1].feature.plane.rotation;
  EXPECT_NEAR(std::abs(plane(2, 2)), 1.0, 1e-9);
  EXPECT_NEAR(plane(2, 0), 0.0, 1e-9);
  EXPECT_NEAR(plane(2, 1), 0.0, 1e-9);
  EXPECT_NEAR(measured[1].feature.radius, 2.0 + 0.125, 2e-3);
}

TEST_F(FeatureEndToEnd, DistanceBetweenTwoSpheres) {
  const Vector3 a{10, 0, 0}, b{13, 4, 0};
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(40000);
  // Both steps switched to sphere with Mode before their first hit.
  dialogs.then([&](QDialog& dialog) {
    for (const Vector3& c : {a, b}) {
      platform::clickItem(&dialog, digitize_box::kMode);
      platform::clickItem(&dialog, digitize_box::kMode);
      for (const Vector3& p : sphereHits(c, 0.75)) hit(p);
      nextStep();
    }
  });
  dialogs.then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Feature: DISTANCE");
    EXPECT_EQ(platform::itemText(&dialog, feature_box::kRLabel), "D:");
    platform::clickItem(&dialog, feature_box::kSaveClose);
  });
  measureDistance(featureHost, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_EQ(remarks.size(), 1u);
  EXPECT_EQ(remarks[0], "DISTANCE, distance:+5.0000\" ");
  EXPECT_NEAR(points[0][3], b.x, 2e-3);
  EXPECT_NEAR(points[0][4], b.y, 2e-3);
}

}  // namespace
