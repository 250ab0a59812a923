// The guided digitize dialog (template "Digitize_Box"): the operator works
// through the steps of a job with the arm's FRONT and BACK buttons, and every
// confirmed hit lands in the hit list tagged with its step. The dialog is the
// button target for as long as it is open.
//
// A procedure runs a job with one call and owns the hits it gets back:
//
//   DigitizeSetup setup;            // steps, texts, pictures, hit counts
//   ...
//   DigitizeOutcome run = runDigitizeJob(owner, host, setup, helpTopic);
//   if (run.result == 1 && !run.hits.empty()) useHits(run.hits);
//   // run.hits frees itself; nothing is left for the next job.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "capture/button_targets.h"
#include "digitize/digitize_run.h"

namespace Ui {
class Digitize_Box;
}

namespace digitize_box {
constexpr int kOverview = 1067, kPointCount = 1069, kDeletePoint = 1071, kMode = 1072,
              kStepBack = 1073, kStepForward = 1074, kInstruction = 1075, kCapturedX = 1076,
              kCapturedY = 1077, kCapturedZ = 1078, kButtonHint = 1082, kPicture = 1310, kOk = 1,
              kCancel = 2, kHelp = 9;
}

// What the dialog needs from the program around it.
struct DigitizeHost {
  // The registry the dialog joins as button target while it is open.
  ButtonTargetRegistry* buttons = nullptr;
  // Opens the manual at a help topic; without it the program's manual
  // (platform::showHelp) is used, and without that Help stays greyed.
  std::function<void(QWidget* owner, int topic)> showHelp;
  // Whether Help falls back to the program's manual when showHelp is empty.
  bool programHelp = true;
  // Joins (0) and leaves (1) the button targets in place of `buttons`, for a
  // dialog run on behalf of a component that reaches the program this way.
  std::function<void(QObject* window, int operation)> registerTarget;
  // The overview and step texts by number, in place of the program's table
  // (a calibration module's own texts). A null text shows nothing.
  std::function<QString(int id)> text;
  // The picture of a step, drawn in place of the program's bitmap; a null
  // pixmap leaves the frame empty.
  std::function<QPixmap(int step, QSize size)> stepPicture;
  // Step icon places that answer the mouse.
  int mouseIcons = 3;
  // Opens centred on the screen instead of over the owner.
  bool centreOnScreen = false;
};

class DigitizeDialog : public QDialog, public ButtonTarget {
  Q_OBJECT
 public:
  // Starts the job on setup (which the dialog updates with the kinds chosen)
  // and appends its hits to hits. A job that cannot run ends the dialog with 0
  // as soon as it is run.
  DigitizeDialog(QWidget* owner, const DigitizeHost& host, DigitizeSetup& setup, HitList& hits,
                 int helpContext);
  ~DigitizeDialog() override;

  void onArmButtons(PositionSample& sample) override;

  // Every way the dialog ends comes through here; it leaves the button
  // targets as they were before it opened.
  void done(int result) override;
  // Escape and the close box are Cancel: result 0.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  // The run (null when there was no memory for it).
  DigitizeRun* run() { return run_.get(); }

 private:
  void apply(DigitizeRun::Status status);
  void refresh();
  void finishWith(int result);
  void joinButtonTargets();
  void leaveButtonTargets();

  std::unique_ptr<Ui::Digitize_Box> ui_;
  DigitizeHost host_;
  int helpContext_ = 0;
  std::unique_ptr<DigitizeRun> run_;
  bool registered_ = false;
  bool ended_ = false;
  bool placed_ = false;
  int shownPictureRevision_ = -1;
};

// The result of one job: 1 finished (the hits are sorted by step), 0 cancelled
// or out of memory. The hits are the caller's whatever the result.
struct DigitizeOutcome {
  int result = 0;
  HitList hits;
};

// Runs a job modally through platform::runDialog and hands back its hits.
DigitizeOutcome runDigitizeJob(QWidget* owner, const DigitizeHost& host, DigitizeSetup& setup,
                               int helpContext);
