// The step-gauge figures: accumulated and increment errors, the warning limit
// as the operator reads it, the listing line and the report header.
#include "cert/step_gauge.h"

#include <gtest/gtest.h>

namespace {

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
    const float increment = cert::acceptStepGaugePoint(s, step.x, p);
    EXPECT_EQ(cert::stepGaugePointLine(++n, p.distance, p.accumulated, increment), step.line);
  }
  EXPECT_EQ(s.count, 3u);
  EXPECT_NEAR(s.minAccumulated, 0.0001f, 1e-6);

  cert::ReportContext c;
  c.unitLabel = "mm";
  const QStringList header = cert::stepGaugeHeader(s, c);
  EXPECT_EQ(header.last(), "((Max-Min)/2):              +00.0003mm\r\n\r\n");
  EXPECT_EQ(header[3], "Number of Points Taken:     3\r\n");
}

}  // namespace
