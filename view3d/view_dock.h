// The "3D View" window: a dock of the main window with the view and its small
// toolbar (fit, the standard views, the colouring). It reads the buffer's
// document, the live sample, the current alignment and the unit; what it is
// told besides (passes, measured features, build targets) comes through its
// calls. Reading the buffer is coalesced to the readout's refresh.
#pragma once

#include <QDockWidget>
#include <QTimer>
#include <functional>
#include <vector>

#include "view3d/buffer_points.h"
#include "view3d/view_widget.h"

struct PositionSample;
struct SettingsRecord;
class QAction;
class QMainWindow;
class QTextDocument;

namespace view3d {

// The readout's refresh (the link timer's on-line tick): the view reads the
// buffer and follows the probe no more often.
constexpr int kRefreshMs = 110;

// VIEW3D_STATE values.
enum class DockState : int32_t { closed = 0, docked = 1, floating = 2 };

struct ViewSources {
  const SettingsRecord* settings = nullptr;  // unit, alignment
  const PositionSample* sample = nullptr;    // the probe
  // True while the sample is a live position (on line, recent).
  std::function<bool()> probeLive;
};

class View3dDock : public QDockWidget {
  Q_OBJECT
 public:
  View3dDock(ViewSources sources, QMainWindow* parent);

  View3dWidget* view() { return view_; }
  BufferPoints& points() { return points_; }

  // The buffer window's document (null when it went).
  void setDocument(QTextDocument* document);
  // Reads what the buffer appended now, instead of at the next refresh.
  void refreshNow();
  // The link's tick: the probe, the alignment and the unit.
  void probeTick();
  // After every reply: whether a stream or locked-plane pass is running.
  void followPasses(bool passRunning);
  void featureMeasured(const MeasuredFeature& feature);
  // The build targets (current unit and alignment); current -1 for none.
  void setTargets(const std::vector<Pose3>& targets, int current);
  // The buffer's caret moved to a line.
  void selectLine(int line);

  // Places the dock as the settings say (area, floating rectangle) and shows it.
  void placeFromSettings(SettingsRecord& settings);
  // Writes the dock's state and rectangle into the settings.
  void storeInSettings(SettingsRecord& settings) const;

  // The buffer reads done so far (tests: appends are coalesced).
  int updates() const { return updates_; }

 signals:
  // The operator picked the point of a buffer line.
  void pointPicked(int line);
  // The operator closed the window with its frame's button.
  void closedByUser();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void refresh();
  double toBufferUnit() const;

  ViewSources sources_;
  BufferPoints points_;
  View3dWidget* view_ = nullptr;
  QAction* colourByPass_ = nullptr;
  QTimer refreshTimer_;
  std::vector<Pose3> targets_;  // as given, in the current unit
  int currentTarget_ = -1;
  int selectedLine_ = -1;  // the buffer caret's line
  int updates_ = 0;
  bool passRunning_ = false;
};

}  // namespace view3d
