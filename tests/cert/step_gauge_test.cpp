// The step-gauge figures: accumulated and increment errors, the warning limit
// as the operator reads it, the listing line and the report header.
#include "cert/step_gauge.h"

#include <gtest/gtest.h>

#include "link/position_sample.h"

namespace {

// The error is the distance without its sign less the nominal step, so -2.0010 gives +0.0010. As
// floats, 1.0050 and 0.9950 are slightly less than 0.005 off, yet both list as 0.0050 and must
// warn: the limit applies to the rounded figure. It scales with the unit factor, 0.005 x 25.4 =
// 0.127, so 0.1270 warns and 0.1269 does not.
TEST(StepGauge, WarningFollowsTheListedError) {
  struct Case {
    float x;
    double unitFactor;
    const char* accumulated;  // as listed
    bool warn;
  } cases[] = {
      {3.0042f, 1, "+0000.0042", false},      {2.9950f, 1, "-0000.0050", true},
      {3.0050f, 1, "+0000.0050", true},       {1.0050f, 1, "+0000.0050", true},
      {0.9950f, 1, "-0000.0050", true},       {1.0049f, 1, "+0000.0049", false},
      {-2.0010f, 1, "+0000.0010", false},     {100.127f, 25.4, "+0000.1270", true},
      {100.1269f, 25.4, "+0000.1269", false},
  };
  for (const Case& c : cases) {
    const cert::StepGaugePoint p = cert::evaluateStepGaugePoint(c.x, c.unitFactor);
    EXPECT_EQ(cert::formatted("%+010.4f", double(p.accumulated)), c.accumulated) << c.x;
    EXPECT_EQ(p.warn, c.warn) << c.x;
  }
  EXPECT_EQ(cert::stepGaugeWarningText(cert::evaluateStepGaugePoint(2.9950f, 1).accumulated),
            "-0.005 WARNING!");
}

// The first position is -0.0002 but lists an error of +0.0002. The step to 1.0001 is 1.0003 long,
// so the increment is 0.0003; the difference of the two listed errors would give only 0.0001.
TEST(StepGauge, IncrementsComeFromTheSignedPositions) {
  cert::StepGaugeStats s;
  struct Step {
    float x;
    const char* line;
  } steps[] = {
      {-0.0002f, "0001 +0000.0002    +0000.0002         +000.0000\r\n"},
      {1.0001f, "0002 +0001.0001    +0000.0001         +000.0003\r\n"},
      {3.0007f, "0003 +0003.0007    +0000.0007         +000.0006\r\n"},
  };
  uint32_t n = 0;
  for (const Step& step : steps) {
    const cert::StepGaugePoint p = cert::evaluateStepGaugePoint(step.x, 1);
    // Evaluating changes no figures; accepting adds the point to them and returns the increment
    // from the point accepted before, 0 for the first.
    const float increment = cert::acceptStepGaugePoint(s, step.x, p);
    EXPECT_EQ(cert::stepGaugePointLine(++n, p.distance, p.accumulated, increment), step.line);
  }
  EXPECT_EQ(s.count, 3u);
  EXPECT_NEAR(s.minAccumulated, 0.0001f, 1e-6);

  cert::ReportContext c;
  c.unitLabel = "mm";
  const QStringList header = cert::stepGaugeHeader(s, c);
  // The errors run from 0.0001 to 0.0007, and half of that range is 0.0003.
  EXPECT_EQ(header.last(), "((Max-Min)/2):              +00.0003mm\r\n\r\n");
  EXPECT_EQ(header[3], "Number of Points Taken:     3\r\n");
}

}  // namespace

namespace {

// The buffer window as the test sees it: the lines it was given and the
// answers the warning gets.
class FakeGaugeHost : public cert::StepGaugeHost {
 public:
  uint32_t bufferPoints() const override { return points; }
  void showPointLimit() override { ++limitShown; }
  // Each line counts as a point in the buffer, so bufferPoints() rises as the test writes and the
  // line numbers can follow it.
  bool appendPointLine(const QString& line) override {
    lines << line;
    ++points;
    return true;
  }
  void repaintBand() override {}
  double unitFactor() const override { return factor; }
  bool keepWarnedPoint(float accumulated) override {
    warnings << accumulated;
    return keep;
  }

