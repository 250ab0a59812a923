// The link to the floating-sphere module: the calibration of a tip with a
// sphere placed anywhere in reach. The operator touches the sphere 25 times
// in six passes of the calibration point collection; the module solves the
// tip offset and the sphere together on a thread of its own while the
// calculation dialog waits for it.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>

#include "calib/floating_sphere_api.h"
#include "platform/manual_reset_event.h"
#include "platform/module.h"
#include "probes/calibration_component.h"

namespace probes {

// A centre and radius, inches.
struct SphereValues {
  double x = 0, y = 0, z = 0, radius = 0;
};

// What a run needs of the program.
struct FloatingSphereHost {
  // The button-event registration and the help opener for the point
  // collection (the component's callbacks).
  CalibrationDigitizeComponent::Registration registration;
  CalibrationDigitizeComponent::HelpCallback help;
  // Display units per inch (1 or 25.4): the touches are divided by it.
  double unitFactor = 1.0;
};

class FloatingSphereLink {
 public:
  enum State { idle = 1, calculating = 2, finishing = 4 };
  static constexpr int kPointSlots = FLOATING_SPHERE_MAX_POINTS;
  static constexpr int kPointsUsed = 25;
  static constexpr int kHelpTopic = 1024;
  // How long destroying the link waits for a calculation to stop.
  static constexpr int kStopWaitMs = 2000;

  // Loads the module "FloatingSphere" (an empty name: none).
  explicit FloatingSphereLink(const QString& moduleName = QStringLiteral("FloatingSphere"));
  // A calculation still running is asked to stop and given kStopWaitMs; one
  // that does not stop keeps the module and the events (they are never freed
  // under its thread).
  virtual ~FloatingSphereLink();
  FloatingSphereLink(const FloatingSphereLink&) = delete;
  FloatingSphereLink& operator=(const FloatingSphereLink&) = delete;

  // The module is loaded and all sixteen calculation entries were found.
  bool available() const { return available_; }

  SphereValues probeStart;   // ball centre in the flange frame and ball radius
  SphereValues sphereStart;  // sphere centre and radius

  // The calls the program makes; harmless without the module.
  void setTargetAccuracy(double inches);
  // The solved tip's two-sigma error, inches; negative without a result.
  double probeTwoSigma();
  // The solved tip offsets X, Y, Z, inches; false without the entry.
  bool probeValues(std::array<double, 3>& xyz);
  int32_t moduleVersion();

  // The point collection: six passes, 25 points in the slots. False when a
  // pass was cancelled or fell short, or the count is not 25.
  bool collectPoints(QWidget* owner, const FloatingSphereHost& host);
  int pointCount() const { return pointCount_; }
  const std::array<double, 6>& point(int slot) const { return points_[std::size_t(slot)]; }

  // The calculation: the start blocks from the start values, then the
  // module's calculation on its thread. False when it did not start.
  bool startCalculation(QWidget* dialog);

  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  platform::ManualResetEvent& stopEvent() { return *stop_; }
  platform::ManualResetEvent& doneEvent() { return *done_; }
  QWidget* ownerWindow() const { return ownerWindow_; }
  void setOwnerWindow(QWidget* window) { ownerWindow_ = window; }
  CalibrationDigitizeComponent& component() { return component_; }
  const ModuleResourceSource& resources() const { return resources_; }
  // The blocks as last handed to the module.
  const KelmCalibrationBlock& probeBlock() const { return probeBlock_; }
  const KelmCalibrationBlock& sphereBlock() const { return sphereBlock_; }

 private:
  void setUpComponent(const FloatingSphereHost& host);

  std::unique_ptr<platform::Module> module_;
  ModuleResourceSource resources_;
  bool available_ = false;
  KelmSetTargetAccuracyFn setTargetAccuracy_ = nullptr;
  KelmFloatingSphereCalibrateFn calibrate_ = nullptr;
  KelmGetStatisticFn probeTwoSigma_ = nullptr;
  KelmGetCurrentProbeValuesFn probeValues_ = nullptr;
  KelmGetVersionDLLFn version_ = nullptr;

  std::unique_ptr<platform::ManualResetEvent> stop_;
  std::unique_ptr<platform::ManualResetEvent> done_;
  KelmCalibrationEvent stopRecord_{};
  KelmCalibrationEvent doneRecord_{};
  int state_ = idle;
  QWidget* ownerWindow_ = nullptr;
  KelmCalibrationBlock probeBlock_{};
  KelmCalibrationBlock sphereBlock_{};
  std::array<std::array<double, 6>, kPointSlots> points_{};
  int pointCount_ = 0;
  CalibrationDigitizeComponent component_;
};

// The calculation dialog (IDD_WAIT_DLG): "Wait...", "Calculating...",
// Cancel. It polls the done event every 125 ms; Cancel while calculating asks
// the module to stop and waits for it to finish.
class SphereCalculationDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 125;
  SphereCalculationDialog(QWidget* owner, FloatingSphereLink& link);

  void reject() override { cancel(); }

 private:
  void poll();
  void cancel();

  FloatingSphereLink& link_;
  QTimer poll_;
};

// The collection and the calculation: 1 when the module finished a
// calculation that was not stopped, 0 otherwise. An unavailable link shows
// "Floating Sphere Calibration DLL missing or corrupt" and gives 0.
int floatingSphereRun(FloatingSphereLink& link, QWidget* owner, const FloatingSphereHost& host);

}  // namespace probes
