// Digitize Setup (template LockedPlane_Box): the locked-plane family and
// range, the stream resolution, the single-point capture display, automatic
// saving, the buffer font size and the capture beep. The dialog edits a
// working copy of the settings; OK hands it to applySettings. The range begin
// and the user plane can be taken from the arm through the guided digitize
// dialog.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "config/dialogs/apply_settings.h"
#include "config/settings_working_copy.h"

struct ButtonTargetRegistry;

namespace Ui {
class LockedPlane_Box;
}

namespace capture {

namespace digitize_setup {
constexpr int kXy = 1100, kXz = 1101, kYz = 1102, kUser = 1103, kDefineUser = 1104, kStart = 1105,
              kIncrement = 1106, kPlanes = 1107, kDigitizeStart = 1108, kStream = 1109,
              kCaptureXyz = 1110, kCaptureAbc = 1111, kCaptureIjk = 1112, kCaptureFollow = 1113,
              kAutoSave = 1114, kFontSize = 1115, kBeep = 1116, kOk = 1, kCancel = 2, kHelp = 9;
// Help topic of the dialog and of its guided runs.
constexpr int kHelpTopic = 1025;
}  // namespace digitize_setup

struct DigitizeSetupHost {
  // The registry the guided runs join as button target; without one the two
  // digitize buttons stay greyed.
  ButtonTargetRegistry* buttons = nullptr;
  // Opens the manual at a topic; without it Help stays greyed.
  std::function<void(QWidget* owner, int topic)> showHelp;
};

class DigitizeSetupDialog : public QDialog {
  Q_OBJECT
 public:
  DigitizeSetupDialog(QWidget* owner, config::SettingsApplyContext& context,
                      DigitizeSetupHost host);
  ~DigitizeSetupDialog() override;

  const SettingsRecord& workingCopy() const { return working_.copy(); }

  // The shared record changed (a status reply): the copy takes the
  // controller-reported fields; after a unit change its lengths are converted
  // with the shared ones and shown again.
  void refreshFromShared();

  // The two guided runs.
  void digitizeStart();
  void defineUserPlane();

 private:
  void showControls();
  void showLengths();
  void enableCaptureChecks();
  void onOk();

  std::unique_ptr<Ui::LockedPlane_Box> ui_;
  config::SettingsApplyContext& context_;
  DigitizeSetupHost host_;
  config::SettingsWorkingCopy working_;
};

// Runs the dialog; 1 for OK (the settings were applied), 2 for Cancel.
int runDigitizeSetup(QWidget* owner, config::SettingsApplyContext& context, DigitizeSetupHost host);

// The dialog open now, for the status replies that refresh it; null when none is.
DigitizeSetupDialog* openDigitizeSetup();

}  // namespace capture
