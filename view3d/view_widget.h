// The drawing of the 3D view: a small OpenGL renderer for the measured points,
// the recorded features, the frames, the probe and the build targets, and the
// mouse handling (turn, move, zoom, pick, hover).
//
// The picture is drawn into a framebuffer of an offscreen context and shown as
// an image, so the rest of the main window stays a plain raster window: a GL
// widget would make every repaint of the buffer's text (one per captured
// batch) go through the GL compositor.
//
// Mouse: left drag turns the view, right or middle drag (or Shift with left)
// moves it, the wheel zooms about the mouse, a left click picks the nearest
// point, a double click fits everything in. Hovering over a point shows its
// index and coordinates.
#pragma once

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QWidget>
#include <memory>
#include <QPoint>
#include <optional>
#include <vector>

#include "view3d/buffer_points.h"
#include "view3d/scene_colours.h"
#include "view3d/scene_lines.h"
#include "view3d/view_camera.h"

namespace view3d {

// A position and a direction, in the buffer's unit and coordinates.
struct Pose3 {
  QVector3D position;
  QVector3D direction;
};

// The machine's frame as seen from the current alignment.
struct MachineFrame {
  QVector3D origin;
  QVector3D x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  bool operator==(const MachineFrame&) const = default;
};

// How the hover text writes a point: the buffer's numbers times factor, with
// the unit's decimals and label.
struct ShownUnit {
  double factor = 1.0;
  bool millimetres = false;
  QString label = QStringLiteral("\"");
  bool operator==(const ShownUnit&) const = default;
};

class View3dWidget : public QWidget, protected QOpenGLFunctions {
  Q_OBJECT
 public:
  View3dWidget(BufferPoints& points, QWidget* parent = nullptr);
  ~View3dWidget() override;

  ViewCamera& camera() { return camera_; }
  const ViewCamera& camera() const { return camera_; }

  void setColouring(Colouring colouring);
  Colouring colouring() const { return colouring_; }
  void setProbe(const std::optional<Pose3>& probe);
  const std::optional<Pose3>& probe() const { return probe_; }
  void setMachineFrame(const MachineFrame& frame);
  void setTargets(const std::vector<Pose3>& targets, int current);
  void setShownUnit(const ShownUnit& unit) { unit_ = unit; }

  // Everything shown in view, as the camera now looks.
  void fitAll();
  // A standard view, fitted.
  void showStandardView(StandardView view);

  // The point (index into the model's points) drawn nearest to a widget
  // position, within radius pixels; -1 when none is.
  int pointAt(QPointF position, double radius = 6.0) const;
  // Highlights the point of a buffer line (none: -1).
  void selectLine(int line);
  int selectedPoint() const { return selected_; }
  // The hover text for a widget position; empty away from any point.
  QString hoverText(QPointF position) const;

  // The points the last frame drew and how many frames were drawn (tests, bench).
  std::size_t drawnPoints() const { return drawnPoints_; }
  int framesDrawn() const { return frames_; }
  // False when no OpenGL context could be made; only the background is shown then.
  bool drawing() const { return glReady_; }
  // The picture as it is now, drawn at once.
  QImage grabFramebuffer();

 signals:
  // The operator picked a point: its buffer line.
  void pointPicked(int line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Something shown changed: a new picture at the next paint.
  void redraw();
  bool makeContext();
  void renderFrame();
  void drawScene();
  void onPointsChanged();
  void appendPointData(std::size_t from);
  QColor colourOf(const ShownPoint& p) const;
  void rebuildLines();
  double sceneDepth() const;
  double axisLength() const;
  std::vector<QVector3D> fitPoints() const;
  void drawArray(QOpenGLBuffer& buffer, GLenum mode, int first, int count, float pointSize);

  BufferPoints& points_;
  ViewCamera camera_;
  Colouring colouring_ = Colouring::byPass;
  std::optional<Pose3> probe_;
  MachineFrame machine_;
  std::vector<Pose3> targets_;
  int currentTarget_ = -1;
  ShownUnit unit_;
  int selected_ = -1;

  // What the GPU holds of the points, and the points' vertex data.
  std::vector<float> pointData_;
  std::size_t uploadedPoints_ = 0;
  std::size_t pointCapacity_ = 0;
  bool pointsReplaced_ = true;
  QVector3D low_, high_;  // the points' bounds
  bool haveBounds_ = false;

  SceneLines lines_;
  bool linesDirty_ = true;

  QOpenGLShaderProgram program_;
  QOpenGLBuffer pointBuffer_{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer lineBuffer_{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer selectedBuffer_{QOpenGLBuffer::VertexBuffer};
  std::unique_ptr<QOpenGLContext> context_;
  QOffscreenSurface surface_;
  std::unique_ptr<QOpenGLFramebufferObject> target_;
  QImage frame_;
  bool frameStale_ = true;
  bool contextTried_ = false;
  bool glReady_ = false;

  QPoint pressAt_, lastMouse_;
  bool dragged_ = false;
  std::size_t drawnPoints_ = 0;
  int frames_ = 0;
};

}  // namespace view3d
