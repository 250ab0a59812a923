// The 3D view drawn by OpenGL (Mesa's software renderer on a virtual X
// server): where a known buffer's points land on the screen and in which
// colours, picking and hovering, and how soon appended points are drawn.
#include "view3d/view_dock.h"
#include "view3d/view_widget.h"

#include "align/current_alignment.h"
#include "config/settings_record.h"
#include "files/buffer_text_document.h"
#include "files/data_file_lines.h"
#include "link/position_sample.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using view3d::BufferPoints;
using view3d::View3dWidget;

bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(5);
  }
  return true;
}

bool sameColour(QRgb pixel, const QColor& colour) {
  return std::abs(qRed(pixel) - colour.red()) <= 2 &&
         std::abs(qGreen(pixel) - colour.green()) <= 2 &&
         std::abs(qBlue(pixel) - colour.blue()) <= 2;
}

// True when a pixel of the colour lies within reach of the screen position.
bool colourNear(const QImage& image, QPointF at, const QColor& colour, int reach = 2) {
  const int cx = int(std::floor(at.x())), cy = int(std::floor(at.y()));
  for (int y = cy - reach; y <= cy + reach; ++y)
    for (int x = cx - reach; x <= cx + reach; ++x)
      if (image.valid(x, y) && sameColour(image.pixel(x, y), colour)) return true;
  return false;
}

int pixelsOf(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += sameColour(image.pixel(x, y), colour);
  return n;
}

void saveShot(const QImage& image, const char* name) {
  const QString folder = qEnvironmentVariable("MORAVEL_VIEW3D_SHOTS");
  if (!folder.isEmpty()) image.save(folder + "/" + name + ".png");
}

// A buffer of 36 points on a circle (the first stream pass) and 10 on a line
// (the second), in millimetres.
class KnownBuffer : public ::testing::Test {
 protected:
  static constexpr double kCx = 100, kCy = 50, kRadius = 40;

  void SetUp() override {
    text.setText(files::headerLine("mm", false) + "\n");
    points.setDocument(&document);
    uint32_t index = 0;
    points.passStarted();
    for (int n = 0; n < 36; ++n) {
      const double t = n * 10.0 * M_PI / 180.0;
      append(++index, kCx + kRadius * std::cos(t), kCy + kRadius * std::sin(t), 0);
    }
    points.passEnded();
    points.passStarted();
    for (int n = 0; n < 10; ++n) append(++index, 40 + 12.0 * n, -10, 5);
    points.passEnded();
    widget = std::make_unique<View3dWidget>(points);
    widget->resize(400, 300);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    widget->setShownUnit({1.0, true, "mm"});
    widget->showStandardView(view3d::StandardView::top);
  }
  void append(uint32_t index, double x, double y, double z) {
    ASSERT_TRUE(text.insertAtLastLine(
        files::pointLine(index, {float(x), float(y), float(z), 0, 0, 0, 0, 0}, true, false)));
  }
  QImage frame() {
    widget->update();
    QImage image = widget->grabFramebuffer();
    EXPECT_TRUE(widget->drawing()) << "no OpenGL";
    return image.convertToFormat(QImage::Format_RGB32);
  }
  QPointF screenOf(std::size_t i) const {
    const view3d::ShownPoint& p = points.points()[i];
    return widget->camera().project(QVector3D(p.x, p.y, p.z));
  }

  QTextDocument document;
  files::DocumentBufferText text{&document};
  BufferPoints points;
  std::unique_ptr<View3dWidget> widget;
};

TEST_F(KnownBuffer, FittedViewDrawsEachPointWhereItProjectsInItsPassColour) {
  ASSERT_EQ(points.points().size(), 46u);
  const QImage image = frame();
  saveShot(image, "known_buffer_top");
  ASSERT_EQ(image.size(), QSize(400, 300));
  EXPECT_EQ(widget->drawnPoints(), 46u);
  // The fitted view: X 40..148 and Y -10..90 centred, the height (the
  // tighter) filling 90%: 2.7 pixels per millimetre.
  const QPointF corner = widget->camera().project(QVector3D(40, -10, 0));
  const QPointF middle = widget->camera().project(QVector3D(94, 40, 0));
  EXPECT_NEAR(middle.x(), 200, 0.5);
  EXPECT_NEAR(middle.y(), 150, 0.5);
  EXPECT_NEAR(corner.x(), 200 - 54 * 2.7, 0.5);
  EXPECT_NEAR(corner.y(), 150 + 50 * 2.7, 0.5);

  const QColor first = view3d::groupColour(1), second = view3d::groupColour(2);
  for (std::size_t i = 0; i < 46; ++i) {
    const QColor expected = i < 36 ? first : second;
    EXPECT_TRUE(colourNear(image, screenOf(i), expected, 1))
        << "point " << i + 1 << " at " << screenOf(i).x() << "," << screenOf(i).y();
    EXPECT_FALSE(colourNear(image, screenOf(i), i < 36 ? second : first, 3)) << i + 1;
  }
  // Each point is a 5-pixel square and nothing else has a pass's colour.
  EXPECT_NEAR(pixelsOf(image, first), 36 * 25, 36 * 3);
  EXPECT_NEAR(pixelsOf(image, second), 10 * 25, 10 * 3);
  // Inside the circle there is only the background.
  const QPointF centre = widget->camera().project(QVector3D(kCx, kCy, 0));
  EXPECT_TRUE(colourNear(image, centre, view3d::kBackground, 0));

  // Coloured by remark section there is one section (no remark): all grey.
  widget->setColouring(view3d::Colouring::bySection);
  const QImage sections = frame();
  EXPECT_EQ(pixelsOf(sections, first), 0);
  EXPECT_NEAR(pixelsOf(sections, view3d::groupColour(0)), 46 * 25, 46 * 3);
}

