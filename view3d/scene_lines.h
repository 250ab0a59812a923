// The line drawings of the 3D view: circles, wire spheres, axes, crosses. Each
// adds pairs of vertices (x y z r g b) to a list drawn as separate segments.
#pragma once

#include <QColor>
#include <QVector3D>
#include <vector>

namespace view3d {

class SceneLines {
 public:
  void clear() { data_.clear(); }
  bool empty() const { return data_.empty(); }
  const std::vector<float>& data() const { return data_; }
  std::size_t vertexCount() const { return data_.size() / 6; }

  void segment(const QVector3D& a, const QVector3D& b, const QColor& colour);
  // A circle of the given radius about centre in the plane normal to normal.
  void circle(const QVector3D& centre, const QVector3D& normal, double radius, const QColor& colour,
              int segments = 72);
  // Three great circles and two parallels on each side of the equator.
  void sphere(const QVector3D& centre, double radius, const QColor& colour);
  // Three axes of length from origin along x, y and z.
  void axes(const QVector3D& origin, const QVector3D& x, const QVector3D& y, const QVector3D& z,
            double length, const QColor& cx, const QColor& cy, const QColor& cz);
  // A three-armed cross of half-size h.
  void cross(const QVector3D& at, double h, const QColor& colour);

 private:
  void vertex(const QVector3D& p, const QColor& c);
  std::vector<float> data_;
};

}  // namespace view3d
