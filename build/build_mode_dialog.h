// The Build dialog (BUILDMODE_BOX) and its setup dialog (TOLERANCE_BOX). While
// the Build dialog is open its task is the one the link polls for, and it owns
// the arm buttons: FRONT steps to the next line of the file, BACK to the
// previous one.
#pragma once

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>
#include <vector>

#include "build/build_mode.h"
#include "build/build_mode_task.h"
#include "capture/button_targets.h"

class PositionReaders;
class PositionTasks;
struct LinkState;
struct PositionSample;
struct SettingsRecord;

namespace Ui {
class BUILDMODE_BOX;
class TOLERANCE_BOX;
}  // namespace Ui

namespace build {

class ArrowControl;

struct BuildModeContext {
  SettingsRecord& settings;  // tolerances, plane, the data folder
  PositionSample& sample;    // the live sample (read; the button flags are consumed)
  const LinkState& link;
  ButtonTargetRegistry& buttons;
  PositionTasks& tasks;      // build mode's task is registered here while the dialog is open
  PositionReaders& readers;  // the link's position readers, for the task's requests
  // Told of the file's targets and the current line's (-1: none) whenever
  // either changes, and of none when the dialog ends (optional).
  std::function<void(const std::vector<Six>& targets, int current)> targetsShown = {};
};

class BuildModeDialog : public QDialog, public ButtonTarget, private BuildDisplay {
  Q_OBJECT
 public:
  BuildModeDialog(QWidget* owner, BuildModeContext context);
  ~BuildModeDialog() override;

  // False when the dialog could not start (it then ends at once).
  bool started() const { return started_; }
  const BuildState& buildState() const { return task_.session().state(); }
  BuildModeTask& task() { return task_; }
  QFont largeFont() const { return largeFont_; }

  // "File...": choose an ACL file and show its lines.
  void loadFile();
  // "Setup...": the tolerances and the plane.
  void setupCommand();
  // The periodic refresh.
  void tick();

  // A FRONT or BACK press: one step, then a refresh at once.
  void onArmButtons(PositionSample& sample) override;

 protected:
  void done(int result) override;

 private:
  // BuildDisplay.
  void setControlText(int id, const QString& text) override;
  void showIndicator(Indicator indicator, int state) override;
  int lineCount() const override;
  QString lineText(int index) const override;
  int selectLine(int index) override;

  // Stops the refresh, leaves polling and gives the buttons back; runs once.
  void finish();
  // The targets to whoever shows them, when the list or the line changed.
  void publishTargets(bool ended = false);

  std::unique_ptr<Ui::BUILDMODE_BOX> ui_;
  BuildModeContext context_;
  BuildModeTask task_;
  QFont largeFont_;
  bool started_ = false;
  bool registered_ = false;
  bool pushed_ = false;
  bool finished_ = false;
  int publishedLine_ = -2;
  int publishedCount_ = -1;
};

// The setup dialog; OK ends it with 1 and Cancel with 2.
class ToleranceDialog : public QDialog {
  Q_OBJECT
 public:
  ToleranceDialog(QWidget* owner, float xyzTolerance, float ijkTolerance, int plane);
  ~ToleranceDialog() override;

  // The typed tolerances (absolute values) when they read as numbers.
  std::optional<float> xyzTolerance() const;
  std::optional<float> ijkTolerance() const;
  // The first checked plane in the order XY, XZ, YZ, AUTO; nothing when none is.
  std::optional<int> plane() const;

 private:
  std::unique_ptr<Ui::TOLERANCE_BOX> ui_;
};

// Runs the Build dialog modally; returns its result (2 for Close).
int runBuildMode(QWidget* owner, BuildModeContext context);

}  // namespace build