TEST_F(KnownBuffer, ClickingPicksTheNearestPointsLineAndTheBufferLineShowsItsPoint) {
  QSignalSpy picked(widget.get(), &View3dWidget::pointPicked);
  // Two pixels beside point 5 (line 5: the header is line 0).
  const QPointF at = screenOf(4) + QPointF(2, -1);
  QTest::mouseClick(widget.get(), Qt::LeftButton, {}, at.toPoint());
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.takeFirst().at(0).toInt(), 5);
  EXPECT_EQ(widget->selectedPoint(), 4);
  EXPECT_TRUE(colourNear(frame(), screenOf(4), view3d::kSelected, 1));

  // Far from every point nothing is picked; a drag turns the view instead.
  const QPointF empty = widget->camera().project(QVector3D(kCx, kCy, 0));
  QTest::mouseClick(widget.get(), Qt::LeftButton, {}, empty.toPoint());
  EXPECT_EQ(picked.count(), 0);
  const double yaw = widget->camera().yaw();
  QTest::mousePress(widget.get(), Qt::LeftButton, {}, QPoint(200, 150));
  QMouseEvent move(QEvent::MouseMove, QPointF(240, 150), widget->mapToGlobal(QPointF(240, 150)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget.get(), &move);
  QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(240, 150));
  EXPECT_EQ(picked.count(), 0);
  EXPECT_NE(widget->camera().yaw(), yaw);

  // The reverse: the buffer's caret on the line of point 40 selects it; on a
  // line without a point, none.
  widget->selectLine(40);
  EXPECT_EQ(widget->selectedPoint(), 39);
  widget->selectLine(0);
  EXPECT_EQ(widget->selectedPoint(), -1);
}

TEST_F(KnownBuffer, HoverShowsIndexAndCoordinatesInTheCurrentUnit) {
  // Point 1 is at (140, 50, 0); the hover finds it a few pixels away.
  const QPointF at = screenOf(0) + QPointF(3, 3);
  EXPECT_EQ(widget->hoverText(at).toStdString(),
            "Point 0001\nX +140.000mm\nY +50.000mm\nZ +0.000mm");
  // The unit changed to inches after the points were taken.
  widget->setShownUnit({1.0 / 25.4, false, "\" "});
  EXPECT_EQ(widget->hoverText(at).toStdString(),
            "Point 0001\nX +5.5118\"\nY +1.9685\"\nZ +0.0000\"");
  EXPECT_TRUE(widget->hoverText(widget->camera().project(QVector3D(kCx, kCy, 0))).isEmpty());
}

TEST(View3dDock, AThousandAppendedPointsAreDrawnWithinOneRefresh) {
  QTextDocument document;
  files::DocumentBufferText text(&document);
  text.setText(files::headerLine("mm", false) + "\n");
  view3d::View3dDock dock({}, nullptr);
  dock.resize(400, 300);
  dock.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
  dock.setDocument(&document);
  ASSERT_TRUE(waitFor([&] { return dock.view()->framesDrawn() > 0; }, 5000));
  const int updatesBefore = dock.updates();

  for (uint32_t n = 1; n <= 1000; ++n) {
    const float t = float(n) * 0.01f;
    ASSERT_TRUE(text.insertAtLastLine(
        files::pointLine(n, {std::cos(t) * 50, std::sin(t) * 50, t, 0, 0, 0, 0, 0}, true, false)));
  }
  // The caret moves with each capture: it does not make the view read early.
  dock.selectLine(1000);
  EXPECT_EQ(dock.updates(), updatesBefore);
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(waitFor([&] { return dock.view()->drawnPoints() == 1000; }, 5000));
  EXPECT_EQ(dock.view()->selectedPoint(), 999) << "selected once read";
  // The refresh timer started with the first append; one read takes them all.
  EXPECT_LE(since.elapsed(), view3d::kRefreshMs + 100);
  EXPECT_EQ(dock.updates(), updatesBefore + 1);
}