  uint32_t points = 0;
  int limitShown = 0;
  double factor = 1;
  // By default a warned point is turned down; a test sets this to true to have it kept.
  bool keep = false;
  QStringList lines;
  QList<float> warnings;
};

PositionSample front(float x) {
  PositionSample s;
  s.x = x;
  s.frontPressed = true;
  return s;
}

// Carries no position of its own, so the point that BACK accepts has to be the one held since
// FRONT.
PositionSample back() {
  PositionSample s;
  s.backPressed = true;
  return s;
}

// FRONT holds a point and BACK accepts it. The increment of 0.0002 at 1.0003 is counted from
// 0.0001, which shows that the discarded 2.9950 did not become the previous point, and the line
// numbers run on without a gap.
TEST(StepGaugeTest, TheWarningDecidesAndDiscardedPointsLeaveNoTrace) {
  FakeGaugeHost host;
  cert::StepGaugeTest test(host);
  test.onArmButtons(back());  // BACK without a held point does nothing
  EXPECT_TRUE(host.lines.isEmpty());

  test.onArmButtons(front(0.0001f));
  EXPECT_TRUE(test.pending());
  test.onArmButtons(back());
  EXPECT_FALSE(test.pending());
  test.onArmButtons(front(2.9950f));
  test.onArmButtons(back());  // discarded at the warning
  // Stops here if no warning came, as the next line reads the first entry.
  ASSERT_EQ(host.warnings.size(), 1);
  EXPECT_EQ(cert::stepGaugeWarningText(host.warnings[0]), "-0.005 WARNING!");
  EXPECT_FALSE(test.pending());
  host.keep = true;
  test.onArmButtons(front(1.0003f));
  test.onArmButtons(back());  // no warning: +0.0003
  test.onArmButtons(front(3.0050f));
  test.onArmButtons(back());  // kept at the warning
  EXPECT_EQ(host.warnings.size(), 2);
  EXPECT_EQ(host.lines, (QStringList{"0001 +0000.0001    +0000.0001         +000.0000\r\n",
                                     "0002 +0001.0003    +0000.0003         +000.0002\r\n",
                                     "0003 +0003.0050    +0000.0050         +000.0047\r\n"}));
  const cert::StepGaugeStats& s = test.stats();
  EXPECT_EQ(s.count, 3u);
  EXPECT_NEAR(s.minAccumulated, 0.0001f, 1e-6);
  EXPECT_NEAR(cert::largestStepGaugeError(s), 0.0050f, 1e-6);

  // A full buffer drops the point with the message; the figures stay.
  host.points = cert::kStepGaugePointLimit;
  // An error of 0.0001 raises no warning, so only the point limit can keep this point out.
  test.onArmButtons(front(4.0001f));
  test.onArmButtons(back());
  EXPECT_EQ(host.limitShown, 1);
  EXPECT_EQ(test.stats().count, 3u);
}

TEST(StepGaugeTest, TheLargestErrorKeepsItsSignAndTheFieldsShowIt) {
  cert::StepGaugeStats s;
  // The errors are +0.0020, -0.0030 and +0.0010. The largest is chosen by size and keeps its minus
  // sign, although +0.0020 is the maximum. Half the range is (0.0020 + 0.0030) / 2 = 0.0025.
  for (float x : {1.0020f, 1.9970f, 3.0010f})
    cert::acceptStepGaugePoint(s, x, cert::evaluateStepGaugePoint(x, 1));
  EXPECT_NEAR(cert::largestStepGaugeError(s), -0.0030f, 1e-6);
  const auto fields = cert::stepGaugeDialogFields(s);
  const std::vector<std::pair<int, QString>> expected = {{1183, "3"},
                                                         {1184, "-0.0030"},
                                                         {1185, "+0.0020"},
                                                         {1186, "+0.0025"},
                                                         {cert::kStepGaugeLargestField, "-0.0030"}};
  // Compares the whole list, so the order of the fields counts as well as their texts.
  EXPECT_EQ(fields, expected);
  cert::ReportContext c;
  c.unitLabel = "mm";
  EXPECT_EQ(cert::stepGaugeFooter(s, c).last(), "Largest Length Error E_UNI: -00.0030mm\r\n");
  // With no points accepted the largest error is a plain zero.
  EXPECT_EQ(cert::largestStepGaugeError(cert::StepGaugeStats{}), 0.0f);

  // An error that rounds to nothing reads +0.0000 in the figure.
  cert::StepGaugeStats tiny;
  // The error is about -0.00002, which printf alone would show as -0.0000. Both the dialog field
  // and the footer have to drop that sign.
  cert::acceptStepGaugePoint(tiny, 2.99998f, cert::evaluateStepGaugePoint(2.99998f, 1));
  EXPECT_EQ(cert::stepGaugeDialogFields(tiny).back().second, "+0.0000");
  EXPECT_EQ(cert::stepGaugeFooter(tiny, c).last(), "Largest Length Error E_UNI: +00.0000mm\r\n");
}

}  // namespace
