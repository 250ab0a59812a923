// The probe subsystem's front end: Settings > Probes (the built-in dialog or
// the probe library's loop), the two calibration procedures with their reply,
// and the waits of the library's methods.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "config/dialogs/apply_settings.h"
#include "link/arm_link.h"
#include "probes/calibration_procedure.h"
#include "probes/probe_library_link.h"
#include "probes/probes_dialog.h"
#include "probes/tip_guard.h"

struct ButtonTargetRegistry;
class QWidget;

namespace probes {

class ProbesDialog;

// What the front end reaches of the program.
struct ProbeContext {
  SettingsRecord& settings;
  LinkState& link;
  ArmLink& engine;
  ButtonTargetRegistry& buttons;
  // The settings apply of the configuration dialogs (the Probes dialog's OK).
  std::function<config::SettingsApplyContext()> applyContext;
  // Opens a help topic for a window; without it the program's manual.
  std::function<void(QWidget*, int)> showHelp;
};

// How the last calibration request ended.
enum class CalibrationState { none, pending, good, failed };

// Labels of the calibration error.
QString errorStatisticName(int32_t controllerVersion);

// Longest probe length accepted by Enter Length, inches.
inline constexpr double kMaxProbeLength = 40.0;

class ProbeFrontEnd : public QObject, public ProbeReplies {
  Q_OBJECT

 public:
  // library may be null (no module).
  ProbeFrontEnd(ProbeContext context, ProbeLibraryLink* library, QObject* parent = nullptr);
  ~ProbeFrontEnd() override;

  // Settings > Probes: the library's loop when its module is there, else the
  // Probes dialog. Refused while a preparation or a loop runs.
  void openProbes(QWidget* mainWindow);
  bool busy() const { return preparing_ || looping_; }
  void setLibrary(ProbeLibraryLink* library) { library_ = library; }

  // The Probes dialog while it is open.
  ProbesDialog* probesDialog() const { return dialog_; }
  void setProbesDialog(ProbesDialog* dialog) { dialog_ = dialog; }

  // Runs a procedure with owner; result 1 when the finishing command was sent.
  int runCalibration(QWidget* owner, ProcedureKind kind);
  CalibrationState calibrationState() const { return calibration_; }

  // The probe library loop on the UI thread; returns 1 or 2.
  int runLibraryLoop(QWidget* mainWindow);
  // A method of the loop: 1 when the calibration succeeded and the record
  // holds its values.
  int libraryMethod(QWidget* mainWindow, ProcedureKind kind, ProbeLibraryRecord& record);

  // The wait-for-probe dialog: 1 when `done` said so before the time-out, 2 on
  // the time-out, on Cancel, or when `done` reports failure. done() is asked
  // from a UI-thread timer: nullopt while waiting, true or false once known.
  int waitForProbe(QWidget* owner, const QString& title, const QString& text, int timeoutMs,
                   bool cancelEnabled, std::function<std::optional<bool>()> done);

  // ProbeReplies.
  std::optional<std::string> libraryProbeName() override;
  void probeReplyArrived() override;

  // The floating-sphere module's name (empty: none). Stem Mounted and the
  // "Non KelmArm Sphere" method are offered while it loads with every entry.
  void setSphereModuleName(const QString& name) { sphereModuleName_ = name; }
  const QString& sphereModuleName() const { return sphereModuleName_; }
  bool sphereLibraryAvailable() const;
  // The probe library's reply event, when the library made one.
  platform::ManualResetEvent* replyEvent() { return library_ ? library_->replyEvent() : nullptr; }

  // The block calibration module's name (empty: none), for the "Block"
  // method; the method is offered while the module can be loaded.
  void setBlockModuleName(const QString& name) { blockModuleName_ = name; }
  bool blockLibraryAvailable() const;
  int blockMethod(QWidget* mainWindow, ProbeLibraryRecord& record);

  const ProbeContext& context() const { return context_; }
  // The kept tip of the calibrations that clear one (for the program's life,
  // so a write still owed outlives the calibration that owes it).
  TipGuard& tipGuard() { return tipGuard_; }
  void showHelp(QWidget* owner, int topic);

 signals:
  void busyChanged();

 private:
  ProcedureHost procedureHost();
  // Takes a tip's set or query reply into the tip table.
  ReplyHandler tipReplyHandler();
  bool sendCalibration(QWidget* owner, ProcedureKind kind);
  int onCalibrationReply(CompletedRequest& reply);
  void startPreparation(QWidget* mainWindow);
  void prepare(int32_t version, int auxSwitch);
  void sendSwitchChanges(const ProbeLibraryRecord& record, const ProbeLibraryRecord& before);
  void sendStatus(QObject* owner);
  void joinPreparation();

  ProbeContext context_;
  ProbeLibraryLink* library_;
  TipGuard tipGuard_;
  QPointer<ProbesDialog> dialog_;
  CalibrationState calibration_ = CalibrationState::none;
  std::optional<double> sphereDiameterOverride_;  // inches, while a library method runs
  QString sphereModuleName_ = QStringLiteral("FloatingSphere");
  QString blockModuleName_ = QStringLiteral("BlockCalibration");

  bool looping_ = false;
  std::atomic<bool> preparing_{false};
  std::atomic<bool> stopping_{false};
  std::thread preparation_;
  QPointer<QWidget> loopOwner_;
  bool ownerGiven_ = false;
  // The preparation's own waits, so a tip reply never ends the period wait.
  platform::ManualResetEvent statusSeen_;
  platform::ManualResetEvent periodSeen_;
};

}  // namespace probes
