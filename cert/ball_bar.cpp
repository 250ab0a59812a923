/*
 * Takes measured bar points, keeps running figures over them and builds the report texts.
 * onArmButtons holds a FRONT sample until BACK, appends its line through the host and then adds it
 * to the statistics. The dialog fields, header and standard lines are built from those statistics,
 * and ballBarFigures supplies the comparison with the calibrated length where one is set.
 */
#include "cert/ball_bar.h"

#include <algorithm>
#include <cmath>

namespace cert {

void BallBarStats::add(float x, float y, float z, float length) {
  ++count;
  lengthSum += length;
  // The single lengths are kept beside the sum because ballBarFigures needs the deviation of each.
  lengths.push_back(length);
  minLength = std::min(minLength, length);
  maxLength = std::max(maxLength, length);
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
  minZ = std::min(minZ, z);
  maxZ = std::max(maxZ, z);
}

QString ballBarPointLine(uint32_t number, const PositionSample& p, const QString& unitLabel) {
  const QByteArray u = unitLabel.toLatin1();
  return formatted("(%02d) x: %+010.4f%s  y: %+010.4f%s  z: %+010.4f%s  bar: %+010.4f%s\r\n",
                   static_cast<int>(number), double(p.x), u.constData(), double(p.y), u.constData(),
                   double(p.z), u.constData(), double(p.barLength), u.constData());
}

std::vector<std::pair<int, QString>> ballBarDialogFields(const BallBarStats& s) {
  // The width 4 has no effect: a sign, one digit, the point and four decimals already take seven
  // characters, so 12.5 prints as +12.5000.
  auto v = [](double value) { return formatted("%+4.4f", value); };
  return {
      {1167, formatted("%d", static_cast<int>(s.count))},
      {1168, v(s.mean())},
      {1169, v(s.minLength)},
      {1170, v(s.maxLength)},
      {1171, v(s.halfRange())},
      {1172, v(s.minX)},
      {1173, v(s.maxX)},
      {1174, v((double(s.maxX) - s.minX) / 2)},
      {1175, v(s.minY)},
      {1176, v(s.maxY)},
      {1177, v((double(s.maxY) - s.minY) / 2)},
      {1178, v(s.minZ)},
      {1179, v(s.maxZ)},
      {1180, v((double(s.maxZ) - s.minZ) / 2)},
  };
}

// Deviations are from the calibrated length, not from the mean. With 10 calibrated and lengths
// 10.5 and 9.25 they are 0.5 and -0.75: maxDeviation is -0.75, range 1.25, and twoSigma 2 *
// sqrt(0.8125 / 1), about 1.803.
std::optional<BallBarFigures> ballBarFigures(const BallBarStats& s) {
  const size_t n = std::min<size_t>(s.count, s.lengths.size());
  if (!s.calibratedLength || n == 0) return std::nullopt;
  BallBarFigures f;
  double squares = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(s.lengths[i]) - *s.calibratedLength;
    if (std::fabs(d) > std::fabs(f.maxDeviation)) f.maxDeviation = d;
    squares += d * d;
  }
  f.range = double(s.maxLength) - double(s.minLength);
  // A single length leaves twoSigma unset, which avoids dividing by zero, and ballBarStandardLines
  // then omits its line.
  if (n > 1) f.twoSigma = 2.0 * std::sqrt(squares / double(n - 1));
  return f;
}

QStringList ballBarStandardLines(const BallBarStats& s) {
  const std::optional<BallBarFigures> f = ballBarFigures(s);
  if (!f) return {};
  QStringList lines{QStringLiteral("\r\n"),
                    formatted("Calibrated Bar Length:      %+4.4f\r\n", *s.calibratedLength),
                    formatted("Maximum Deviation:          %+.4f\r\n", shown(f->maxDeviation)),
                    formatted("Range (Max-Min):            %.4f\r\n", f->range)};
  if (f->twoSigma) lines << formatted("2 Sigma:                    %.4f\r\n", *f->twoSigma);
  return lines;
}

QStringList ballBarFooter(const ReportContext& c) {
  return {formatted("Tip:%s  X:%+07.4f Y:%+07.4f Z:%+07.4f\r\n", c.probeName.toLatin1().constData(),
                    double(c.tipX), double(c.tipY), double(c.tipZ)),
          tipErrorLine(c), dateLine(c)};
}

QStringList ballBarHeader(const BallBarStats& s, const ReportContext& c) {
  return {serialLine(c),
          versionLine(c),
          calibrationDateLine(c),
          formatted("Number of Points Taken:     %d\r\n", static_cast<int>(s.count)),
          formatted("Mean Bar Length:            %+4.4f\r\n", s.mean()),
          formatted("Minimum Bar Length:         %+4.4f\r\n", double(s.minLength)),
          formatted("Maximum Bar Length:         %+4.4f\r\n", double(s.maxLength)),
          formatted("(Max-Min)/2:                %+4.4f\r\n\r\n", s.halfRange()),
          temperatureLine(c)};
}

void BallBarTest::onArmButtons(const PositionSample& sample) {
  // FRONT returns at once, so BACK pressed in the same sample is not seen and a point needs two
  // samples.
  if (sample.frontPressed) {
    pendingPoint_ = sample;
    pending_ = true;
    host_.repaintBand();
    return;
  }
  if (!sample.backPressed || !pending_) return;
  // Cleared before the limit check and the append, so a point that fails either is dropped and
  // must be taken again.
  pending_ = false;
  host_.repaintBand();
  const uint32_t points = host_.bufferPoints();
  if (points >= kBallBarPointLimit) {
    host_.showPointLimit();
    return;
  }
  const PositionSample& p = pendingPoint_;
  if (!host_.appendPointLine(ballBarPointLine(points + 1, p, host_.unitLabel()))) return;
  // Added only after its line was accepted, so the statistics cover no point the host refused.
  stats_.add(p.x, p.y, p.z, p.barLength);
}

}  // namespace cert