// A measured sphere with its hits, the current alignment turned and moved
// against the machine, two build targets and the live probe, through the dock
// as the program feeds it.
TEST(View3dDock, SphereAxesTargetsAndProbeAreDrawnWhereTheyAre) {
  SettingsRecord settings;
  settings.controller.unitFactor = 25.4;
  settings.controller.unitLabel = std::string_view("mm");
  PoseRecord pose;
  pose.x = 15;
  pose.y = 45;
  pose.a = 30;
  setAlignmentPose(settings.controller.alignment, pose);
  PositionSample sample;
  sample.x = 5;
  sample.y = 55;
  sample.k = 1;

  QTextDocument document;
  files::DocumentBufferText text(&document);
  text.setText(files::headerLine("mm", false) + "\n");
  auto add = [&](uint32_t index, double x, double y, double z) {
    ASSERT_TRUE(text.insertAtLastLine(
        files::pointLine(index, {float(x), float(y), float(z), 0, 0, 0, 0, 0}, true, false)));
  };
  const double cx = 30, cy = 20, cz = 10, r = 15;
  uint32_t index = 0;
  add(++index, 0, 0, 0);
  add(++index, 70, 60, 0);
  for (int n = 0; n < 8; ++n) {
    const double t = n * M_PI / 4, up = (n % 2) * 0.5;
    add(++index, cx + r * std::cos(t) * std::cos(up), cy + r * std::sin(t) * std::cos(up),
        cz + r * std::sin(up));
  }
  ASSERT_TRUE(text.insertAtLastLine(
      files::remarkLine(++index, "SPHERE, radius:+15.0000mm, error:+0.0010mm")));
  add(index, cx, cy, cz);

  view3d::ViewSources sources;
  sources.settings = &settings;
  sources.sample = &sample;
  sources.probeLive = [] { return true; };
  view3d::View3dDock dock(sources, nullptr);
  dock.resize(500, 420);
  dock.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
  dock.setDocument(&document);
  dock.setTargets({{{50, 0, 0}, {0, 0, 1}}, {{62, 5, 0}, {0, 0, 1}}}, 1);
  View3dWidget* view = dock.view();
  ASSERT_EQ(dock.points().features().size(), 1u);
  view->showStandardView(view3d::StandardView::top);
  const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(view->drawing());
  const auto at = [&](double x, double y, double z) {
    return view->camera().project(QVector3D(float(x), float(y), float(z)));
  };

  // The sphere's equator, away from its other circles.
  for (double t : {M_PI / 8, 5 * M_PI / 8, 11 * M_PI / 8})
    EXPECT_TRUE(
        colourNear(image, at(cx + r * std::cos(t), cy + r * std::sin(t), cz), view3d::kFeature, 1))
        << t;
  // The alignment's axes at the origin; the machine's at its origin in the
  // alignment, turned by the alignment's rotation.
  EXPECT_TRUE(colourNear(image, at(5, 0, 0), view3d::kAxisX, 1));
  EXPECT_TRUE(colourNear(image, at(0, 5, 0), view3d::kAxisY, 1));
  const CoordSystem& system = settings.controller.alignment.system;
  const Vector3 origin = system.translation;
  const Vector3 machineX = system.rotation.columns[0], machineY = system.rotation.columns[1];
  EXPECT_TRUE(colourNear(image, at(origin.x + 6 * machineX.x, origin.y + 6 * machineX.y, 0),
                         view3d::kMachineAxisX, 1));
  EXPECT_TRUE(colourNear(image, at(origin.x + 6 * machineY.x, origin.y + 6 * machineY.y, 0),
                         view3d::kMachineAxisY, 1));
  // The current target stands out from the other; the probe where the sample is.
  EXPECT_TRUE(colourNear(image, at(62, 5, 0), view3d::kCurrentTarget, 1));
  EXPECT_TRUE(colourNear(image, at(50, 0, 0), view3d::kTarget, 1));
  EXPECT_TRUE(colourNear(image, at(5, 55, 0), view3d::kProbe, 1));
  saveShot(image, "sphere_alignment_top");
  view->showStandardView(view3d::StandardView::isometric);
  saveShot(view->grabFramebuffer(), "sphere_alignment_isometric");

  // In inches the probe is converted into the buffer's millimetres.
  settings.controller.unitFactor = 1.0;
  sample.x = 0.5f;
  sample.y = 2.0f;
  dock.probeTick();
  ASSERT_TRUE(view->probe().has_value());
  EXPECT_NEAR(view->probe()->position.x(), 12.7, 1e-4);
  EXPECT_NEAR(view->probe()->position.y(), 50.8, 1e-4);
}

}  // namespace
