/*
 * Renders the measurement with OpenGL into an off-screen image, paints that image, and turns mouse
 * input into camera moves and picks. Changes mark what is out of date (frameStale_, linesDirty_,
 * pointsReplaced_), and the next paintEvent() goes through renderFrame() to drawScene(), which
 * uploads what is marked or newly appended. pointData_ mirrors the points of points_ in the same
 * order, so selected_ is an index into both. The OpenGL context is made at the first rendering;
 * without one the view shows its background colour.
 */
#include "view3d/view_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace view3d {

namespace {

// Sizes in pixels of the render target, which has devicePixelRatioF() times as many as the widget.
constexpr float kPointSize = 5.0f;
constexpr float kSelectedSize = 10.0f;
// x y z r g b, the layout SceneLines uses too, so drawArray() serves points and lines alike.
constexpr int kFloatsPerVertex = 6;
// Widget pixels, across plus down: 1 across and 1 down is still a click, 2 across and 1 down
// starts a drag.
constexpr int kDragThreshold = 3;
// Desktop OpenGL's switch for gl_PointSize (always on in OpenGL ES).
constexpr GLenum kProgramPointSize = 0x8642;

// makeContext() ties position and colour to locations 0 and 1, which drawArray() then uses by
// number; a renamed attribute has to be renamed there as well.
const char* const kVertexShader = R"(
attribute vec3 position;
attribute vec3 colour;
uniform mat4 matrix;
uniform float pointSize;
varying vec3 shade;
void main() {
  gl_Position = matrix * vec4(position, 1.0);
  gl_PointSize = pointSize;
  shade = colour;
}
)";

const char* const kFragmentShader = R"(
varying vec3 shade;
void main() {
  gl_FragColor = vec4(shade, 1.0);
}
)";

QVector3D positionOf(const ShownPoint& p) {
  return {p.x, p.y, p.z};
}

QVector3D toQt(const Vector3& v) {
  return QVector3D(float(v.x), float(v.y), float(v.z));
}

}  // namespace

View3dWidget::View3dWidget(BufferPoints& points, QWidget* parent)
    : QWidget(parent), points_(points) {
  setMouseTracking(true);
  // paintEvent() covers the widget with its own image, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
  camera_.setStandardView(StandardView::isometric);
  connect(&points_, &BufferPoints::changed, this, &View3dWidget::onPointsChanged);
  // Called once by hand, as the points may have been read before the connection was made.
  onPointsChanged();
}

View3dWidget::~View3dWidget() {
  // The buffers, shaders and render target belong to the context, which has to be current while
  // they are destroyed.
  if (!context_ || !context_->makeCurrent(&surface_)) return;
  pointBuffer_.destroy();
  lineBuffer_.destroy();
  selectedBuffer_.destroy();
  program_.removeAllShaders();
  target_.reset();
  context_->doneCurrent();
}

// update() alone would paint the old image again; the flag makes paintEvent() render a new one.
void View3dWidget::redraw() {
  frameStale_ = true;
  update();
}

void View3dWidget::onPointsChanged() {
  const std::vector<ShownPoint>& points = points_.points();
  const bool wasEmpty = pointData_.empty();
  const std::size_t from = points_.appendedFrom();
  // Appending works only if pointData_ holds exactly the points before from: with from at 100 it
  // must have 600 floats. Otherwise the array and the bounds are built again from the first point.
  if (from * kFloatsPerVertex != pointData_.size() || from > points.size()) {
    pointData_.clear();
    haveBounds_ = false;
    pointsReplaced_ = true;
    appendPointData(0);
  } else {
    appendPointData(from);
  }
  // A reread may have left fewer points, and an index past the end is dropped.
  if (selected_ >= int(points.size())) selected_ = -1;
  linesDirty_ = true;
  // The first points of a measurement come into view by themselves.
  if (wasEmpty && !points.empty()) fitAll();
  redraw();
}

