// The guided digitize job as it runs: which step is current, the hit waiting
// for confirmation, the hits counted towards the step's minimum, and what the
// dialog shows (texts and which controls are enabled). Widget-free: the dialog
// feeds it FRONT/BACK events and button commands and draws the view it keeps.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "digitize/digitize_setup.h"
#include "digitize/hit_list.h"

struct PositionSample;

// The run state, made when the dialog initialises and freed when it closes.
struct DigitizeState {
  // Confirmed hits of the current step.
  int hitCount = 0;
  int currentStep = 0;
  // Position in a chain of setups.
  int blockCounter = 0;
  // A FRONT press has taken pendingSample and waits for BACK.
  bool pending = false;
  HitSample pendingSample{};
  // Set until the operator moves between steps: a fresh run walks the steps
  // once and ends after the last, a navigated one wraps around.
  bool freshRun = true;
  // BACK presses without a pending hit since the last FRONT or confirmation.
  int backCount = 0;
  // One bit per step that has reached its minimum.
  uint32_t doneMask = 0;
  // OK is available through the done steps (or finish-any-time).
  bool ready = false;
};

// What the dialog shows, kept in step with the state.
struct DigitizeView {
  QString caption;  // empty: the template's own caption stays
  QString overview;
  QString instruction;
  QString buttonHint;
  QString capturedX, capturedY, capturedZ;
  QString hitCount = QStringLiteral("0");
  QString okText;
  QString modeText;
  bool okEnabled = false;
  bool deleteEnabled = false;
  bool modeEnabled = false;
  bool forwardEnabled = false;
  bool backEnabled = false;
};

class DigitizeRun {
 public:
  // How a call left the run: still going, or ended with the dialog's result
  // (1 finished, 0 cancelled), or out of memory for a hit (ends with 0 after
  // the "Memory Error" box).
  enum class Status { Running, Finished, Cancelled, MemoryError };

  // The run works on setup (Mode stores the kinds chosen back into it, and a
  // chain moves it along) and appends to hits. beep is the default message
  // beep; appendHit is the list's own unless a test replaces it.
  DigitizeRun(DigitizeSetup& setup, HitList& hits, std::function<void()> beep = {});

  // The start: texts and buttons, then forward to startStep. A job that cannot
  // run (no steps, more than eight, a start step beyond the last) is Cancelled.
  Status start();

  Status front(const PositionSample& sample);
  Status back();
  Status deletePoint();
  Status stepForward();
  Status stepBack();
  // Left click on the icon of step: one step at a time until it is current.
  Status goToStep(int step);
  // The Mode button, or a right click on the current step's icon.
  Status nextKind();
  // A right click on the icon of step.
  Status iconRightClick(int step);
  // OK: the hits sorted by step, result 1.
  Status ok();

  const DigitizeSetup& setup() const { return *setup_; }
  const DigitizeState& state() const { return state_; }
  const DigitizeView& view() const { return view_; }
  // Incremented whenever the picture (icons, their frame, the bitmap) changes.
  int pictureRevision() const { return pictureRevision_; }
  // The current step's icon is framed red: it has its minimum.
  bool currentStepHasMinimum() const { return state_.hitCount >= setup_->minHits; }
  // The kind a step's icon shows.
  int kindOfStep(int step) const;

  // The overview and step texts by number; empty: the program's table. The
  // button hints and the default OK caption always come from the program.
  std::function<QString(int id)> text;

  // Replaces the list's append (tests of the out-of-memory path).
  std::function<HitRecord*(HitList&, const HitSample&, uint32_t)> appendHitFn = appendHit;

 private:
  void initialise(bool keepProgress);
  void loadKind(int kind);
  void showStep(bool withOverview);
  void enterStep(int step);
  void clearPending();
  bool moveStep(int delta, bool withBeep);
  std::optional<Status> followChain(int delta);
  bool kindExists(int kind) const;
  int nextLabelledKind(int kind) const;
  uint32_t allStepsMask() const;
  Status finish();
  QString stepText(int offset) const;
  void touchPicture() { ++pictureRevision_; }

  DigitizeSetup* setup_;
  HitList& hits_;
  std::function<void()> beep_;
  DigitizeState state_;
  DigitizeView view_;
  int pictureRevision_ = 0;
};
