// The two tip calibrations the controller computes: Single Hole (20 points
// with the tip seated in a hole, finished by _W) and the one-inch sphere (27
// points on the sphere at the arm's base, finished by _B). The program only
// guides the point taking and counts the confirmed points.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "capture/button_targets.h"
#include "link/position_tasks.h"

class QLabel;

namespace Ui {
class Digitize_Box;
}

namespace probes {

// The calibrations the Probes dialog and the probe library start; the last
// two are the floating sphere and the block (links of their own, not
// procedures of this dialog).
enum class ProcedureKind { singleHole, sphere, floatingSphere, block };

// The point counting of one run: FRONT takes a point, BACK confirms it.
class ProcedureRun {
 public:
  explicit ProcedureRun(ProcedureKind kind) : kind_(kind) {}

  ProcedureKind kind() const { return kind_; }
  int pointsWanted() const { return kind_ == ProcedureKind::singleHole ? 20 : 27; }
  int confirmed() const { return confirmed_; }
  bool pending() const { return pending_; }
  // String-table entries of the texts and the picture shown now.
  int instructionText() const { return instruction_; }
  int hintText() const { return hint_; }
  int picture() const;

  // FRONT: a point is taken (a second FRONT replaces it).
  void front() {
    pending_ = true;
    hint_ = 47;
  }
  enum class Back { counted, nothing, swivel, finished };
  // BACK: the taken point is confirmed; says what the dialog does next.
  Back back();

 private:
  ProcedureKind kind_;
  int confirmed_ = 0;
  bool pending_ = false;
  int instruction_ = kind_ == ProcedureKind::singleHole ? 4 : 2;
  int hint_ = 45;
};

// The polling while a procedure collects points: the trigger mode's request,
// read with the angles taken whatever Lock Angles says, so the controller's
// point set and the shown point have the tilts the calibration solves from.
class CalibrationPolling : public PositionTask {
 public:
  explicit CalibrationPolling(PositionReaders& readers) : readers_(readers) {}
  PositionRequest positionRequest(TriggerMode trigger) override {
    return {&positionCommandFor(trigger), readers_.anglesTakenReader(positionKindFor(trigger)),
            nullptr};
  }

 private:
  PositionReaders& readers_;
};

struct ProcedureHost {
  ButtonTargetRegistry* buttons = nullptr;
  // Where the procedure's polling registers while the dialog is open (both
  // or neither).
  PositionTasks* tasks = nullptr;
  PositionReaders* readers = nullptr;
  // Sends the finishing command with the owner as the request's window;
  // false when it could not be sent (the run then ends with 0).
  std::function<bool(QWidget* owner, ProcedureKind kind)> finish;
  // Abandoned with OK or Cancel (a waiter must not stay blocked).
  std::function<void()> abandoned;
  std::function<void(QWidget* owner, ProcedureKind kind)> help;
  std::function<void()> beep;
};

// The procedure on the guided digitize template. Result 1: the finishing
// command was sent; 0: abandoned, nothing sent.
class ProcedureDialog : public QDialog, public ButtonTarget {
  Q_OBJECT

 public:
  ProcedureDialog(QWidget* owner, ProcedureHost host, ProcedureKind kind);
  ~ProcedureDialog() override;

  void onArmButtons(PositionSample& sample) override;
  const ProcedureRun& run() const { return run_; }

 protected:
  // Escape and the close box abandon the run as Cancel does.
  void reject() override { abandon(); }

 private:
  void showRun();
  void leaveArm();
  void abandon();

  std::unique_ptr<Ui::Digitize_Box> ui_;
  QLabel* picture_ = nullptr;
  ProcedureHost host_;
  ProcedureRun run_;
  std::optional<CalibrationPolling> polling_;
  QWidget* owner_;
  bool registered_ = false;
  bool ended_ = false;
};

// Runs the procedure modally.
int runProcedure(QWidget* owner, const ProcedureHost& host, ProcedureKind kind);

}  // namespace probes
