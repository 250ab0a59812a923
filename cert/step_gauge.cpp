#include "cert/step_gauge.h"

#include <algorithm>
#include <cmath>

namespace cert {

namespace {

// A value as the listing shows it, in ten-thousandths.
long long listedTenThousandths(double value) {
  return std::llround(formatted("%+010.4f", value).toDouble() * 10000.0);
}

}  // namespace

StepGaugePoint evaluateStepGaugePoint(float x, double unitFactor) {
  StepGaugePoint p;
  p.distance = std::fabs(x);
  p.accumulated = p.distance - std::floor(p.distance + 0.5f);
  // Compared as listed, to four decimals: the operator reads -0.0050 and the
  // warning must come whether the float underneath is a hair above or below.
  const long long limit = std::llround(0.005 * unitFactor * 10000.0);
  p.warn = std::llabs(listedTenThousandths(p.accumulated)) >= limit;
  return p;
}

float acceptStepGaugePoint(StepGaugeStats& s, float x, const StepGaugePoint& point) {
  float increment = 0;
  if (s.count != 0) {
    const float step = std::fabs(x - s.lastX);
    increment = step - std::floor(step + 0.5f);
  }
  ++s.count;
  s.accumulatedError = point.accumulated;
  s.maxAccumulated = std::max(s.maxAccumulated, point.accumulated);
  s.minAccumulated = std::min(s.minAccumulated, point.accumulated);
  s.lastDistance = point.distance;
  s.lastX = x;
  return increment;
}

QString stepGaugePointLine(uint32_t number, float distance, float accumulated, float increment) {
  return formatted("%04d %+010.4f    %+010.4f         %+09.4f\r\n", static_cast<int>(number),
                   double(distance), double(accumulated), double(increment));
}

QString stepGaugeWarningText(float accumulated) {
  return formatted("%3.3f %s!", double(accumulated), "WARNING");
}

QStringList stepGaugeFooter(const ReportContext& c) {
  return {
      formatted("\r\nTip:%s  X:%+07.4f Y:%+07.4f Z:%+07.4f\r\n\r\n",
                c.probeName.toLatin1().constData(), double(c.tipX), double(c.tipY), double(c.tipZ)),
      tipErrorLine(c), dateLine(c)};
}

QStringList stepGaugeHeader(const StepGaugeStats& s, const ReportContext& c) {
  const double half = (double(s.maxAccumulated) - double(s.minAccumulated)) / 2;
  return {serialLine(c),
          versionLine(c),
          calibrationDateLine(c),
          formatted("Number of Points Taken:     %d\r\n", static_cast<int>(s.count)),
          temperatureLine(c),
          formatted("((Max-Min)/2):              %+08.4f%s\r\n\r\n", half,
                    c.unitLabel.toLatin1().constData())};
}

}  // namespace cert