void View3dWidget::appendPointData(std::size_t from) {
  const std::vector<ShownPoint>& points = points_.points();
  pointData_.reserve(points.size() * kFloatsPerVertex);
  for (std::size_t i = from; i < points.size(); ++i) {
    const ShownPoint& p = points[i];
    const QColor c = colourOf(p);
    pointData_.insert(pointData_.end(),
                      {p.x, p.y, p.z, float(c.redF()), float(c.greenF()), float(c.blueF())});
    const QVector3D at = positionOf(p);
    // The bounds can only grow here, so whoever rebuilds the array clears haveBounds_ first;
    // otherwise points no longer there would still count.
    if (!haveBounds_) {
      low_ = high_ = at;
      haveBounds_ = true;
    } else {
      low_ = QVector3D(std::min(low_.x(), at.x()), std::min(low_.y(), at.y()),
                       std::min(low_.z(), at.z()));
      high_ = QVector3D(std::max(high_.x(), at.x()), std::max(high_.y(), at.y()),
                        std::max(high_.z(), at.z()));
    }
  }
}

QColor View3dWidget::colourOf(const ShownPoint& p) const {
  return groupColour(colouring_ == Colouring::byPass ? p.pass : p.section);
}

void View3dWidget::setColouring(Colouring colouring) {
  if (colouring == colouring_) return;
  colouring_ = colouring;
  // Colours are stored with the vertices, so another colouring means building and uploading the
  // whole array again.
  pointData_.clear();
  haveBounds_ = false;
  pointsReplaced_ = true;
  appendPointData(0);
  redraw();
}

void View3dWidget::setProbe(const std::optional<Pose3>& probe) {
  // The dock's tick passes the probe each time, moved or not; an equal pose returns here without
  // rendering a frame.
  const bool same =
      probe.has_value() == probe_.has_value() &&
      (!probe || (probe->position == probe_->position && probe->direction == probe_->direction));
  if (same) return;
  probe_ = probe;
  linesDirty_ = true;
  redraw();
}

void View3dWidget::setMachineFrame(const MachineFrame& frame) {
  if (frame == machine_) return;
  machine_ = frame;
  linesDirty_ = true;
  redraw();
}

void View3dWidget::setTargets(const std::vector<Pose3>& targets, int current) {
  const bool same = current == currentTarget_ && targets.size() == targets_.size() &&
                    std::equal(targets.begin(), targets.end(), targets_.begin(),
                               [](const Pose3& a, const Pose3& b) {
                                 return a.position == b.position && a.direction == b.direction;
                               });
  if (same) return;
  targets_ = targets;
  currentTarget_ = current;
  linesDirty_ = true;
  redraw();
}

double View3dWidget::axisLength() const {
  double size = 0.0;
  if (haveBounds_) size = double((high_ - low_).length());
  for (const ShownFeature& f : points_.features()) size = std::max(size, 2.0 * f.radius);
  const double least = points_.millimetres() ? 10.0 : 0.4;
  // 15 percent of the largest extent, but not below 10 mm or 0.4 inch: a part with a 200 mm
  // diagonal gets axes of 30 mm, one of 50 mm gets 10 because 7.5 is under the floor.
  return std::max(0.15 * size, least);
}

