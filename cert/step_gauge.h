// The step-gauge figures: a point's distance from the start face, its
// deviation from the nearest whole unit (accumulated error), the deviation of
// the step from the previous point (increment error), and the warning limit.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "cert/report.h"

namespace cert {

struct StepGaugeStats {
  uint32_t count = 0;
  float accumulatedError = 0;
  float lastDistance = 0;
  float maxAccumulated = -1.0e11f;
  float minAccumulated = 1.0e11f;
  float startX = 0;
  // The last accepted point's X as the sample gave it, sign kept: the step is
  // taken between positions, so a start face touched at -0.0002 still gives
  // the step to the next face right.
  float lastX = 0;
};

// What a confirmed point gives before it is accepted.
struct StepGaugePoint {
  float distance = 0;     // |X|
  float accumulated = 0;  // distance - nearest whole unit
  bool warn = false;      // the accumulated error as listed reaches the limit
};

// unitFactor: 1 in inches, 25.4 in millimetres; the limit is 0.005 inch.
StepGaugePoint evaluateStepGaugePoint(float x, double unitFactor);

// Counts the point and returns its increment error (0 for the first).
float acceptStepGaugePoint(StepGaugeStats& stats, float x, const StepGaugePoint& point);

// The listing line of point number n.
QString stepGaugePointLine(uint32_t number, float distance, float accumulated, float increment);
// The increment warning's text, e.g. "-0.005 WARNING!".
QString stepGaugeWarningText(float accumulated);

QStringList stepGaugeFooter(const ReportContext& c);
QStringList stepGaugeHeader(const StepGaugeStats& stats, const ReportContext& c);

}  // namespace cert
