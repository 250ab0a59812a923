/*
 * Builds wire shapes as one flat list of floats, six to a vertex and two vertices to a segment.
 * The shapes go through segment(), which keeps the vertex count even as separate lines need, and
 * they add to what is there until clear().
 */
#include "view3d/scene_lines.h"

#include <cmath>

namespace view3d {

namespace {

// Two unit vectors spanning the plane normal to n.
void planeAxes(QVector3D n, QVector3D& u, QVector3D& v) {
  n.normalize();
  // A zero normal is still zero after normalize(), so Z stands in for it.
  if (n.isNull()) n = QVector3D(0, 0, 1);
  // The helper must not be parallel to n, or the cross product vanishes: within about 26 degrees
  // of Z (|z| of 0.9 or more) X takes over.
  const QVector3D helper = std::abs(n.z()) < 0.9f ? QVector3D(0, 0, 1) : QVector3D(1, 0, 0);
  u = QVector3D::crossProduct(helper, n).normalized();
  v = QVector3D::crossProduct(n, u);
}

}  // namespace

void SceneLines::vertex(const QVector3D& p, const QColor& c) {
  data_.insert(data_.end(),
               {p.x(), p.y(), p.z(), float(c.redF()), float(c.greenF()), float(c.blueF())});
}

void SceneLines::segment(const QVector3D& a, const QVector3D& b, const QColor& colour) {
  vertex(a, colour);
  vertex(b, colour);
}

void SceneLines::circle(const QVector3D& centre, const QVector3D& normal, double radius,
                        const QColor& colour, int segments) {
  QVector3D u, v;
  planeAxes(normal, u, v);
  const float r = float(radius);
  // Begins at angle 0, where the last step (t = 2 pi) returns, so the ring closes.
  QVector3D previous = centre + u * r;
  for (int i = 1; i <= segments; ++i) {
    const double t = 2.0 * M_PI * i / segments;
    const QVector3D next = centre + (u * float(std::cos(t)) + v * float(std::sin(t))) * r;
    segment(previous, next, colour);
    previous = next;
  }
}

void SceneLines::sphere(const QVector3D& centre, double radius, const QColor& colour) {
  circle(centre, QVector3D(0, 0, 1), radius, colour);
  circle(centre, QVector3D(0, 1, 0), radius, colour);
  circle(centre, QVector3D(1, 0, 0), radius, colour);
  for (double latitude : {-60.0, -30.0, 30.0, 60.0}) {
    const double a = latitude * M_PI / 180.0;
    // For radius 10 at 30 degrees the parallel lies 5 above the centre and has a radius of about
    // 8.66.
    circle(centre + QVector3D(0, 0, float(radius * std::sin(a))), QVector3D(0, 0, 1),
           radius * std::cos(a), colour, 48);
  }
}

void SceneLines::axes(const QVector3D& origin, const QVector3D& x, const QVector3D& y,
                      const QVector3D& z, double length, const QColor& cx, const QColor& cy,
                      const QColor& cz) {
  const float l = float(length);
  segment(origin, origin + x.normalized() * l, cx);
  segment(origin, origin + y.normalized() * l, cy);
  segment(origin, origin + z.normalized() * l, cz);
}

void SceneLines::cross(const QVector3D& at, double h, const QColor& colour) {
  const float s = float(h);
  segment(at - QVector3D(s, 0, 0), at + QVector3D(s, 0, 0), colour);
  segment(at - QVector3D(0, s, 0), at + QVector3D(0, s, 0), colour);
  segment(at - QVector3D(0, 0, s), at + QVector3D(0, 0, s), colour);
}

}  // namespace view3d