void View3dWidget::rebuildLines() {
  // Starts from nothing, because the axis length that sizes the axes and markers changes with the
  // data.
  lines_.clear();
  const double axis = axisLength();
  // The machine's axes first and longer, so the alignment's stay visible on them.
  lines_.axes(machine_.origin, machine_.x, machine_.y, machine_.z, axis * 1.4, kMachineAxisX,
              kMachineAxisY, kMachineAxisZ);
  lines_.axes(QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1), axis,
              kAxisX, kAxisY, kAxisZ);
  for (const ShownFeature& f : points_.features()) {
    const QVector3D centre = toQt(f.centre);
    switch (f.kind) {
      case FeatureKind::circle:
        lines_.circle(centre, toQt(f.normal), f.radius, kFeature);
        lines_.cross(centre, f.radius * 0.1, kFeature);
        break;
      case FeatureKind::sphere:
        lines_.sphere(centre, f.radius, kFeature);
        break;
      case FeatureKind::distance:
        lines_.segment(centre, toQt(f.second), kFeature);
        break;
    }
  }
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    // A current target of -1 matches no index, so then no target is highlighted.
    const bool current = int(i) == currentTarget_;
    const QColor colour = current ? kCurrentTarget : kTarget;
    const Pose3& t = targets_[i];
    lines_.cross(t.position, axis * (current ? 0.12 : 0.06), colour);
    // A zero direction has nothing to point along, so such a target keeps just its cross.
    if (current && !t.direction.isNull())
      lines_.segment(t.position, t.position + t.direction.normalized() * float(axis * 0.8), colour);
  }
  if (probe_) {
    lines_.cross(probe_->position, axis * 0.08, kProbe);
    if (!probe_->direction.isNull())
      lines_.segment(probe_->position,
                     probe_->position + probe_->direction.normalized() * float(axis * 0.8), kProbe);
  }
  linesDirty_ = false;
}

std::vector<QVector3D> View3dWidget::fitPoints() const {
  std::vector<QVector3D> out;
  out.reserve(points_.points().size() + 6 * points_.features().size() + targets_.size());
  for (const ShownPoint& p : points_.points()) out.push_back(positionOf(p));
  for (const ShownFeature& f : points_.features()) {
    const QVector3D c = toQt(f.centre);
    const float r = float(f.radius);
    // Six points one radius from the centre along the world axes stand for a circle or sphere. For
    // a distance with the default radius of 0 they all fall on its first end, and the other end is
    // added below.
    for (const QVector3D& d : {QVector3D(r, 0, 0), QVector3D(0, r, 0), QVector3D(0, 0, r)}) {
      out.push_back(c + d);
      out.push_back(c - d);
    }
    if (f.kind == FeatureKind::distance) out.push_back(toQt(f.second));
  }
  for (const Pose3& t : targets_) out.push_back(t.position);
  return out;
}

void View3dWidget::fitAll() {
  // The first fit can come before any frame has been rendered, so the viewport is set here as
  // well.
  camera_.setViewport(width(), height());
  const std::vector<QVector3D> points = fitPoints();
  if (points.empty()) {
    camera_.setCentre(QVector3D());
    // Makes one axis length 0.35 of the shorter side: 140 pixels in a view 400 pixels high, before
    // any foreshortening.
    camera_.setScale(0.35 * std::min(width(), height()) / axisLength());
  } else if (points.size() == 1) {
    camera_.setCentre(points.front());
  } else {
    camera_.fit(points);
  }
  redraw();
}

void View3dWidget::showStandardView(StandardView view) {
  // The turn comes before the fit, because the fit measures the extent in the current rotation.
  camera_.setStandardView(view);
  fitAll();
}

double View3dWidget::sceneDepth() const {
  // Everything drawn lies within this distance of the centre.
  double far = axisLength() * 2.0 + double((machine_.origin - camera_.centre()).length());
  const auto reach = [&](const QVector3D& p) {
    far = std::max(far, double((p - camera_.centre()).length()));
  };
  if (haveBounds_) {
    // Four of the box's eight corners are enough. Each of the others differs from a tested one in
    // x or z alone, and is at most sqrt(2), about 1.41, times as far away as the farthest tested
    // corner; the factor of 1.5 in the result covers that.
    reach(low_);
    reach(high_);
    reach(QVector3D(low_.x(), high_.y(), low_.z()));
    reach(QVector3D(high_.x(), low_.y(), high_.z()));
  }
  for (const ShownFeature& f : points_.features()) {
    // A circle or sphere reaches at most its radius beyond its centre, whichever way it is turned.
    far = std::max(far, double((toQt(f.centre) - camera_.centre()).length()) + f.radius);
    if (f.kind == FeatureKind::distance) reach(toQt(f.second));
  }
  for (const Pose3& t : targets_) reach(t.position);
  if (probe_) reach(probe_->position);
  return far * 1.5 + 1.0;
}

