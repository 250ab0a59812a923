// The certification tests as the windows run them: the start from the menu,
// the buffer window given over to the test, and the end of the test when that
// window is asked to close. The tests' own logic lives in cert/.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/buffer_window.h"
#include "cert/ball_bar.h"
#include "cert/dialogs/result_plot.h"
#include "files/print_data_file.h"
#include "cert/step_gauge.h"

struct AppState;
class MainWindow;
class ArmLink;
class SphereSphereSession;

namespace files {
class DataFile;
}

class CertificationRunner : public BufferTest,
                            public cert::BallBarHost,
                            public cert::StepGaugeHost {
 public:
  CertificationRunner(AppState& state, files::DataFile& dataFile, ArmLink& engine,
                      MainWindow& window);
  ~CertificationRunner() override;

  // Certification > Ballbar.
  void startBallBar();
  // The running ball-bar test, or null.
  cert::BallBarTest* ballBar() { return ballBar_.get(); }

  // Certification > Sphere-Sphere...: runs the test to its end.
  void startSphereSphere();
  // The running sphere-to-sphere test, or null.
  SphereSphereSession* sphereSphere() { return sphereSphere_.get(); }
  // Certification > Step Gauge...: the alignment, the start point, then the
  // test in the buffer window.
  void startStepGauge();
  // The running step-gauge test, or null.
  cert::StepGaugeTest* stepGauge() { return stepGauge_.get(); }

  // Save As chose a name: the running test's report goes into the buffer once.
  void appendTestReport();

  // BufferTest.
  void onArmButtons(PositionSample& sample) override;
  bool closeRequested(BufferWindow& buffer) override;
  void paintBand(QPainter& painter, int width) override;

  // BallBarHost.
  uint32_t bufferPoints() const override;
  void showPointLimit() override;
  bool appendPointLine(const QString& line) override;
  void repaintBand() override;
  QString unitLabel() const override;

  // StepGaugeHost (with the four above).
  double unitFactor() const override;
  bool keepWarnedPoint(float accumulated) override;

 private:
  void writeBallBarReport();
  void writeStepGaugeReport();
  // The report's context with the arm temperature of a status reply asked for
  // now (the latest one known when the arm does not answer).
  cert::ReportContext freshReportContext();
  // The result dialogs' outcome: Save and Print end the test only when the
  // file was written or the buffer printed.
  bool endsAfter(int result, bool cleared, const files::PrintOptions& printOptions);
  bool closeStepGauge(BufferWindow& buffer);
  // The end of a ball-bar or step-gauge test: with readings, its result
  // dialog, then Save, Print (the plot after the report), Resume or Close.
  bool closeWithResults(BufferWindow& buffer, const std::function<bool()>& noReadings,
                        const std::function<int()>& runDialog,
                        const std::function<cert::PlotData()>& plot);
  void paintStepGaugeBand(QPainter& painter, int width);
  void setStartX(std::optional<float> x);
  // Prints the buffer with the arm released meanwhile; false when nothing printed.
  bool printBuffer(const files::PrintOptions& options = {});
  void takeTestBuffer(BufferWindow& buffer);
  void endTest(BufferWindow& buffer);
  void setLengthLine(bool on);

  AppState& state_;
  files::DataFile& dataFile_;
  ArmLink& engine_;
  MainWindow& window_;
  CollectionMode savedCollection_ = CollectionMode::singlePoint;
  std::unique_ptr<cert::BallBarTest> ballBar_;
  std::unique_ptr<SphereSphereSession> sphereSphere_;
  std::unique_ptr<cert::StepGaugeTest> stepGauge_;
  cert::ReportUndo reportUndo_;  // the ball-bar or step-gauge report last written
};
