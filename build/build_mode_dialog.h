// The Build dialog (BUILDMODE_BOX) and its setup dialog (TOLERANCE_BOX). While
// the Build dialog is open it owns the arm buttons: FRONT steps to the next
// line of the file, BACK to the previous one.
#pragma once

#include <QDialog>
#include <QFont>
#include <QTimer>
#include <memory>

#include "build/build_mode.h"
#include "capture/button_targets.h"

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
};

class BuildModeDialog : public QDialog, public ButtonTarget, private BuildDisplay {
  Q_OBJECT
 public:
  BuildModeDialog(QWidget* owner, BuildModeContext context);
  ~BuildModeDialog() override;

  // False when the dialog could not start (it then ends at once).
  bool started() const { return started_; }
  const BuildState& buildState() const { return session_.state(); }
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

  RefreshInput refreshInput() const;
  // Stops the refresh and gives the buttons back; runs once.
  void finish();

  std::unique_ptr<Ui::BUILDMODE_BOX> ui_;
  BuildModeContext context_;
  BuildSession session_;
  QFont largeFont_;
  QTimer timer_;
  bool started_ = false;
  bool pushed_ = false;
  bool finished_ = false;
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
