// The ball-bar test: every confirmed point is listed with the bar length the
// controller reports with it, and the statistics of the lengths and of the
// reach in X, Y and Z are kept as the points come.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cert/report.h"
#include "link/position_sample.h"

namespace cert {

// At most this many points in one test's file.
inline constexpr uint32_t kBallBarPointLimit = 300;

struct BallBarStats {
  uint32_t count = 0;
  // Summed in double: 300 single-precision lengths of 1234.5678 would drift
  // in the fourth decimal.
  double lengthSum = 0;
  float minLength = 1.0e11f, maxLength = -1.0e11f;
  float maxX = -1.0e11f, minX = 1.0e11f;
  float maxY = -1.0e11f, minY = 1.0e11f;
  float maxZ = -1.0e11f, minZ = 1.0e11f;
  // Every confirmed length in order, for the plot and the standard figures.
  std::vector<float> lengths;
  // The bar's calibrated length when the operator gave it.
  std::optional<double> calibratedLength;

  void add(float x, float y, float z, float length);
  double mean() const { return count ? lengthSum / count : 0.0; }
  double halfRange() const { return (double(maxLength) - double(minLength)) / 2; }
};

// "(nn) x: ... bar: ..." for point number n.
QString ballBarPointLine(uint32_t number, const PositionSample& p, const QString& unitLabel);

// BALLBAR_BOX's value fields: control id and text.
std::vector<std::pair<int, QString>> ballBarDialogFields(const BallBarStats& stats);

// The volumetric test's figures against the calibrated length: the deviation
// of largest size (signed), the range of the lengths and twice the standard
// deviation of the lengths about the calibrated length (n - 1 in the
// denominator; none for a single length).
struct BallBarFigures {
  double maxDeviation = 0;
  double range = 0;
  std::optional<double> twoSigma;
};
std::optional<BallBarFigures> ballBarFigures(const BallBarStats& stats);

QStringList ballBarFooter(const ReportContext& c);
// The figures after the report's own lines; empty without a calibrated length.
QStringList ballBarStandardLines(const BallBarStats& stats);
QStringList ballBarHeader(const BallBarStats& stats, const ReportContext& c);

// What the buffer window does for the test; the test itself knows no widget.
class BallBarHost {
 public:
  virtual ~BallBarHost() = default;
  // Points held in the buffer (the point counter).
  virtual uint32_t bufferPoints() const = 0;
  // The 300-point message, with the buffer off the button targets meanwhile.
  virtual void showPointLimit() = 0;
  // Appends a listing line; counts the point and marks the buffer modified.
  virtual bool appendPointLine(const QString& line) = 0;
  // The LENGTH band changed.
  virtual void repaintBand() = 0;
  virtual QString unitLabel() const = 0;
};

class BallBarTest {
 public:
  explicit BallBarTest(BallBarHost& host) : host_(host) {}

  // A FRONT or BACK edge: FRONT holds the sample, BACK confirms it.
  void onArmButtons(const PositionSample& sample);

  bool pending() const { return pending_; }
  float pendingLength() const { return pendingPoint_.barLength; }
  BallBarStats& stats() { return stats_; }
  const BallBarStats& stats() const { return stats_; }

  // The report goes into the buffer once per test, however many saves and
  // prints are tried.
  bool reportWritten = false;

 private:
  BallBarHost& host_;
  BallBarStats stats_;
  PositionSample pendingPoint_;
  bool pending_ = false;
};

}  // namespace cert
