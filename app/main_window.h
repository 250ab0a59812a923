// The frame of the program: the menu, the connection to the arm, the buffer
// window inside it and the readout tool window beside it.
#pragma once

#include <QMainWindow>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "capture/continuous_capture.h"
#include "capture/stream_tasks.h"
#include "cert/certification_polling.h"
#include "files/data_file.h"
#include "resources/menu_commands.h"

struct AlignmentHost;
struct AppState;
struct FeatureHost;
class BufferWindow;
class CertificationRunner;
class CommLibrary;
class ProbeLibraryLink;
class ReadoutWindow;
class ArmLink;
namespace diag {
class ManualHelp;
class TemperatureMonitor;
}  // namespace diag
namespace probes {
class ProbeFrontEnd;
}
namespace view3d {
class View3dDock;
}

class MainWindow : public QMainWindow, public files::DataFileHost, public capture::CaptureSite {
  Q_OBJECT
 public:
  // The library has been bound (or replaced by the do-nothing functions).
  MainWindow(AppState& state, CommLibrary& library, QWidget* parent = nullptr);
  ~MainWindow() override;

  AppState& state() { return state_; }
  ArmLink& armLink() { return *armLink_; }
  diag::ManualHelp& manualHelp() { return *help_; }
  files::DataFile& dataFile() { return dataFile_; }
  BufferWindow* bufferWindow() const { return buffer_; }
  ReadoutWindow* readoutWindow() const { return readout_; }
  probes::ProbeFrontEnd& probes() { return *probes_; }
  // The probe library module, when the program has one (Settings > Probes runs its loop).
  void setProbeLibrary(ProbeLibraryLink* library);

  // The window's rectangle from the settings.
  void placeFromSettings();

  // The closing checks; false when something refused (the window stays open).
  bool queryClose();
  // The end of the desktop session (also SIGTERM/SIGINT): the same checks,
  // the sphere-to-sphere test counting with the other tests; then a normal
  // destruction when nothing refused.
  bool queryEndSession();
  void endSession();

  // Runs a menu command.
  void runCommand(res::MenuCommand command);
  // Check marks and greying, as the menus open.
  void updateMenuState();
  // Commands this build serves; the others stay greyed.
  bool servesCommand(res::MenuCommand command) const;

  // Opens the file named on the command line (start-up).
  void openCommandLineFile(const QString& path);

  // The readout: created when TOGGLE_DRO is on and by its toggle.
  bool createReadout();
  void destroyReadout();
  // The 3D view: made when VIEW3D_STATE says it was open and by its command.
  view3d::View3dDock* view3d() const;
  void showView3d();
  void closeView3d();

  // DataFileHost.
  files::BufferText* bufferText() override;
  bool closeBufferWindow() override;
  files::BufferText* createBufferWindow() override;
  QWidget* dialogOwner() override { return this; }
  void setBufferCaption(const QString& caption) override;
  void refreshTitle() override;
  void setNextIndexField(uint32_t value) override;
  void useUnits(bool millimetres) override;
  void holdButtonsOff() override;
  void restoreButtons() override;
  void drainCapture() override;
  void appendTestReport() override;
  CertificationRunner& certification() { return *certification_; }
  // The step gauge's position task, which reads x from the held start.
  cert::CertificationPolling& stepGaugePolling() { return stepGaugePolling_; }
  // What the alignment procedures work with.
  AlignmentHost alignmentHost();

  // CaptureSite (stream and locked-plane collection); bufferText() as above.
  QString nextIndexText() override;
  void showNextIndex() override;
  void redrawCount() override;
  void playPointSound() override;
  bool confirmManySteps(long steps) override;
  void showPointLimit() override;
  capture::ContinuousCapture& continuousCapture() { return *continuous_; }

 signals:
  void destroyedWindow();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void create();
  void registerCommands();
  void destroyWindow();
  bool closingChecks(bool countSphereTest);
  void toggleRowGroup(int group);
  void singlePointCommand();
  void continuousCollectionCommand(CollectionMode mode);
  void digitizeSetupCommand();
  // Runs body with capture suspended (a modal question of capture).
  template <typename Body>
  auto withCaptureSuspended(Body body);
  void openCommand();
  void printCommand();
  void translateCommand();
  void configurationCommand();
  // What the Measure commands work with.
  FeatureHost featureHost();
  void digitAccelerator(int digit);
  void refreshBufferHeader();
  QString readoutValue(int row) const;
  void followBufferInView3d();

  AppState& state_;
  CommLibrary& library_;
  std::unique_ptr<ArmLink> armLink_;
  std::unique_ptr<diag::ManualHelp> help_;
  QPointer<diag::TemperatureMonitor> temperature_;  // the one monitor while it is open
  std::unique_ptr<probes::ProbeFrontEnd> probes_;
  // The certification tests' polling, registered for the whole run.
  cert::BallBarPolling ballBarPolling_;
  cert::CertificationPolling stepGaugePolling_;
  cert::CertificationPolling sphereToSpherePolling_;
  files::DataFile dataFile_;
  // Stream and locked-plane collection: the writer runs while a buffer window exists.
  std::unique_ptr<capture::ContinuousCapture> continuous_;
  std::unique_ptr<capture::ContinuousTask> streamTask_;
  std::unique_ptr<capture::ContinuousTask> lockedPlaneTask_;
  QPointer<BufferWindow> buffer_;
  std::unique_ptr<CertificationRunner> certification_;
  QPointer<ReadoutWindow> readout_;
  QPointer<view3d::View3dDock> view3d_;
  std::map<res::MenuCommand, std::function<void()>> commands_;
  // Since the last position reply; the readout greys its numbers after a second.
  QElapsedTimer sincePosition_;
  bool heldOff_ = false;
  // Capture suspended around a file dialog in stream or locked-plane collection.
  bool suspendedHeld_ = false;
  bool suspendedBefore_ = false;
  bool destroyed_ = false;
};
