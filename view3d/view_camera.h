// The 3D view's camera: an orthographic view of the measurement, turned about
// the vertical (Z) axis and tilted towards it, panned and zoomed with the mouse.
// Screen positions are in widget pixels, x to the right and y downwards.
#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QVector3D>
#include <span>

namespace view3d {

enum class StandardView { top, front, side, isometric };

class ViewCamera {
 public:
  void setViewport(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Top looks down Z (X right, Y up); front looks along +Y (X right, Z up);
  // side looks along -X (Y right, Z up); isometric between front and side,
  // from above.
  void setStandardView(StandardView view);
  // Degrees about Z and above the XY plane (90 is straight down).
  void setAngles(double yaw, double elevation);
  double yaw() const { return yaw_; }
  double elevation() const { return elevation_; }

  // A mouse drag of (dx, dy) pixels: turn, or move the picture with the mouse.
  void orbit(double dx, double dy);
  void pan(double dx, double dy);
  // Magnifies by factor, keeping the point under the screen position in place.
  void zoom(double factor, QPointF around);

  // Centres the points and scales them to fill the view, with a margin; a
  // single point (or none) keeps the scale.
  void fit(std::span<const QVector3D> points);

  // The world point at the screen centre, and pixels per unit length.
  QVector3D centre() const { return centre_; }
  double scale() const { return scale_; }
  void setCentre(const QVector3D& centre) { centre_ = centre; }
  void setScale(double scale);

  // World to eye: x right, y up, z towards the viewer.
  QMatrix4x4 viewRotation() const;
  QVector3D toEye(const QVector3D& p) const;
  QPointF project(const QVector3D& p) const;
  // The matrix for drawing, depth covering +-depth around the centre.
  QMatrix4x4 viewProjection(double depth) const;

 private:
  int width_ = 1, height_ = 1;
  double yaw_ = 45.0, elevation_ = 35.26438968;
  QVector3D centre_;
  double scale_ = 10.0;
};

}  // namespace view3d
