/*
 * Keeps an orthographic camera as two angles, a centre and a scale in pixels per unit, and works
 * out its matrices from them on demand. The mouse changes these through orbit(), pan() and zoom().
 * viewRotation() alone turns the angles into a matrix, and project() and viewProjection() both
 * build on it, so picking and drawing agree. The viewport must be set before fit(), zoom() or
 * project() can give useful results.
 */
#include "view3d/view_camera.h"

#include <algorithm>
#include <cmath>

namespace view3d {

namespace {

// Turning by a full view width should not be more than a turn and a half.
constexpr double kDegreesPerPixel = 0.5;
constexpr double kFitMargin = 0.9;
constexpr double kMinScale = 1e-6, kMaxScale = 1e9;

}  // namespace

void ViewCamera::setViewport(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

void ViewCamera::setStandardView(StandardView view) {
  switch (view) {
    case StandardView::top:
      setAngles(0.0, 90.0);
      break;
    case StandardView::front:
      setAngles(0.0, 0.0);
      break;
    case StandardView::side:
      setAngles(90.0, 0.0);
      break;
    case StandardView::isometric:
      // The elevation at which the three axes look equally long.
      setAngles(45.0, std::atan(1.0 / std::sqrt(2.0)) * 180.0 / M_PI);
      break;
  }
}

void ViewCamera::setAngles(double yaw, double elevation) {
  // remainder() brings the yaw into -180 to 180, so 270 becomes -90.
  yaw_ = std::remainder(yaw, 360.0);
  elevation_ = std::clamp(elevation, -90.0, 90.0);
}

void ViewCamera::orbit(double dx, double dy) {
  setAngles(yaw_ - dx * kDegreesPerPixel, elevation_ + dy * kDegreesPerPixel);
}

void ViewCamera::pan(double dx, double dy) {
  // The picture follows the mouse: the centre moves the other way.
  const QMatrix4x4 inverse = viewRotation().transposed();
  // Pixels divided by the scale are world units; dy changes sign because screen y runs downwards.
  centre_ -= inverse.map(QVector3D(float(dx / scale_), float(-dy / scale_), 0.0f));
}

void ViewCamera::zoom(double factor, QPointF around) {
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  const double before = scale_;
  setScale(scale_ * factor);
  // The eye offset of the screen position, kept on the same world point.
  const double u = (around.x() - width_ / 2.0) / before;
  const double v = -(around.y() - height_ / 2.0) / before;
  // Uses the clamped scale, so at a limit already reached keep is 0 and the centre stays. Doubling
  // a scale of 10 gives keep 0.5: a point 100 pixels right of the middle was 10 units away, and
  // moving the centre by 5 leaves it 5 units, again 100 pixels, away.
  const double keep = 1.0 - before / scale_;
  const QMatrix4x4 inverse = viewRotation().transposed();
  centre_ += inverse.map(QVector3D(float(u * keep), float(v * keep), 0.0f));
}

void ViewCamera::setScale(double scale) {
  if (std::isfinite(scale)) scale_ = std::clamp(scale, kMinScale, kMaxScale);
}

void ViewCamera::fit(std::span<const QVector3D> points) {
  if (points.empty()) return;
  const QMatrix4x4 rotation = viewRotation();
  // The box is measured along the eye's axes, as the extent on the screen is what has to fit.
  QVector3D low = rotation.map(points[0]);
  QVector3D high = low;
  for (const QVector3D& p : points) {
    const QVector3D e = rotation.map(p);
    low = QVector3D(std::min(low.x(), e.x()), std::min(low.y(), e.y()), std::min(low.z(), e.z()));
    high =
        QVector3D(std::max(high.x(), e.x()), std::max(high.y(), e.y()), std::max(high.z(), e.z()));
  }
  centre_ = rotation.transposed().map((low + high) / 2.0f);
  const double spanX = double(high.x() - low.x());
  const double spanY = double(high.y() - low.y());
  double scale = scale_;
  if (spanX > 0.0 || spanY > 0.0) {
    // A direction without extent sets no limit of its own. 100 units across a width of 800 give
    // 0.9 * 800 / 100 = 7.2 pixels per unit.
    const double sx = spanX > 0.0 ? kFitMargin * width_ / spanX : kMaxScale;
    const double sy = spanY > 0.0 ? kFitMargin * height_ / spanY : kMaxScale;
    scale = std::min(sx, sy);
  }
  setScale(scale);
}

QMatrix4x4 ViewCamera::viewRotation() const {
  QMatrix4x4 m;
  // rotate() multiplies on the right, so a point is turned about Z first and tilted second; the
  // order matters.
  m.rotate(float(elevation_ - 90.0), 1.0f, 0.0f, 0.0f);
  m.rotate(float(-yaw_), 0.0f, 0.0f, 1.0f);
  return m;
}

QVector3D ViewCamera::toEye(const QVector3D& p) const {
  return viewRotation().map(p - centre_);
}

QPointF ViewCamera::project(const QVector3D& p) const {
  const QVector3D e = toEye(p);
  return {width_ / 2.0 + scale_ * double(e.x()), height_ / 2.0 - scale_ * double(e.y())};
}

QMatrix4x4 ViewCamera::viewProjection(double depth) const {
  const float halfW = float(width_ / 2.0 / scale_);
  const float halfH = float(height_ / 2.0 / scale_);
  const float d = float(std::max(depth, 1e-3));
  QMatrix4x4 m;
  m.ortho(-halfW, halfW, -halfH, halfH, -d, d);
  m *= viewRotation();
  m.translate(-centre_);
  return m;
}

}  // namespace view3d
