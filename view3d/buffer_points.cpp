/*
 * Keeps a list of points and features in step with a text document that mostly grows at its end.
 * Document changes only set flags and signal once; update then does the reading, either from where
 * it last stopped or, after any other edit, from the first line. Lines are read in order because
 * section, unit and a waiting feature remark carry over from one to the next. Pass numbers and
 * measured normals are not in the text, so they are kept apart from the lists and survive a full
 * read.
 */
#include "view3d/buffer_points.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/data_file_lines.h"

namespace view3d {

namespace {

// The text of a buffer line is Latin-1 and at most a few dozen characters.
QByteArray latin1(QStringView line) {
  return line.left(files::kMaxLineLength).toLatin1();
}

// Feature centres come back from the buffer rounded to the line's decimals.
bool sameCentre(const Vector3& a, const Vector3& b) {
  // The tolerance is 0.002 near the origin and grows with the distance from it: a centre 50 units
  // away may differ by 0.1.
  const double tolerance = 2e-3 * std::max(1.0, length(a));
  return length(a - b) <= tolerance;
}

}  // namespace

std::optional<PointLineValues> readPointLine(QStringView line) {
  // The first character must be a digit, because sscanf would also skip leading blanks and accept
  // a sign.
  if (line.isEmpty() || line[0] < u'0' || line[0] > u'9') return std::nullopt;
  const QByteArray text = latin1(line);
  PointLineValues v;
  unsigned index = 0;
  const int n = std::sscanf(text.constData(), "%u %lf %lf %lf %lf %lf %lf", &index, &v.x, &v.y,
                            &v.z, &v.a, &v.b, &v.c);
  // An index and three coordinates are required, the other three values are optional. sscanf
  // accepts "nan" and "inf", hence the test for finite numbers.
  if (n < 4 || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
    return std::nullopt;
  v.index = index;
  return v;
}

std::optional<FeatureRemark> readFeatureRemark(QStringView line) {
  static const QString prefix = QStringLiteral("REM  FOR_");
  if (!line.startsWith(prefix)) return std::nullopt;
  const QByteArray text = latin1(line.mid(prefix.size()));
  unsigned index = 0;
  char kind[16] = {};
  int used = 0;
  // %n is not counted in the result, and used stays 0 when the comma is missing, so both are
  // tested. "12 CIRCLE, radius:0.5" gives index 12, CIRCLE and used 10, where the radius is then
  // looked for.
  if (std::sscanf(text.constData(), "%4u %15[A-Z],%n", &index, kind, &used) < 2 || used == 0)
    return std::nullopt;
  FeatureRemark remark;
  remark.index = index;
  const QByteArray name(kind);
  if (name == "CIRCLE")
    remark.kind = FeatureKind::circle;
  else if (name == "SPHERE")
    remark.kind = FeatureKind::sphere;
  else if (name == "DISTANCE")
    remark.kind = FeatureKind::distance;
  else
    return std::nullopt;
  if (remark.kind != FeatureKind::distance &&
      std::sscanf(text.constData() + used, " radius:%lf", &remark.radius) != 1)
    return std::nullopt;
  return remark;
}

BufferPoints::BufferPoints(QObject* parent) : QObject(parent) {}

void BufferPoints::setDocument(QTextDocument* document) {
  if (document_) disconnect(document_, nullptr, this, nullptr);
  document_ = document;
  // The old points stay until the next update, which reads the new document from its start or,
  // without a document, just empties the lists.
  needFull_ = true;
  pending_ = true;
  if (document_) {
    // A document reports its changes once it has a layout (a text control
    // gives it one; a document of its own gets the default).
    document_->documentLayout();
    connect(document_, &QTextDocument::contentsChange, this, &BufferPoints::onContentsChange);
  }
  emit documentChanged();
}

void BufferPoints::onContentsChange(int position, int removed, int added) {
  if (removed == 0 && added == 0) return;
  // Anything but an insertion where reading stopped (the start of the last
  // line) can have changed lines already read.
  if (removed > 0 || position < parsedEnd_) needFull_ = true;
  // Only the first change after an update is signalled; a burst of lines gives one signal.
  const bool first = !pending_;
  pending_ = true;
  if (first) emit documentChanged();
}

// Leaves passOfIndex_ and measured_ alone: the full read that follows needs them to restore passes
// and normals.
void BufferPoints::clear() {
  points_.clear();
  features_.clear();
  pendingRemark_.reset();
  parsedBlocks_ = 0;
  parsedEnd_ = 0;
  section_ = 0;
  millimetres_ = false;
  unitKnown_ = false;
}

bool BufferPoints::update() {
  if (!pending_) return false;
  pending_ = false;
  const std::size_t before = points_.size();
  const std::size_t featuresBefore = features_.size();
  lastFull_ = needFull_;
  if (needFull_) {
    clear();
    needFull_ = false;
  }
  // The position of the first point the view has yet to take; a deletion met while reading sets it
  // back to 0.
  appendedFrom_ = lastFull_ ? 0 : before;
  removedSome_ = false;
  if (document_) readFrom(parsedBlocks_);
  // Counts alone would miss one point deleted and another added, so removedSome_ is tested too.
  const bool changedSomething =
      lastFull_ || removedSome_ || points_.size() != before || features_.size() != featuresBefore;
  if (changedSomething) emit changed();
  return changedSomething;
}

void BufferPoints::readFrom(int firstBlock) {
  // Every line but the last, which is the one capture inserts in front of.
  const QTextBlock last = document_->lastBlock();
  QTextBlock block = document_->findBlockByNumber(firstBlock);
  int line = firstBlock;
  while (block.isValid() && block != last) {
    readLine(block.text(), line);
    block = block.next();
    ++line;
  }
  parsedBlocks_ = line;
  parsedEnd_ = last.position();
}

void BufferPoints::readLine(QStringView text, int line) {
  const files::DataFileLine kind = files::classifyLine(text);
  switch (kind.kind) {
    case files::LineKind::Header:
      millimetres_ = text.contains(u"Xmm");
      unitKnown_ = true;
      return;
    case files::LineKind::Remark:
      ++section_;
      // An ordinary remark gives no value here and so also drops a feature remark still waiting
      // for its point.
      pendingRemark_ = readFeatureRemark(text);
      return;
    case files::LineKind::Delete: {
      if (!kind.valid) return;
      const uint32_t index = kind.index;
      if (std::erase_if(points_, [index](const ShownPoint& p) { return p.index == index; }) > 0) {
        // The points after it moved: the view takes them all again.
        appendedFrom_ = 0;
        removedSome_ = true;
      }
      return;
    }
    case files::LineKind::Point:
      break;
  }
  const std::optional<PointLineValues> values = readPointLine(text);
  if (!values) return;
  ShownPoint p;
  p.x = float(values->x);
  p.y = float(values->y);
  p.z = float(values->z);
  p.index = values->index;
  p.line = line;
  p.section = section_;
  // Lines read again, or read outside a pass, take the pass remembered for their index, or 0 when
  // there is none.
  if (lastFull_ || !inPass_) {
    p.pass = p.index < passOfIndex_.size() ? passOfIndex_[p.index] : 0;
  } else {
    p.pass = pass_;
    // Bounds the table, so that one huge index in a line can't make it grow without limit.
    if (p.index < 100000) {
      if (passOfIndex_.size() <= p.index) passOfIndex_.resize(p.index + 1, 0);
      passOfIndex_[p.index] = pass_;
    }
  }
  points_.push_back(p);

  if (pendingRemark_ && pendingRemark_->index == p.index) {
    ShownFeature f;
    f.kind = pendingRemark_->kind;
    f.centre = {values->x, values->y, values->z};
    f.second = {values->a, values->b, values->c};
    f.radius = std::abs(pendingRemark_->radius);
    f.line = line;
    // Searched from the newest, so a feature measured again at the same centre gets its latest
    // normal.
    for (auto m = measured_.rbegin(); m != measured_.rend(); ++m) {
      if (m->kind == f.kind && sameCentre(m->centre, f.centre)) {
        f.normal = m->normal;
        f.normalKnown = true;
        break;
      }
    }
    features_.push_back(f);
  }
  pendingRemark_.reset();
}

void BufferPoints::passStarted() {
  // Lines already waiting are read before the pass number changes, or they would be counted in the
  // new pass.
  update();
  ++pass_;
  inPass_ = true;
}

void BufferPoints::passEnded() {
  // Read while inPass_ is still set, so the last lines of the pass get its number.
  update();
  inPass_ = false;
}

void BufferPoints::featureMeasured(const MeasuredFeature& feature) {
  measured_.push_back(feature);
  // Only the recent ones can still be matched to lines that follow.
  if (measured_.size() > 256) measured_.erase(measured_.begin());
}

int BufferPoints::pointOfLine(int line) const {
  // Lines grow with the points (a full read keeps the text's order).
  auto at = std::lower_bound(points_.begin(), points_.end(), line,
                             [](const ShownPoint& p, int l) { return p.line < l; });
  if (at == points_.end() || at->line != line) return -1;
  return int(at - points_.begin());
}

}  // namespace view3d