int View3dWidget::pointAt(QPointF position, double radius) const {
  const std::vector<ShownPoint>& points = points_.points();
  int best = -1;
  // Starting from the squared pick radius leaves out points farther away than that, and comparing
  // squares needs no root.
  double bestDistance = radius * radius;
  float bestDepth = 0.0f;
  const QMatrix4x4 rotation = camera_.viewRotation();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const QVector3D at = positionOf(points[i]);
    const QPointF screen = camera_.project(at);
    const double dx = screen.x() - position.x();
    const double dy = screen.y() - position.y();
    const double d = dx * dx + dy * dy;
    // The camera's centre is not subtracted: it would shift all depths by the same amount, and
    // they are only compared with one another.
    const float depth = rotation.map(at).z();
    // The nearest on the screen; of points drawn on one another, the front one.
    if (d < bestDistance - 1e-9 ||
        (best >= 0 && std::abs(d - bestDistance) <= 1e-9 && depth > bestDepth)) {
      best = int(i);
      bestDistance = d;
      bestDepth = depth;
    }
  }
  return best;
}

void View3dWidget::selectLine(int line) {
  // A negative line and a line without a point both clear the selection.
  const int point = line < 0 ? -1 : points_.pointOfLine(line);
  if (point == selected_) return;
  selected_ = point;
  redraw();
}

QString View3dWidget::hoverText(QPointF position) const {
  const int i = pointAt(position);
  if (i < 0) return QString();
  const ShownPoint& p = points_.points()[std::size_t(i)];
  const char* format = unit_.millimetres ? "%+.3f" : "%+.4f";
  auto number = [&](float v) {
    char text[48];
    // Points are held in the buffer's unit; the factor turns them into the unit shown. With three
    // decimals, 12.3456 mm reads +12.346.
    std::snprintf(text, sizeof text, format, double(v) * unit_.factor);
    return QString::fromLatin1(text);
  };
  char index[16];
  std::snprintf(index, sizeof index, "%04u", p.index);
  const QString label = unit_.label.trimmed();
  // The label is used three times through %5. The arg() call with several strings replaces them
  // all in one go, so a percent sign inside the label is not taken for a placeholder.
  return QStringLiteral("Point %1\nX %2%5\nY %3%5\nZ %4%5")
      .arg(QString::fromLatin1(index), number(p.x), number(p.y), number(p.z), label);
}

// ---------------------------------------------------------------- drawing

bool View3dWidget::makeContext() {
  // Tried once: after a failure, later frames get the stored answer instead of another attempt and
  // another warning.
  if (contextTried_) return glReady_;
  contextTried_ = true;
  context_ = std::make_unique<QOpenGLContext>();
  surface_.setFormat(context_->format());
  surface_.create();
  if (!context_->create() || !surface_.isValid() || !context_->makeCurrent(&surface_)) {
    qWarning("3D view: no OpenGL context; the view stays empty");
    context_.reset();
    return false;
  }
  // Looks up the OpenGL functions of the current context, so it has to follow makeCurrent() and
  // come before the first gl call.
  initializeOpenGLFunctions();
  glReady_ = program_.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
             program_.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
  // Locations take effect when the program is linked, so they are bound before link().
  program_.bindAttributeLocation("position", 0);
  program_.bindAttributeLocation("colour", 1);
  glReady_ = glReady_ && program_.link();
  if (!glReady_) {
    qWarning("3D view: the shaders did not build: %s", qPrintable(program_.log()));
    return false;
  }
  for (QOpenGLBuffer* buffer : {&pointBuffer_, &lineBuffer_, &selectedBuffer_}) {
    buffer->create();
    buffer->setUsagePattern(QOpenGLBuffer::DynamicDraw);
  }
  // The new buffers are empty, so points and lines are both due for a full upload.
  pointsReplaced_ = true;
  linesDirty_ = true;
  if (!context_->isOpenGLES()) glEnable(kProgramPointSize);
  return true;
}

