/*
 * Builds the dock with its toolbar and view, and hands the program's state on to that view. Buffer
 * text goes from a document change through a single-shot timer to refresh(), which updates points_
 * and then looks up the selected line again. Live values go through probeTick(), which passes on
 * the unit, machine frame, probe and targets. Lengths from outside the buffer are multiplied by
 * toBufferUnit() on the way in, since the points keep the unit the buffer is written in.
 */
#include "view3d/view_dock.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "config/settings_record.h"
#include "link/position_sample.h"

namespace view3d {

namespace {

QVector3D toQt(const Vector3& v) {
  return QVector3D(float(v.x), float(v.y), float(v.z));
}

// A stored value that is none of the other three areas falls back to the right side.
Qt::DockWidgetArea areaOf(int32_t value) {
  switch (value) {
    case Qt::LeftDockWidgetArea:
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
      return Qt::DockWidgetArea(value);
    default:
      return Qt::RightDockWidgetArea;
  }
}

}  // namespace

View3dDock::View3dDock(ViewSources sources, QMainWindow* parent)
    : QDockWidget(QStringLiteral("3D View"), parent), sources_(std::move(sources)) {
  setObjectName(QStringLiteral("View3dDock"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* tools = new QToolBar(body);
  tools->setIconSize(QSize(16, 16));
  // The view keeps a reference to points_, a member that is destroyed before the dock's child
  // widgets, so the view's destructor must not use it.
  view_ = new View3dWidget(points_, body);
  tools->addAction(QStringLiteral("Fit All"), view_, &View3dWidget::fitAll);
  tools->addSeparator();
  const std::pair<const char*, StandardView> views[] = {{"Top", StandardView::top},
                                                        {"Front", StandardView::front},
                                                        {"Side", StandardView::side},
                                                        {"Isometric", StandardView::isometric}};
  for (const auto& [text, standard] : views) {
    const StandardView v = standard;
    tools->addAction(QString::fromLatin1(text), view_, [this, v] { view_->showStandardView(v); });
  }
  tools->addSeparator();
  // An action group is exclusive by default: checking one colouring unchecks the other.
  auto* colouring = new QActionGroup(this);
  colourByPass_ = tools->addAction(QStringLiteral("By Pass"));
  QAction* bySection = tools->addAction(QStringLiteral("By Remark"));
  for (QAction* a : {colourByPass_, bySection}) {
    a->setCheckable(true);
    colouring->addAction(a);
  }
  colourByPass_->setChecked(true);
  // setChecked() does not emit triggered(), so the initial check above does not reach the view.
  connect(colouring, &QActionGroup::triggered, this, [this](QAction* chosen) {
    view_->setColouring(chosen == colourByPass_ ? Colouring::byPass : Colouring::bySection);
  });
  layout->addWidget(tools);
  layout->addWidget(view_, 1);
  setWidget(body);

  connect(view_, &View3dWidget::pointPicked, this, &View3dDock::pointPicked);
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &View3dDock::refresh);
  // Changes start the refresh timer; more changes before it fires are read
  // with the first, in one go.
  connect(&points_, &BufferPoints::documentChanged, this, [this] {
    // A running timer is not restarted, so a steady stream of changes cannot keep putting the
    // refresh off.
    if (!refreshTimer_.isActive()) refreshTimer_.start();
  });
  probeTick();
}

void View3dDock::setDocument(QTextDocument* document) {
  // With the flag cleared, a pass still running is reported to the new document as a start by the
  // next followPasses().
  passRunning_ = false;
  points_.setDocument(document);
  refreshNow();
}

void View3dDock::refreshNow() {
  refreshTimer_.stop();
  refresh();
}

void View3dDock::refresh() {
  if (!points_.pending()) return;
  ++updates_;
  points_.update();
  // Looked up after the update, because a reread can give the line's point another index and a
  // line just appended may only now have one.
  view_->selectLine(selectedLine_);
  // The unit of the hover text can follow the header.
  probeTick();
}

// The factor from the controller's current unit to the buffer's: 25.4 when the controller is in
// inches and the buffer in millimetres, 1 / 25.4 the other way round. Without settings, or before
// a header has named the unit, lengths pass unchanged.
double View3dDock::toBufferUnit() const {
  if (!sources_.settings || !points_.unitKnown()) return 1.0;
  const bool current = isMillimetres(sources_.settings->controller.unitFactor);
  if (current == points_.millimetres()) return 1.0;
  return current ? 1.0 / 25.4 : 25.4;
}

void View3dDock::probeTick() {
  const double factor = toBufferUnit();
  const float f = float(factor);
  if (sources_.settings) {
    const SettingsRecord& s = *sources_.settings;
    ShownUnit unit;
    unit.millimetres = isMillimetres(s.controller.unitFactor);
    unit.label = QString::fromLatin1(s.controller.unitLabel.c_str());
    // Hover numbers go the opposite way, from the buffer's unit back to the current one.
    unit.factor = 1.0 / factor;
    view_->setShownUnit(unit);
    // The points are in the current alignment: the machine's origin there is
    // the system's translation, its axes the rotation's columns.
    const CoordSystem& system = s.controller.alignment.system;
    MachineFrame machine;
    // The origin is a position and takes the factor; the axes below are directions and do not.
    machine.origin = toQt(system.translation) * f;
    machine.x = toQt(system.rotation.columns[0]);
    machine.y = toQt(system.rotation.columns[1]);
    machine.z = toQt(system.rotation.columns[2]);
    view_->setMachineFrame(machine);
  }
  // Stays empty unless the sample is live, which takes the probe's marker out of the view.
  std::optional<Pose3> probe;
  if (sources_.sample && sources_.probeLive && sources_.probeLive()) {
    const PositionSample& p = *sources_.sample;
    probe = Pose3{QVector3D(p.x, p.y, p.z) * f, QVector3D(p.i, p.j, p.k)};
  }
  view_->setProbe(probe);
  // Scales a copy: targets_ stays as given, so repeated ticks do not apply the factor twice.
  std::vector<Pose3> targets = targets_;
  for (Pose3& t : targets) t.position *= f;
  view_->setTargets(targets, currentTarget_);
}

void View3dDock::followPasses(bool passRunning) {
  if (passRunning == passRunning_) return;
  passRunning_ = passRunning;
  // No timed read is needed here: the pass calls read the waiting text themselves, before the pass
  // number changes.
  refreshTimer_.stop();
  if (passRunning)
    points_.passStarted();
  else
    points_.passEnded();
}

void View3dDock::featureMeasured(const MeasuredFeature& feature) {
  MeasuredFeature f = feature;
  const double factor = toBufferUnit();
  // Centre and radius are lengths and are converted; the normal is a direction and stays.
  f.centre = f.centre * factor;
  f.radius *= factor;
  points_.featureMeasured(f);
}

void View3dDock::setTargets(const std::vector<Pose3>& targets, int current) {
  targets_ = targets;
  currentTarget_ = current;
  probeTick();
}

void View3dDock::selectLine(int line) {
  // The caret moves with every captured batch: a line appended since the last
  // read is selected once the refresh has read it, not by reading now.
  selectedLine_ = line;
  if (!points_.pending()) view_->selectLine(line);
}

void View3dDock::placeFromSettings(SettingsRecord& settings) {
  auto* main = qobject_cast<QMainWindow*>(parentWidget());
  const WindowRects& w = settings.windows;
  const WindowRect& r = w.view3dWindowRect;
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Smaller than the view's own minimum size, or all zero, and the stored rectangle is ignored.
  const bool sized = width >= 160 && height >= 120;
  // Docked first even if it is to float, so the main window has a place for it when it is docked
  // again.
  if (main) main->addDockWidget(areaOf(w.view3dArea), this);
  if (w.view3dState == int32_t(DockState::floating) && sized) {
    setFloating(true);
    QPoint corner(r.left, r.top);
    // A rectangle from a larger screen is brought back onto this one.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      if (!area.intersects(QRect(corner, QSize(width, height)))) corner = area.topLeft();
    }
    setGeometry(QRect(corner, QSize(width, height)));
  } else if (main && sized) {
    // resizeDocks() sets one direction at a time: the height counts for a dock along the top or
    // bottom, the width for one at a side.
    const bool across = areaOf(w.view3dArea) == Qt::TopDockWidgetArea ||
                        areaOf(w.view3dArea) == Qt::BottomDockWidgetArea;
    main->resizeDocks({this}, {across ? height : width}, across ? Qt::Vertical : Qt::Horizontal);
  } else if (main) {
    main->resizeDocks({this}, {420}, Qt::Horizontal);
  }
  show();
}

void View3dDock::storeInSettings(SettingsRecord& settings) const {
  WindowRects& w = settings.windows;
  // A closed dock leaves the stored area and rectangle as they were. isVisible() is also false
  // while a docked window's main window is hidden, so this must run while that one is still shown.
  if (!isVisible()) {
    w.view3dState = int32_t(DockState::closed);
    return;
  }
  w.view3dState = int32_t(isFloating() ? DockState::floating : DockState::docked);
  if (auto* main = qobject_cast<QMainWindow*>(parentWidget()))
    if (!isFloating()) w.view3dArea = int32_t(main->dockWidgetArea(const_cast<View3dDock*>(this)));
  const QRect g = isFloating() ? frameGeometry() : geometry();
  // Right and bottom are left plus width and top plus height, so that subtracting gives the size
  // back: left 100 and width 300 store 400, where QRect::right() would say 399.
  w.view3dWindowRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void View3dDock::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  // hide() sends no close event, so hiding the dock from code is not reported here.
  if (event->isAccepted()) emit closedByUser();
}

}  // namespace view3d
