// The step-gauge figures: a point's distance from the start face, its
// deviation from the nearest whole unit (accumulated error), the deviation of
// the step from the previous point (increment error), and the warning limit.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

#include "cert/report.h"
#include "link/position_sample.h"

namespace cert {

// At most this many points in one test's file.
inline constexpr uint32_t kStepGaugePointLimit = 300;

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
  // Distance and accumulated error of every accepted point, in order.
  std::vector<std::pair<float, float>> readings;
};

// What a confirmed point gives before it is accepted.
struct StepGaugePoint {
  float distance = 0;     // |X|
  float accumulated = 0;  // distance - nearest whole unit
  bool warn = false;      // the accumulated error as listed reaches the limit
};

// unitFactor: 1 in inches, 25.4 in millimetres; the limit is 0.005 inch.
StepGaugePoint evaluateStepGaugePoint(float x, double unitFactor);

// The increment error of a point at x after the accepted ones (0 for the first).
float stepGaugeIncrement(const StepGaugeStats& stats, float x);
// Counts the point and returns its increment error.
float acceptStepGaugePoint(StepGaugeStats& stats, float x, const StepGaugePoint& point);

// The largest accumulated error with its sign: of the extremes, the one
// farther from 0 (the maximum on a tie). 0 before any point.
float largestStepGaugeError(const StepGaugeStats& stats);

// The listing line of point number n.
QString stepGaugePointLine(uint32_t number, float distance, float accumulated, float increment);
// The increment warning's text, e.g. "-0.005 WARNING!".
QString stepGaugeWarningText(float accumulated);

// STEPGAUGE_BOX's value fields: control id and text. kStepGaugeLargestField
// holds the largest error.
inline constexpr int kStepGaugeLargestField = 1189;
std::vector<std::pair<int, QString>> stepGaugeDialogFields(const StepGaugeStats& stats);

// The footer ends with the largest error after the date line.
QStringList stepGaugeFooter(const StepGaugeStats& stats, const ReportContext& c);
QStringList stepGaugeHeader(const StepGaugeStats& stats, const ReportContext& c);

// What the buffer window does for the test.
class StepGaugeHost {
 public:
  virtual ~StepGaugeHost() = default;
  // Points held in the buffer (the point counter).
  virtual uint32_t bufferPoints() const = 0;
  // The 300-point message, with the buffer off the button targets meanwhile.
  virtual void showPointLimit() = 0;
  // Appends a listing line; counts the point and marks the buffer modified.
  virtual bool appendPointLine(const QString& line) = 0;
  // The DISTANCE band changed.
  virtual void repaintBand() = 0;
  // 1 in inches, 25.4 in millimetres.
  virtual double unitFactor() const = 0;
  // The increment warning for an accumulated error, with the buffer off the
  // button targets meanwhile: true keeps the point.
  virtual bool keepWarnedPoint(float accumulated) = 0;
};

class StepGaugeTest {
 public:
  explicit StepGaugeTest(StepGaugeHost& host) : host_(host) {}

  // A FRONT or BACK edge: FRONT holds the sample, BACK confirms it.
  void onArmButtons(const PositionSample& sample);

  bool pending() const { return pending_; }
  // X of the held sample: the distance from the start along the gauge.
  float pendingX() const { return pendingPoint_.x; }
  StepGaugeStats& stats() { return stats_; }
  const StepGaugeStats& stats() const { return stats_; }

  // The report goes into the buffer once per test.
  bool reportWritten = false;

 private:
  StepGaugeHost& host_;
  StepGaugeStats stats_;
  PositionSample pendingPoint_;
  bool pending_ = false;
};

}  // namespace cert
