// General Configuration (template GENERALSETBOX): units, the controller's
// switches, the auxiliary switch with its de-bounce period, the option port,
// the button beep frequencies and the controller's volume. The dialog edits a
// working copy; OK hands it to applySettings, Cancel discards it. The volume
// buttons act at once.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "config/dialogs/apply_settings.h"
#include "config/settings_working_copy.h"
#include "link/arm_link.h"

namespace Ui {
class GENERALSETBOX;
}

namespace config {

// Control numbers of the template.
namespace general_settings {
constexpr int kInches = 1004, kMillimetres = 1005, kControllerBeeps = 1018, kEndStopWarning = 1019,
              kAuxActive = 1020, kOptionsPort = 1021, kFrontFrequency = 1024, kBackFrequency = 1025,
              kVolumeMax = 1032, kVolumeMin = 1033, kVolumeDown = 1034, kVolumeUp = 1104,
              kDebouncePeriod = 1342, kOk = 1, kCancel = 2, kHelp = 9;
}

// The registry value of the de-bounce period, milliseconds.
inline constexpr const char* kDebouncePeriodValue = "De-bounce Period";

class GeneralSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // Opening: on line the status and (controller 4.60 or later) the de-bounce
  // period are asked for; the controls show the copy.
  GeneralSettingsDialog(QWidget* owner, SettingsApplyContext& context);
  ~GeneralSettingsDialog() override;

  const SettingsRecord& workingCopy() const { return working_.copy(); }

  // The shared record changed (a status or period reply): the copy takes the
  // controller-reported fields and the controls show the copy again.
  void refreshFromShared();
  // A period reply for this dialog: the field shows the period, "active" the flag.
  void showPeriod(int32_t auxSwitch, int32_t periodMs);

 private:
  void showControls();
  void enableControls();
  void fillDebounceField();
  void sendVolume(const CommandSpec& volume);
  void onOk();

  std::unique_ptr<Ui::GENERALSETBOX> ui_;
  SettingsApplyContext& context_;
  SettingsWorkingCopy working_;
  bool debounceFilled_ = false;
  // The period the field last showed by the program's hand (registry value at
  // opening, 0 when missing, or a period reply); OK sends a period only when
  // the operator's entry differs from it.
  int32_t debounceShown_ = 0;
};

// Runs the dialog; 1 for OK (the settings were applied), 2 for Cancel.
int runGeneralSettings(QWidget* owner, SettingsApplyContext& context);

// The period reply ("_L%d PERIOD" and "_L%d PERIOD %ld"): "%d %d %ld". With all
// three numbers the period goes to the registry and the shared record, the
// auxiliary switch flag to the shared record, and both to the owning dialog
// when there is one. Returns 0.
int onPeriodReply(CompletedRequest& reply, SettingsRecord& settings);
ReplyHandler periodReplyHandler(SettingsRecord& settings);

}  // namespace config
