// "Sphere-to-Sphere Statistics" in its two uses: deciding a pair (the second
// sphere is fitted as the dialog opens and previewed with the figures as they
// would be with the pair kept; Keep with BACK, Discard with FRONT) and the
// statistics at the end (Save, Print, Resume, Close). The operator may give the
// standard's calibrated length and sphere diameter in either use.
#pragma once

#include <QDialog>
#include <functional>
#include <span>

#include "capture/button_targets.h"
#include "cert/dialogs/result_plot.h"
#include "cert/sphere_sphere.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cert {

// The edit for the spheres' calibrated diameter (not of the template).
inline constexpr int kCalibratedDiameterField = 1321;

struct SphereSphereDialogSetup {
  // The deciding use: the second sphere's points and the tip radius.
  bool deciding = false;
  std::span<const Vector3> secondPoints;
  double tipRadius = 0;
  QString unitLabel;
  // The registry the deciding dialog joins for the arm buttons.
  ButtonTargetRegistry* buttons = nullptr;
  // Save: true when the buffer was written (the dialog then ends with 1).
  std::function<bool()> save;
  // Print writes the report before the dialog ends.
  std::function<void()> writeReport;
};

class SphereSphereDialog : public QDialog, public ButtonTarget {
  Q_OBJECT
 public:
  SphereSphereDialog(SphereSphereStats& stats, SphereStandard& standard,
                     const SphereSphereDialogSetup& setup, QWidget* owner);
  ~SphereSphereDialog() override;

  void onArmButtons(PositionSample& sample) override;

  QString fieldText(int id) const;
  // The second sphere was fitted (deciding use).
  bool secondFitted() const { return secondFitted_; }
  const ResultPlot* plot() const { return plot_; }

 private:
  void setField(int id, const QString& text);
  void standardChanged();
  void leaveButtons();

  SphereSphereStats& stats_;
  SphereStandard& standard_;
  SphereSphereDialogSetup setup_;
  bool secondFitted_ = false;
  bool registered_ = false;
  ResultPlot* plot_ = nullptr;
  QPushButton* keep_ = nullptr;
  QPushButton* discard_ = nullptr;
};

// Pair length per pair (and the pair being decided), with the calibrated
// length and the mean.
PlotData sphereSpherePlot(const SphereSphereStats& stats, const SphereStandard& standard,
                          const QString& unitLabel, std::optional<double> pending = {});

// The figures beside the dialog's own: the pair's (or the largest) length
// error and the spheres' size and form errors. Empty without a calibrated value.
QString sphereStandardSummary(const SphereSphereStats& stats, const SphereStandard& standard,
                              std::optional<double> pending, const QString& unitLabel);

// Shows the dialog modally. The statistics use ends at once with Close when no
// pair was kept, without being shown.
int runSphereSphereDialog(SphereSphereStats& stats, SphereStandard& standard,
                          const SphereSphereDialogSetup& setup, QWidget* owner);

}  // namespace cert
