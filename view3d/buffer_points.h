// What the 3D view shows of the measurement buffer: its point lines, the
// circles, spheres and distances the Measure commands recorded, and the pass
// and remark section each point belongs to.
//
// It watches the buffer's document and reads only what was appended since the
// last update (capture always inserts at the start of the last line); any
// other change (a new file, compaction, a replaced header) reads the text
// again. Updates are the caller's to time, so the view never reads the text
// more often than it draws.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTextDocument>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "geometry/vector3.h"

namespace view3d {

struct ShownPoint {
  float x = 0, y = 0, z = 0;
  uint32_t index = 0;  // the point's index in the file
  int line = 0;        // its line (block number) in the buffer
  int pass = 0;        // stream or locked-plane pass, 0 for points taken otherwise
  int section = 0;     // remark lines seen before it
};

enum class FeatureKind { circle, sphere, distance };

struct ShownFeature {
  FeatureKind kind = FeatureKind::circle;
  Vector3 centre{};
  Vector3 second{};  // a distance's other end
  double radius = 0.0;
  Vector3 normal{0, 0, 1};  // a circle's plane normal
  bool normalKnown = false;
  int line = 0;  // the feature's point line
};

// A feature as the Measure command measured it, before its lines reach the
// buffer: it brings what the lines do not hold (a circle's plane).
struct MeasuredFeature {
  FeatureKind kind = FeatureKind::circle;
  Vector3 centre{};
  double radius = 0.0;
  Vector3 normal{0, 0, 1};
};

// One point line as the view reads it: the index and X Y Z (the angles and
// option values are not needed). Nothing for any other line.
struct PointLineValues {
  uint32_t index = 0;
  double x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;
};
std::optional<PointLineValues> readPointLine(QStringView line);

// A feature remark ("REM  FOR_0012 CIRCLE, radius:+1.0000mm, ..."): the
// feature it names and its radius.
struct FeatureRemark {
  uint32_t index = 0;
  FeatureKind kind = FeatureKind::circle;
  double radius = 0.0;
};
std::optional<FeatureRemark> readFeatureRemark(QStringView line);

class BufferPoints : public QObject {
  Q_OBJECT
 public:
  explicit BufferPoints(QObject* parent = nullptr);

  // Watches document (null: none); everything is read again at the next update.
  void setDocument(QTextDocument* document);
  QTextDocument* document() const { return document_; }

  // Reads what changed since the last update. True when anything shown changed;
  // changed() is emitted then.
  bool update();
  // The document changed since the last update.
  bool pending() const { return pending_; }
  // The last update read the whole text (not only what was appended).
  bool lastUpdateWasFull() const { return lastFull_; }

  const std::vector<ShownPoint>& points() const { return points_; }
  const std::vector<ShownFeature>& features() const { return features_; }
  // The points' unit as the header line says: true for millimetres.
  bool millimetres() const { return millimetres_; }
  // Number of passes begun so far.
  int passCount() const { return pass_; }
  // Number of points appended since the last full read began (what the view may
  // upload without touching the rest).
  std::size_t appendedFrom() const { return appendedFrom_; }

  // A stream or locked-plane pass began or ended. What came before is read
  // first; the points appended between the two take the pass's number.
  void passStarted();
  void passEnded();
  bool inPass() const { return inPass_; }
  // A feature measured just now; its lines follow in the buffer.
  void featureMeasured(const MeasuredFeature& feature);
  // A header line has said the unit.
  bool unitKnown() const { return unitKnown_; }

  // The shown point of a buffer line, or -1.
  int pointOfLine(int line) const;

 signals:
  // The document changed (emitted on the first change after an update).
  void documentChanged();
  void changed();

 private:
  void onContentsChange(int position, int removed, int added);
  void readFrom(int firstBlock);
  void readLine(QStringView text, int line);
  void clear();

  QPointer<QTextDocument> document_;
  std::vector<ShownPoint> points_;
  std::vector<ShownFeature> features_;
  // The pass of every index taken in a pass, so a full read keeps the colours.
  std::vector<int> passOfIndex_;
  std::vector<MeasuredFeature> measured_;
  std::optional<FeatureRemark> pendingRemark_;
  int parsedBlocks_ = 0;  // complete lines read
  int parsedEnd_ = 0;     // document position where the next line to read begins
  int section_ = 0;
  int pass_ = 0;
  bool inPass_ = false;
  bool unitKnown_ = false;
  bool millimetres_ = false;
  bool pending_ = false;
  bool needFull_ = true;
  bool lastFull_ = false;
  bool removedSome_ = false;
  std::size_t appendedFrom_ = 0;
};

}  // namespace view3d
