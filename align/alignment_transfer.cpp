/*
 * Computes the rigid transfer that carries three measured positions onto three reference
 * positions. Each triple is turned into an orthonormal frame, and the two frames together give the
 * rotation and translation. The three-point transfer compares the triangles' sides first and then
 * uses that result directly; the best fit takes it as the start of a least-squares solve and
 * judges the residuals afterwards. Lengths are in the caller's unit, and unitFactor, the number of
 * those units in an inch, converts limits and reported errors.
 */
#include "align/alignment_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/least_squares.h"
#include "geometry/units.h"

namespace {

// The side differences and the best fit's 2 sigma are judged against 0.1 inch.
constexpr double kSideLimitInches = 0.1;
constexpr float kBestFitLimitInches = 0.1f;

// The best fit stops when no parameter moves by more than this (in inches).
constexpr double kBestFitTolerance = 1e-5;
constexpr int32_t kBestFitTimeLimitMs = 10000;

}  // namespace

bool spansPlane(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  const Vector3 x = p1 - p0;
  const Vector3 v = p2 - p0;
  const Vector3 w = p2 - p1;
  const double lx = length(x), lv = length(v), lw = length(w);
  // Written as negations so that a NaN length is refused as well as a zero one.
  if (!(lx > 0.0) || !(lv > 0.0) || !(lw > 0.0)) return false;
  // The cross product's length is lx * lv * sine, so dividing by both sides makes the test
  // independent of size and unit. With p0 and p1 10 apart and p2 10 along and 0.001 off the line,
  // the sine is about 1e-4, which passes.
  const double sine = length(cross(x, v)) / (lx * lv);
  return std::isfinite(sine) && sine >= kCollinearSine;
}

std::optional<TriangleFrame> triangleFrame(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                           const CurrentAlignment* throughAlignment) {
  // This has to come before the normalizing below, which needs sides and a cross product of
  // non-zero length.
  if (!spansPlane(p0, p1, p2)) return std::nullopt;
  Vector3 x = p1 - p0;
  Vector3 z = cross(x, p2 - p0);
  normalize(x);
  normalize(z);
  // z and x are perpendicular unit vectors, so y has unit length already and the frame is
  // right-handed.
  const Vector3 y = cross(z, x);
  TriangleFrame frame;
  setColumn(frame.axes, 0, x);
  setColumn(frame.axes, 1, y);
  setColumn(frame.axes, 2, z);
  frame.origin = p0;
  if (throughAlignment != nullptr) {
    const CoordSystem& cs = throughAlignment->system;
    // Axes are directions and are only rotated; the origin is a position and also takes the
    // translation.
    frame.axes = cs.rotation * frame.axes;
    frame.origin = cs.rotation * p0 + cs.translation;
  }
  return frame;
}

std::string errorQuestionText(const std::string& systemErrorOf, double errorInches,
                              const std::string& ignoreAndContinue) {
  char text[512];
  std::snprintf(text, sizeof text, "%s: %01.3lf\"(%01.3lfmm).\r\n\n%s", systemErrorOf.c_str(),
                errorInches, errorInches * kMillimetresPerInch, ignoreAndContinue.c_str());
  return text;
}

// Side lengths do not change under a rigid motion, so the triangles can be compared before any
// transfer is known.
double largestSideDifference(const Vector3 a[3], const Vector3 b[3]) {
  const double d1 = std::fabs(length(a[1] - a[0]) - length(b[1] - b[0]));
  const double d2 = std::fabs(length(a[2] - a[0]) - length(b[2] - b[0]));
  const double d3 = std::fabs(length(a[2] - a[1]) - length(b[2] - b[1]));
  return std::max({d1, d2, d3});
}

namespace {

// F_A * transpose(F_B), and the translation that puts b0 on the origin of A.
std::optional<CoordSystem> rigidTransfer(const Vector3 b[3], const TriangleFrame& frameA) {
  const auto frameB = triangleFrame(b[0], b[1], b[2]);
  if (!frameB) return std::nullopt;
  CoordSystem cs;
  // The axes are orthonormal, so the transpose is the inverse: it takes measured directions into
  // the triangle's own frame, and frameA.axes takes them on to the reference side.
  cs.rotation = frameA.axes * transpose(frameB->axes);
  cs.translation = frameA.origin - cs.rotation * b[0];
  if (!isFinite(cs)) return std::nullopt;
  return cs;
}

}  // namespace

std::optional<CoordSystem> threePointTransfer(const Vector3 a[3], const Vector3 b[3],
                                              const TriangleFrame& frameA, double unitFactor,
                                              const AlignmentErrorQuestion& ask) {
  const double difference = largestSideDifference(a, b);
  if (difference > kSideLimitInches * unitFactor) {
    // An empty ask counts as a refusal. In millimetres (unitFactor 25.4) a difference of 2.794
    // exceeds the limit of 2.54 and is put to ask as 0.11 inch.
    if (!ask || !ask(difference / unitFactor)) return std::nullopt;
  }
  return rigidTransfer(b, frameA);
}

BestFitOutcome bestFitTransfer(const Vector3 a[3], const Vector3 b[3], const TriangleFrame& frameA,
                               double unitFactor, const AlignmentErrorQuestion& ask) {
  BestFitOutcome outcome;
  const auto start = rigidTransfer(b, frameA);
  if (!start) return outcome;
  RigidFitModel model(a[0], a[1], a[2], b[0], b[1], b[2], *start);
  const double twoSigma = model.solve(nullptr, kBestFitTolerance * unitFactor, kBestFitTimeLimitMs);
  // Stored before the checks, so the caller can read the 2 sigma even when no system is returned.
  outcome.twoSigma = twoSigma;
  // A solve that failed (-1) or produced no number has no system to offer.
  if (!(twoSigma >= 0.0)) return outcome;
  const CoordSystem refined = model.result();
  if (!isFinite(refined)) return outcome;
  if (!(twoSigma < double(kBestFitLimitInches) * unitFactor)) {
    if (!ask || !ask(twoSigma / unitFactor)) return outcome;
  }
  outcome.system = refined;
  return outcome;
}
