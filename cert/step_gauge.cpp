/*
 * Turns the X positions touched along a step gauge into length errors and keeps their running
 * statistics. A FRONT press holds a sample. A BACK press evaluates it, asks the host if the error
 * reaches the warning limit, checks the point limit, writes the listing line and only then adds
 * the point to the statistics. The dialog, header and footer functions read those statistics
 * without changing them.
 */
#include "cert/step_gauge.h"

#include <algorithm>
#include <cmath>

namespace cert {

namespace {

// A value as the listing shows it, in ten-thousandths.
long long listedTenThousandths(double value) {
  // Going through the printed text gives exactly the rounding of the listing line, which uses the
  // same format for this value.
  return std::llround(formatted("%+010.4f", value).toDouble() * 10000.0);
}

}  // namespace

StepGaugePoint evaluateStepGaugePoint(float x, double unitFactor) {
  StepGaugePoint p;
  p.distance = std::fabs(x);
  // A distance of 2.996 gives 2.996 - 3 = -0.004, so short is negative; an exact half rounds up,
  // and 2.5 gives -0.5.
  p.accumulated = p.distance - std::floor(p.distance + 0.5f);
  // Compared as listed, to four decimals: the operator reads -0.0050 and the
  // warning must come whether the float underneath is a hair above or below.
  const long long limit = std::llround(0.005 * unitFactor * 10000.0);
  // In inches the limit is 50: -0.00496 lists as -0.0050 and warns, 0.00494 lists as 0.0049 and
  // does not.
  p.warn = std::llabs(listedTenThousandths(p.accumulated)) >= limit;
  return p;
}

float stepGaugeIncrement(const StepGaugeStats& s, float x) {
  if (s.count == 0) return 0;
  const float step = std::fabs(x - s.lastX);
  return step - std::floor(step + 0.5f);
}

float acceptStepGaugePoint(StepGaugeStats& s, float x, const StepGaugePoint& point) {
  // Must come before count and lastX change, or the step would be measured from x to itself.
  const float increment = stepGaugeIncrement(s, x);
  ++s.count;
  s.accumulatedError = point.accumulated;
  s.maxAccumulated = std::max(s.maxAccumulated, point.accumulated);
  s.minAccumulated = std::min(s.minAccumulated, point.accumulated);
  s.lastDistance = point.distance;
  s.lastX = x;
  s.readings.emplace_back(point.distance, point.accumulated);
  return increment;
}

float largestStepGaugeError(const StepGaugeStats& s) {
  // Before the first point the extremes still hold their starting values of -1e11 and 1e11.
  if (s.count == 0) return 0;
  return std::fabs(s.maxAccumulated) >= std::fabs(s.minAccumulated) ? s.maxAccumulated
                                                                    : s.minAccumulated;
}

QString stepGaugePointLine(uint32_t number, float distance, float accumulated, float increment) {
  return formatted("%04d %+010.4f    %+010.4f         %+09.4f\r\n", static_cast<int>(number),
                   double(distance), double(accumulated), double(increment));
}

QString stepGaugeWarningText(float accumulated) {
  return formatted("%3.3f %s!", double(accumulated), "WARNING");
}

std::vector<std::pair<int, QString>> stepGaugeDialogFields(const StepGaugeStats& s) {
  auto v = [](double value) { return formatted("%+4.4f", value); };
  return {
      {1183, formatted("%d", static_cast<int>(s.count))},
      {1184, v(s.minAccumulated)},
      {1185, v(s.maxAccumulated)},
      {1186, v((double(s.maxAccumulated) - double(s.minAccumulated)) / 2)},
      {kStepGaugeLargestField, v(shown(largestStepGaugeError(s)))},
  };
}

QStringList stepGaugeFooter(const StepGaugeStats& s, const ReportContext& c) {
  const QByteArray unit = c.unitLabel.toLatin1();
  return {
      formatted("\r\nTip:%s  X:%+07.4f Y:%+07.4f Z:%+07.4f\r\n\r\n",
                c.probeName.toLatin1().constData(), double(c.tipX), double(c.tipY), double(c.tipZ)),
      tipErrorLine(c), dateLine(c),
      formatted("Largest Length Error E_UNI: %+08.4f%s\r\n", shown(largestStepGaugeError(s)),
                unit.constData())};
}

QStringList stepGaugeHeader(const StepGaugeStats& s, const ReportContext& c) {
  // Half the spread of the errors: extremes of 0.003 and -0.001 give 0.002.
  const double half = (double(s.maxAccumulated) - double(s.minAccumulated)) / 2;
  return {serialLine(c),
          versionLine(c),
          calibrationDateLine(c),
          formatted("Number of Points Taken:     %d\r\n", static_cast<int>(s.count)),
          temperatureLine(c),
          formatted("((Max-Min)/2):              %+08.4f%s\r\n\r\n", half,
                    c.unitLabel.toLatin1().constData())};
}

void StepGaugeTest::onArmButtons(const PositionSample& sample) {
  // FRONT wins when both edges are set, and a new FRONT replaces a sample still held.
  if (sample.frontPressed) {
    pendingPoint_ = sample;
    pending_ = true;
    host_.repaintBand();
    return;
  }
  if (!sample.backPressed || !pending_) return;
  const float x = pendingPoint_.x;
  const StepGaugePoint point = evaluateStepGaugePoint(x, host_.unitFactor());
  // Set ahead of the host's question, and it stays set even if the point is then dropped.
  stats_.accumulatedError = point.accumulated;
  if (point.warn && !host_.keepWarnedPoint(point.accumulated)) {
    pending_ = false;
    host_.repaintBand();
    return;
  }
  // Cleared before the steps that can still fail, so a further BACK does nothing until a new
  // FRONT.
  pending_ = false;
  host_.repaintBand();
  // The number comes from the buffer, not from stats_.count: with 299 points held this one is
  // listed as 300, with 300 it is refused.
  const uint32_t points = host_.bufferPoints();
  if (points >= kStepGaugePointLimit) {
    host_.showPointLimit();
    return;
  }
  const float increment = stepGaugeIncrement(stats_, x);
  // A line that could not be appended leaves count, extremes and lastX untouched, so the next step
  // is still measured from the last accepted point.
  if (!host_.appendPointLine(
          stepGaugePointLine(points + 1, point.distance, point.accumulated, increment)))
    return;
  acceptStepGaugePoint(stats_, x, point);
}

}  // namespace cert
