/*
 * Measures pairs of spheres, keeps statistics on the distance between their centres and formats
 * the log and report lines. SphereSphereTest::run asks the host for the hits of each sphere, fits
 * the first itself and leaves the second to the host's decidePair. fitSlot is shared between them:
 * a successful fit flips it to the other sphere, and run reads it to learn whether the second fit
 * worked. A cancelled or too short measurement leads to endDecision, which ends the test or lets
 * it go on.
 */
#include "cert/sphere_sphere.h"

#include <algorithm>
#include <cmath>

#include "geometry/feature_fit.h"

namespace cert {

namespace {

bool finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

double SphereSphereStats::currentLength() const {
  return length(sphere[0].centre - sphere[1].centre);
}

// pairNumber starts at 1 for the pair under way, so raising it makes keptPairs count this one. The
// extremes start at -1e11 and 1e11, so the first pair replaces both.
double SphereSphereStats::keep() {
  const double l = currentLength();
  ++pairNumber;
  lengthSum += l;
  maxLength = std::max(maxLength, static_cast<float>(l));
  minLength = std::min(minLength, static_cast<float>(l));
  kept.push_back({sphere[0], sphere[1], l});
  return l;
}

bool fitSphere(SphereSphereStats& stats, int slot, std::span<const Vector3> points,
               double tipRadius) {
  // Set before the fit, so that a failure leaves fitSlot at this sphere. slot must be 0 or 1, as
  // it also indexes the array.
  stats.fitSlot = slot;
  FeatureRecord feature;
  if (!sphereFromGroup(points, tipRadius, feature)) return false;
  if (!finite(feature.center) || !std::isfinite(feature.radius) || !(feature.radius > 0))
    return false;
  SphereResult& s = stats.sphere[static_cast<size_t>(slot)];
  s.centre = feature.center;
  s.radius = static_cast<float>(feature.radius);
  // Leaves out the compensation hit, which is last. The 5 hits run asks for at least thus give 4
  // surface points.
  const std::span<const Vector3> surface = points.first(points.size() - 1);
  double low = 0, high = 0;
  for (size_t i = 0; i < surface.size(); ++i) {
    const double r = length(surface[i] - feature.center);
    // The first distance seeds both limits; with low left at 0 the range would come out as the
    // largest distance.
    low = i ? std::min(low, r) : r;
    high = i ? std::max(high, r) : r;
  }
  s.points = static_cast<uint32_t>(surface.size());
  // Distances from 9.998 to 10.003 give a form range of 0.005.
  s.formRange = high - low;
  stats.fitSlot = 1 - slot;
  return true;
}

// Changes nothing in the statistics. pairNumber already counts the pair under way, so it is the
// right divisor: two kept pairs summing to 1000.2 and a new length of 500.3 give 1500.5 / 3 =
// 500.1667. For the first pair, min and max both equal its length and halfRange is 0.
PairPreview previewPair(const SphereSphereStats& s) {
  PairPreview p;
  p.length = s.currentLength();
  p.mean = (s.lengthSum + p.length) / s.pairNumber;
  p.max = std::max(double(s.maxLength), p.length);
  p.min = std::min(double(s.minLength), p.length);
  p.halfRange = (p.max - p.min) / 2;
  return p;
}

// The width of 10 includes the sign and is filled with zeros, so 12.5 is logged as +0012.5000 and
// the columns line up.
QString pairLogText(uint32_t number, const KeptPair& pair) {
  const SphereResult& a = pair.first;
  const SphereResult& b = pair.second;
  return formatted("[%d]\r\n", static_cast<int>(number)) +
         formatted("X1: %+010.4lf Y1: %+010.4lf Z1: %+010.4lf R1: %+010.4f\r\n", a.centre.x,
                   a.centre.y, a.centre.z, double(a.radius)) +
         formatted("X2: %+010.4lf Y2: %+010.4lf Z2: %+010.4lf R2: %+010.4f\r\n", b.centre.x,
                   b.centre.y, b.centre.z, double(b.radius)) +
         formatted("Length: %+010.4lf\r\n\r\n", pair.length);
}

QStringList sphereSphereHeader(const ReportContext& c) {
  return {serialLine(c), versionLine(c), calibrationDateLine(c), temperatureLine(c)};
}

// Expects at least one kept pair; before that the maximum and minimum still hold their starting
// limits.
QStringList sphereSphereFooter(const SphereSphereStats& s, const ReportContext& c) {
  const QByteArray u = c.unitLabel.toLatin1();
  return {formatted("\r\nBar Count:                 %d\r\n", static_cast<int>(s.keptPairs())),
          formatted("Mean Bar Length:           %+08.4f%s\r\n", s.mean(), u.constData()),
          formatted("Maximum Bar Length:        %+08.4f%s\r\n", double(s.maxLength), u.constData()),
          formatted("Minimum Bar Length:        %+08.4f%s\r\n", double(s.minLength), u.constData()),
          formatted("Tip:%s  X:%+07.4f Y:%+07.4f Z:%+07.4f\r\n", c.probeName.toLatin1().constData(),
                    double(c.tipX), double(c.tipY), double(c.tipZ)),
          tipErrorLine(c),
          dateLine(c)};
}

QStringList sphereStandardLines(const SphereSphereStats& s, const SphereStandard& standard,
                                const QString& unitLabel) {
  QStringList lines;
  if (!standard.length && !standard.diameter) return lines;
  const QByteArray u = unitLabel.toLatin1();
  lines << QStringLiteral("\r\n");
  if (standard.length) {
    lines << formatted("Calibrated Bar Length:     %+08.4f%s\r\n", *standard.length, u.constData());
    double worst = 0;
    for (size_t i = 0; i < s.kept.size(); ++i) {
      const double error = s.kept[i].length - *standard.length;
      // Compares sizes but keeps the sign: errors of +0.0020 and -0.0050 report -0.0050 as the
      // largest. Of two equal sizes the earlier pair's stays.
      if (std::fabs(error) > std::fabs(worst)) worst = error;
      lines << formatted("E_UNI [%d]:                 %+.4f%s\r\n", static_cast<int>(i + 1),
                         shown(error), u.constData());
    }
    if (!s.kept.empty())
      lines << formatted("E_UNI largest:             %+.4f%s\r\n", shown(worst), u.constData());
  }
  if (standard.diameter)
    lines << formatted("Calibrated Sphere Diameter:%+08.4f%s\r\n", *standard.diameter,
                       u.constData());
  for (size_t i = 0; i < s.kept.size(); ++i) {
    const SphereResult* spheres[] = {&s.kept[i].first, &s.kept[i].second};
    for (int n = 0; n < 2; ++n) {
      const SphereResult& sphere = *spheres[n];
      // points leaves out the compensation hit, so a sphere needs 26 hits to be listed.
      if (sphere.points < kSphereFormPoints) continue;
      QString line = formatted("Sphere %d [%d]: %d points", n + 1, static_cast<int>(i + 1),
                               static_cast<int>(sphere.points));
      // The size error needs a calibrated diameter, while the form range is given without one. A
      // radius of 12.701 against a diameter of 25.4 gives 25.402 - 25.4 = +0.0020.
      if (standard.diameter)
        line += formatted("  P_Size: %+.4f%s",
                          shown(2.0 * double(sphere.radius) - *standard.diameter), u.constData());
      line += formatted("  P_Form: %.4f%s\r\n", sphere.formRange, u.constData());
      lines << line;
    }
  }
  return lines;
}

// s is the sphere being measured. It goes to 1 only after a good first fit and back to 0 after
// each decision, so a discarded pair or a failed second fit means measuring both spheres again.
void SphereSphereTest::run() {
  int s = 0;
  for (;;) {
    stats_.sphereHits = 0;
    std::vector<Vector3> points;
    const int result = host_.digitizeSphere(s, points);
    bool measured = result == 1 && !points.empty();
    if (measured) {
      stats_.sphereHits = static_cast<uint32_t>(points.size());
      // Too few hits are treated like a cancel. If the test then goes on, s is unchanged, so the
      // same sphere is asked for again and a fitted first sphere is not lost.
      measured = points.size() >= kSphereMinHits;
    }
    if (!measured) {
      if (!endDecision()) return;
      continue;
    }
    if (s == 0) {
      // A first sphere that does not fit is asked for again.
      if (fitSphere(stats_, 0, points, host_.tipRadius())) s = 1;
      continue;
    }
    // Set to 1 beforehand, so that a decidePair that fits nothing cannot pass the slot test below.
    stats_.fitSlot = 1;
    const int decision = host_.decidePair(stats_, points);
    // The slot has flipped back to the first sphere only when the second fit
    // succeeded: a pair from a failed fit is never kept.
    if (decision == kPairKeep && stats_.fitSlot == 0) {
      const double l = stats_.keep();
      // keep has already raised the count, so the first kept pair is logged as [1].
      host_.logPair(pairLogText(stats_.keptPairs(), {stats_.sphere[0], stats_.sphere[1], l}));
    }
    stats_.fitSlot = 0;
    s = 0;
  }
}

// Without a kept pair there is nothing to show, and the test ends at once. Resume and a failed
// print go on measuring with the kept pairs intact; other results, such as Save and Close, end the
// loop.
bool SphereSphereTest::endDecision() {
  stats_.sphereHits = 0;
  if (stats_.keptPairs() == 0) return false;
  const int result = host_.showStatistics(stats_);
  if (result == kStatsResume) return true;
  // A print that did not happen keeps the test.
  if (result == kStatsPrint) return !host_.printReport();
  return false;
}

}  // namespace cert
