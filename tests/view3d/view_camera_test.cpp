// The 3D view's camera: the standard views' axes, fitting, and the mouse's
// turn, move and zoom.
#include "view3d/view_camera.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using view3d::StandardView;
using view3d::ViewCamera;

// Where a unit step along each world axis goes on the screen (x right, y down).
QPointF screenStep(const ViewCamera& camera, const QVector3D& axis) {
  return camera.project(camera.centre() + axis) - camera.project(camera.centre());
}

TEST(ViewCamera, StandardViewsShowTheirAxes) {
  const QVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  struct Case {
    StandardView view;
    QVector3D right, up, towardsViewer;
  } cases[] = {
      {StandardView::top, X, Y, Z},
      {StandardView::front, X, Z, -Y},
      {StandardView::side, Y, Z, X},
  };
  for (const Case& c : cases) {
    ViewCamera camera;
    camera.setViewport(400, 300);
    camera.setScale(10);
    camera.setStandardView(c.view);
    const QPointF right = screenStep(camera, c.right);
    const QPointF up = screenStep(camera, c.up);
    EXPECT_NEAR(right.x(), 10, 1e-4) << int(c.view);
    EXPECT_NEAR(right.y(), 0, 1e-4) << int(c.view);
    EXPECT_NEAR(up.x(), 0, 1e-4) << int(c.view);
    EXPECT_NEAR(up.y(), -10, 1e-4) << int(c.view);
    EXPECT_NEAR(camera.toEye(camera.centre() + c.towardsViewer).z(), 1, 1e-5) << int(c.view);
  }
  // Isometric, from the front right above: the three axes equally long on the
  // screen, Z straight up, X to the lower right and Y to the upper right.
  ViewCamera camera;
  camera.setViewport(400, 300);
  camera.setScale(10);
  camera.setStandardView(StandardView::isometric);
  const QPointF x = screenStep(camera, X), y = screenStep(camera, Y), z = screenStep(camera, Z);
  const auto len = [](QPointF p) { return std::hypot(p.x(), p.y()); };
  EXPECT_NEAR(len(x), len(y), 1e-4);
  EXPECT_NEAR(len(x), len(z), 1e-4);
  EXPECT_NEAR(z.x(), 0, 1e-4);
  EXPECT_LT(z.y(), 0);
  EXPECT_GT(x.x(), 0);
  EXPECT_GT(x.y(), 0);
  EXPECT_GT(y.x(), 0);
  EXPECT_LT(y.y(), 0);
}

TEST(ViewCamera, FitCentresThePointsAndFillsNinetyPercent) {
  ViewCamera camera;
  camera.setViewport(400, 200);
  camera.setStandardView(StandardView::top);
  const std::vector<QVector3D> points = {{10, 10, 5}, {30, 10, -5}, {20, 15, 0}};
  camera.fit(points);
  // Width 20, height 5: the height would allow 36 px per unit, the width 18.
  EXPECT_NEAR(camera.scale(), 0.9 * 400 / 20, 1e-4);
  const QPointF left = camera.project(points[0]), right = camera.project(points[1]);
  EXPECT_NEAR((left.x() + right.x()) / 2, 200, 1e-3);
  EXPECT_NEAR(right.x() - left.x(), 360, 1e-3);
  EXPECT_NEAR((left.y() + camera.project(points[2]).y()) / 2, 100, 1e-3);
}

TEST(ViewCamera, MouseMovesTurnsAndZooms) {
  ViewCamera camera;
  camera.setViewport(400, 300);
  camera.setStandardView(StandardView::isometric);
  camera.setScale(4);
  const QVector3D p(3, -7, 2);

  // The zoom keeps the point under the mouse where it is.
  const QPointF before = camera.project(p);
  camera.zoom(2.5, before);
  EXPECT_NEAR(camera.scale(), 10, 1e-9);
  EXPECT_NEAR(camera.project(p).x(), before.x(), 1e-3);
  EXPECT_NEAR(camera.project(p).y(), before.y(), 1e-3);

  // A move drags the picture with the mouse.
  const QPointF at = camera.project(p);
  camera.pan(15, -8);
  EXPECT_NEAR(camera.project(p).x(), at.x() + 15, 1e-3);
  EXPECT_NEAR(camera.project(p).y(), at.y() - 8, 1e-3);

  // Turning: sideways about Z, upwards up to straight down and no further.
  const double yaw = camera.yaw();
  camera.orbit(20, 0);
  EXPECT_NEAR(camera.yaw(), yaw - 10, 1e-9);
  camera.orbit(0, 1000);
  EXPECT_EQ(camera.elevation(), 90.0);
  camera.orbit(0, -5000);
  EXPECT_EQ(camera.elevation(), -90.0);

  // Zoom factors that are no zoom leave the scale alone.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    camera.zoom(bad, QPointF(10, 10));
    EXPECT_NEAR(camera.scale(), 10, 1e-9) << bad;
  }
}

}  // namespace
