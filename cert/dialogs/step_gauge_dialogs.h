// The step gauge's dialogs: the increment warning the arm buttons answer, and
// "Step Gauge Statistics", the test's figures and the way out of the test.
#pragma once

#include <QDialog>
#include <functional>

#include "capture/button_targets.h"
#include "cert/dialogs/result_plot.h"
#include "cert/step_gauge.h"

class QLabel;

namespace cert {

// The warning's results.
inline constexpr int kWarningKeep = 1;
inline constexpr int kWarningDiscard = 0;

// Keep (button or BACK) or Discard (button or FRONT) a point whose
// accumulated error reached the limit. The dialog holds the arm buttons while
// it is open.
class StepGaugeWarningDialog : public QDialog, public ButtonTarget {
  Q_OBJECT
 public:
  StepGaugeWarningDialog(float accumulated, ButtonTargetRegistry& buttons, QWidget* owner);
  ~StepGaugeWarningDialog() override;

  void onArmButtons(PositionSample& sample) override;
  QString text() const;

 protected:
  void reject() override;

 private:
  void finish(int result);

  ButtonTargetRegistry& buttons_;
  QLabel* text_ = nullptr;
  bool registered_ = false;
};

// Shows the warning modally: true keeps the point.
bool runStepGaugeWarning(float accumulated, ButtonTargetRegistry& buttons, QWidget* owner);

// STEPGAUGE_BOX's results.
inline constexpr int kStepGaugeResume = 0;  // Resume, or Close after the count was cleared
inline constexpr int kStepGaugeSave = 1;
inline constexpr int kStepGaugePrint = 1288;
inline constexpr int kStepGaugeResumeButton = 1187;

// The accumulated error against the distance, with the nominal (no error) line.
PlotData stepGaugePlot(const StepGaugeStats& stats, const QString& unitLabel);

class StepGaugeDialog : public QDialog {
  Q_OBJECT
 public:
  // writeReport runs when Print is pressed, before the dialog ends. The plot
  // of the readings is shown below the figures.
  StepGaugeDialog(StepGaugeStats& stats, std::function<void()> writeReport, QWidget* owner,
                  const QString& unitLabel);

  const ResultPlot* plot() const { return plot_; }

  // The text of the value field with that control id (tests, screenshots).
  QString fieldText(int id) const;

 private:
  StepGaugeStats& stats_;
  std::function<void()> writeReport_;
  ResultPlot* plot_ = nullptr;
};

// Shows the dialog modally and returns its result.
int runStepGaugeDialog(StepGaugeStats& stats, std::function<void()> writeReport, QWidget* owner,
                       const QString& unitLabel);

}  // namespace cert
