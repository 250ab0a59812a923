// "Ball Bar Statistics": the test's figures, and the way out of the test.
#pragma once

#include <QDialog>
#include <functional>

#include "cert/ball_bar.h"
#include "cert/dialogs/result_plot.h"

class QLabel;

namespace cert {

// The dialog's results.
inline constexpr int kBallBarResume = 0;  // Resume, or Close after the count was cleared
inline constexpr int kBallBarSave = 1;
inline constexpr int kBallBarPrint = 1288;

class BallBarDialog : public QDialog {
  Q_OBJECT
 public:
  // writeReport runs when Print is pressed, before the dialog ends.
  BallBarDialog(BallBarStats& stats, std::function<void()> writeReport, QWidget* owner,
                const QString& unitLabel = QString());

  // The text of the value field with that control id (tests, screenshots).
  QString fieldText(int id) const;
  const ResultPlot* plot() const { return plot_; }

 private:
  void calibratedChanged();

  BallBarStats& stats_;
  std::function<void()> writeReport_;
  QString unitLabel_;
  ResultPlot* plot_ = nullptr;
};

// Bar length per reading, with the calibrated length and the mean.
PlotData ballBarPlot(const BallBarStats& stats, const QString& unitLabel);
// The volumetric test's figures as the dialog shows them; empty without a
// calibrated length.
QString ballBarFiguresText(const BallBarStats& stats, const QString& unitLabel);

// Shows the dialog modally and returns its result.
int runBallBarDialog(BallBarStats& stats, std::function<void()> writeReport, QWidget* owner,
                     const QString& unitLabel = QString());

}  // namespace cert