void View3dWidget::renderFrame() {
  frameStale_ = false;
  camera_.setViewport(width(), height());
  const qreal ratio = devicePixelRatioF();
  // The target is in device pixels: a widget of 400 x 300 at a ratio of 1.5 renders 600 x 450. One
  // pixel is the least, as a framebuffer cannot be empty.
  const QSize size(std::max(1, int(width() * ratio)), std::max(1, int(height() * ratio)));
  if (!makeContext() || !context_->makeCurrent(&surface_)) {
    // Without OpenGL a plain image of the right size stands in, so paintEvent() still has
    // something to draw.
    frame_ = QImage(size, QImage::Format_RGB32);
    frame_.fill(kBackground);
    frame_.setDevicePixelRatio(ratio);
    return;
  }
  if (!target_ || target_->size() != size)
    target_ = std::make_unique<QOpenGLFramebufferObject>(
        size, QOpenGLFramebufferObject::CombinedDepthStencil);
  target_->bind();
  glViewport(0, 0, size.width(), size.height());
  drawScene();
  // Reads the pixels back, which needs the context, so it comes before doneCurrent().
  frame_ = target_->toImage();
  frame_.setDevicePixelRatio(ratio);
  target_->release();
  context_->doneCurrent();
}

QImage View3dWidget::grabFramebuffer() {
  renderFrame();
  QImage image = frame_;
  // With a ratio of 1 the image's size is its true pixel count. QImage copies on write, so frame_
  // keeps its own ratio.
  image.setDevicePixelRatio(1.0);
  return image;
}

void View3dWidget::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  // The size test also catches a resize or another screen's pixel ratio, where the stored image no
  // longer fits.
  if (frameStale_ || frame_.size() != QSize(int(width() * ratio), int(height() * ratio)))
    renderFrame();
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), frame_);
}

void View3dWidget::drawArray(QOpenGLBuffer& buffer, GLenum mode, int first, int count,
                             float pointSize) {
  if (count <= 0) return;
  // setAttributeBuffer() refers to the buffer bound at that moment, so this must come first; the
  // caller has already bound the program.
  buffer.bind();
  program_.setUniformValue("pointSize", pointSize);
  program_.enableAttributeArray(0);
  program_.enableAttributeArray(1);
  // Position and colour lie in one array: position at byte 0, colour at byte 12, the next vertex
  // 24 bytes on.
  program_.setAttributeBuffer(0, GL_FLOAT, 0, 3, kFloatsPerVertex * sizeof(float));
  program_.setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 3, kFloatsPerVertex * sizeof(float));
  glDrawArrays(mode, first, count);
  program_.disableAttributeArray(0);
  program_.disableAttributeArray(1);
  buffer.release();
}

