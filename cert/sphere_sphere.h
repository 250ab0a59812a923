// The sphere-to-sphere test: two spheres at a fixed distance are measured in
// turn, each fitted from its hits, and the distance between the centres of
// each kept pair is logged and summed. The measuring loop runs against a host
// that shows the digitize and result dialogs; the test itself knows no widget.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cert/report.h"
#include "geometry/vector3.h"

namespace cert {

// A sphere needs this many hits, the last one the compensation hit.
inline constexpr uint32_t kSphereMinHits = 5;
// Size and form errors are given for a sphere of at least this many points on
// its surface (the compensation hit not counted).
inline constexpr uint32_t kSphereFormPoints = 25;

// One fitted sphere as the test keeps it.
struct SphereResult {
  Vector3 centre;
  float radius = 0;  // compensated by the tip radius
  // Points on the sphere and the range of their distances from the centre.
  uint32_t points = 0;
  double formRange = 0;
};

struct KeptPair {
  SphereResult first, second;
  double length = 0;
};

struct SphereSphereStats {
  // Which sphere the next fit fills: 0 first, 1 second.
  int fitSlot = 0;
  // Hits of the sphere just measured; 0 while no pair is being decided.
  uint32_t sphereHits = 0;
  // The pair under way; kept pairs are one fewer.
  uint32_t pairNumber = 1;
  std::array<SphereResult, 2> sphere{};
  float maxLength = -1.0e11f, minLength = 1.0e11f;
  // Summed in double, as the ball bar's lengths.
  double lengthSum = 0;
  std::vector<KeptPair> kept;

  uint32_t keptPairs() const { return pairNumber - 1; }
  // |centre 1 - centre 2|.
  double currentLength() const;
  double mean() const { return keptPairs() ? lengthSum / keptPairs() : 0.0; }
  // Counts the current pair and returns its length.
  double keep();
};

// Fits a sphere from its points (the compensation point last) into slot. A
// fit fails, storing nothing, when the solver fails or the radius or the
// centre is not a finite number, or the radius is not positive.
bool fitSphere(SphereSphereStats& stats, int slot, std::span<const Vector3> points,
               double tipRadius);

// The decision dialog's preview of the pair under way: the statistics as they
// would be with it kept.
struct PairPreview {
  double length = 0, mean = 0, min = 0, max = 0, halfRange = 0;
};
PairPreview previewPair(const SphereSphereStats& stats);

// The pair log's lines for the pair just kept (number = kept pairs).
QString pairLogText(uint32_t number, const KeptPair& pair);

// Lengths and sizes the operator gives from the standard's certificate.
struct SphereStandard {
  std::optional<double> length;
  std::optional<double> diameter;
};

QStringList sphereSphereHeader(const ReportContext& c);
QStringList sphereSphereFooter(const SphereSphereStats& stats, const ReportContext& c);
// The figures of the length standard after the report's own lines: each
// pair's length error against the calibrated length and, for spheres of
// enough points, their size and form errors. Empty without a calibrated value.
QStringList sphereStandardLines(const SphereSphereStats& stats, const SphereStandard& standard,
                                const QString& unitLabel);

// The dialog results, as the statistics dialog returns them.
inline constexpr int kPairKeep = 1292;
inline constexpr int kPairDiscard = 1032;
inline constexpr int kStatsSave = 1;
inline constexpr int kStatsClose = 2;
inline constexpr int kStatsResume = 1033;
inline constexpr int kStatsPrint = 1288;

// What the windows do for the loop.
class SphereSphereHost {
 public:
  virtual ~SphereSphereHost() = default;
  // Runs the digitize dialog for sphere 0 or 1. Returns its result (1
  // finished, 0 cancelled) and the hits' points in capture order.
  virtual int digitizeSphere(int sphere, std::vector<Vector3>& points) = 0;
  // The pair decision: fits the second sphere from points into slot 1 for
  // its preview; kPairKeep or kPairDiscard.
  virtual int decidePair(SphereSphereStats& stats, std::span<const Vector3> points) = 0;
  // The statistics dialog; one of the kStats results. Not shown when no
  // pair was kept.
  virtual int showStatistics(SphereSphereStats& stats) = 0;
  // Appends a kept pair's log to the buffer and marks it modified.
  virtual void logPair(const QString& text) = 0;
  // Prints the buffer (the report written by the statistics dialog); false
  // when nothing was printed.
  virtual bool printReport() = 0;
  virtual double tipRadius() const = 0;
};

class SphereSphereTest {
 public:
  explicit SphereSphereTest(SphereSphereHost& host) : host_(host) {}

  // The measuring loop, from the first sphere to the end of the test.
  void run();

  SphereSphereStats& stats() { return stats_; }
  const SphereSphereStats& stats() const { return stats_; }
  SphereStandard standard;
  // The report goes into the buffer once per test.
  bool reportWritten = false;

 private:
  // The end decision; true when the test goes on.
  bool endDecision();

  SphereSphereHost& host_;
  SphereSphereStats stats_;
};

}  // namespace cert
