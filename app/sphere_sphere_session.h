// The sphere-to-sphere test as the windows run it: each sphere through the
// guided digitize dialog, the pair decision and the statistics in their
// dialog, the pair log in the buffer window and the report around it.
#pragma once

#include <functional>

#include "cert/report.h"
#include "cert/sphere_sphere.h"
#include "files/print_data_file.h"

struct AppState;
class MainWindow;

namespace files {
class DataFile;
}

class SphereSphereSession : public cert::SphereSphereHost {
 public:
  struct Services {
    // Prints the buffer with the arm released meanwhile; false when nothing
    // was printed.
    std::function<bool(const files::PrintOptions&)> print;
    // What the report says about the arm, taken as it is written.
    std::function<cert::ReportContext()> reportContext;
  };

  SphereSphereSession(AppState& state, files::DataFile& dataFile, MainWindow& window,
                      Services services);

  cert::SphereSphereTest& test() { return test_; }
  // Writes the report into the buffer once, when a pair was kept.
  void writeReport();

  // SphereSphereHost.
  int digitizeSphere(int sphere, std::vector<Vector3>& points) override;
  int decidePair(cert::SphereSphereStats& stats, std::span<const Vector3> points) override;
  int showStatistics(cert::SphereSphereStats& stats) override;
  void logPair(const QString& text) override;
  bool printReport() override;
  double tipRadius() const override;

 private:
  QString unitLabel() const;
  void takeBackReport();

  AppState& state_;
  files::DataFile& dataFile_;
  MainWindow& window_;
  Services services_;
  cert::SphereSphereTest test_{*this};
  cert::ReportUndo reportUndo_;
};