void View3dWidget::drawScene() {
  glClearColor(float(kBackground.redF()), float(kBackground.greenF()), float(kBackground.blueF()),
               1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // At equal depth the later drawing wins, so points, drawn after the lines, show on top of a line
  // they lie on.
  glDepthFunc(GL_LEQUAL);

  const std::size_t count = pointData_.size() / kFloatsPerVertex;
  const std::size_t bytesPerPoint = kFloatsPerVertex * sizeof(float);
  if (pointsReplaced_ || count > pointCapacity_) {
    // Room to grow, so a stream pass adds its points without copying the rest.
    pointCapacity_ = std::max<std::size_t>(1024, count * 2);
    pointBuffer_.bind();
    // allocate() discards the old contents, so all points are written again. 1000 points get room
    // for 2000, a handful still get 1024.
    pointBuffer_.allocate(int(pointCapacity_ * bytesPerPoint));
    pointBuffer_.write(0, pointData_.data(), int(count * bytesPerPoint));
    pointBuffer_.release();
    pointsReplaced_ = false;
  } else if (count > uploadedPoints_) {
    pointBuffer_.bind();
    // Writes just the tail: with 1000 points uploaded and 1050 present, 50 points go in at byte
    // 24000.
    pointBuffer_.write(int(uploadedPoints_ * bytesPerPoint),
                       pointData_.data() + uploadedPoints_ * kFloatsPerVertex,
                       int((count - uploadedPoints_) * bytesPerPoint));
    pointBuffer_.release();
  }
  uploadedPoints_ = count;

  if (linesDirty_) {
    // The lines change in number as well as place, so their buffer is allocated afresh each time.
    rebuildLines();
    lineBuffer_.bind();
    lineBuffer_.allocate(lines_.data().data(), int(lines_.data().size() * sizeof(float)));
    lineBuffer_.release();
  }

  program_.bind();
  // The depth is worked out for each frame, as it is measured from the camera's centre and panning
  // moves that.
  program_.setUniformValue("matrix", camera_.viewProjection(sceneDepth()));
  drawArray(lineBuffer_, GL_LINES, 0, int(lines_.vertexCount()), 1.0f);
  drawArray(pointBuffer_, GL_POINTS, 0, int(count), kPointSize);
  if (selected_ >= 0 && std::size_t(selected_) < count) {
    const ShownPoint& p = points_.points()[std::size_t(selected_)];
    const float vertex[kFloatsPerVertex] = {p.x,
                                            p.y,
                                            p.z,
                                            float(kSelected.redF()),
                                            float(kSelected.greenF()),
                                            float(kSelected.blueF())};
    selectedBuffer_.bind();
    selectedBuffer_.allocate(vertex, sizeof vertex);
    selectedBuffer_.release();
    // The picked point stays visible in front of everything.
    glDisable(GL_DEPTH_TEST);
    drawArray(selectedBuffer_, GL_POINTS, 0, 1, kSelectedSize);
    // Switched back on, so that only the selected point is drawn without the depth test.
    glEnable(GL_DEPTH_TEST);
  }
  program_.release();
  drawnPoints_ = count;
  ++frames_;
}

// ---------------------------------------------------------------- mouse

void View3dWidget::mousePressEvent(QMouseEvent* event) {
  pressAt_ = lastMouse_ = event->position().toPoint();
  dragged_ = false;
  event->accept();
}

void View3dWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const Qt::MouseButtons buttons = event->buttons();
  if (buttons == Qt::NoButton) return;
  // lastMouse_ still holds the press position here, so the first move past the threshold carries
  // the whole distance and the picture does not lag behind the mouse.
  if (!dragged_ && (at - pressAt_).manhattanLength() < kDragThreshold) return;
  // Stays set until the release, so a drag that ends where it began is not taken for a click.
  dragged_ = true;
  const QPoint delta = at - lastMouse_;
  lastMouse_ = at;
  const bool panning =
      (buttons & (Qt::RightButton | Qt::MiddleButton)) || (event->modifiers() & Qt::ShiftModifier);
  if (panning)
    camera_.pan(delta.x(), delta.y());
  else
    camera_.orbit(delta.x(), delta.y());
  redraw();
}

void View3dWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !dragged_) {
    const int point = pointAt(event->position());
    // A click on empty space keeps the selection as it is.
    if (point >= 0) {
      // Selected before the signal goes out, so if the receiver answers with selectLine() for the
      // same line, nothing is left to change.
      selected_ = point;
      redraw();
      emit pointPicked(points_.points()[std::size_t(point)].line);
    }
  }
  dragged_ = false;
}

void View3dWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the first press and release before this event, so a double click on a point picks
  // it as well.
  if (event->button() == Qt::LeftButton) fitAll();
}

void View3dWidget::wheelEvent(QWheelEvent* event) {
  // One notch of a common wheel is 120 and magnifies by 1.2, two give 1.44; finer wheels give
  // fractions of a step, and turning back gives the inverse factor.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0.0) return;
  camera_.zoom(std::pow(1.2, steps), event->position());
  redraw();
  event->accept();
}

bool View3dWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // Empty when no point is within the pick radius, and then a tip still showing from another
    // point is hidden.
    const QString text = hoverText(help->pos());
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(event);
}

}  // namespace view3d
