/*
 * Holds the logic of a guided job without any widgets. front() captures a pending point; back()
 * confirms it into the hit list or, with nothing pending, counts towards moving on. Progress lives
 * in state_, the texts and enable flags to show live in view_, and the limits of the kind in use
 * are written into the caller's setup. start() must come first; after that each action returns a
 * status that tells the caller to go on or to end. Linked setups are followed by replacing setup_
 * while the hit list carries on.
 */
#include "digitize/digitize_run.h"

#include <algorithm>

#include "link/position_sample.h"
#include "resources/string_table.h"

namespace {

QString programText(int id) {
  const QString loaded = res::loadText(id);
  return loaded.isNull() ? QString() : loaded;
}

QString coordinate(const char* format, float value) {
  return QString::asprintf(format, static_cast<double>(value));
}

}  // namespace

DigitizeRun::DigitizeRun(DigitizeSetup& setup, HitList& hits, std::function<void()> beep)
    : setup_(&setup), hits_(hits), beep_(std::move(beep)) {}

int DigitizeRun::kindOfStep(int step) const {
  // The kind in use is held in currentKind, which can differ from the step's table entry. A step
  // beyond the table counts as kind 0.
  if (step == state_.currentStep) return setup_->currentKind;
  if (step < 0 || step >= DigitizeSetup::kKindCount) return 0;
  return setup_->stepKind[static_cast<std::size_t>(step)];
}

bool DigitizeRun::kindExists(int kind) const {
  return kind >= 0 && kind < DigitizeSetup::kKindCount &&
         !setup_->kindLabel[static_cast<std::size_t>(kind)].empty();
}

int DigitizeRun::nextLabelledKind(int kind) const {
  // Counted modulo the kind table; a table without any label has no next kind
  // (the search stops after one turn).
  for (int n = 1; n <= DigitizeSetup::kKindCount; ++n) {
    // The second modulo keeps a negative kind in range: with a table of 4, kind -3 and n = 1 give
    // -2, then 2. The last turn tries the kind itself, so a lone labelled kind follows itself.
    const int candidate = ((kind + n) % DigitizeSetup::kKindCount + DigitizeSetup::kKindCount) %
                          DigitizeSetup::kKindCount;
    if (kindExists(candidate)) return candidate;
  }
  return -1;
}

uint32_t DigitizeRun::allStepsMask() const {
  // One bit per step: 3 steps give binary 111. The step count must stay below 32 for the shift to
  // be defined.
  return (1u << setup_->stepCount) - 1u;
}

// Offset 0 is the overview and step n has its instruction at n + 1, so with textId 500 step 2
// reads text 503.
QString DigitizeRun::stepText(int offset) const {
  if (text) {
    const QString loaded = text(setup_->textId + offset);
    return loaded.isNull() ? QString() : loaded;
  }
  return programText(setup_->textId + offset);
}

// Copies the kind's limits, text and picture into the setup's current fields, which the other
// methods read. A kind out of range becomes 0.
void DigitizeRun::loadKind(int kind) {
  if (kind < 0 || kind >= DigitizeSetup::kKindCount) kind = 0;
  const auto k = static_cast<std::size_t>(kind);
  setup_->currentKind = kind;
  setup_->maxHits = setup_->kindMaxHits[k];
  setup_->minHits = setup_->kindMinHits[k];
  setup_->textId = setup_->kindTextId[k];
  setup_->pictureId = setup_->kindPictureId[k];
  view_.modeText = QString::fromLatin1(setup_->kindLabel[k].c_str());
  touchPicture();
}

void DigitizeRun::clearPending() {
  state_.pending = false;
  state_.backCount = 0;
  view_.capturedX.clear();
  view_.capturedY.clear();
  view_.capturedZ.clear();
}

void DigitizeRun::initialise(bool keepProgress) {
  const DigitizeSetup& s = *setup_;
  view_.caption = QString::fromLatin1(s.title.c_str());
  view_.overview = stepText(0);
  view_.instruction = stepText(state_.currentStep + 1);
  view_.buttonHint = programText(res::text::firstPointHint);
  view_.hitCount = QStringLiteral("0");
  view_.okText =
      s.okText.empty() ? programText(res::text::solve) : QString::fromLatin1(s.okText.c_str());
  view_.deleteEnabled = false;
  if (keepProgress) {
    // A kind change on the current step leaves the done steps, and so OK and
    // the stepping buttons, as they were.
  } else {
    view_.okEnabled = false;
    view_.forwardEnabled = s.allowStepping;
    view_.backEnabled = false;
  }
  if (s.perStepKinds) {
    view_.modeEnabled = nextLabelledKind(s.currentKind) >= 0;
    view_.modeText = kindExists(s.currentKind)
                         ? QString::fromLatin1(s.kindLabel[std::size_t(s.currentKind)].c_str())
                         : QString();
  }
  // nextKind() gets here only when the step has no hits, so a change of kind loses no count.
  state_.hitCount = 0;
  clearPending();
  touchPicture();
}

void DigitizeRun::showStep(bool withOverview) {
  if (withOverview) view_.overview = stepText(0);
  view_.instruction = stepText(state_.currentStep + 1);
  view_.buttonHint = programText(res::text::firstPointHint);
}

void DigitizeRun::enterStep(int step) {
  const DigitizeSetup& s = *setup_;
  // A hit taken on the step being left must not be confirmed into this one.
  clearPending();
  state_.currentStep = step;
  // The count is taken from the list, so a step entered again shows the hits it already has.
  state_.hitCount = countHitsOfStep(hits_, static_cast<uint32_t>(step));
  view_.hitCount = QString::asprintf("%d", state_.hitCount);
  // Has to come before the texts and the kind button below, which depend on the textId and
  // currentKind it loads.
  if (s.perStepKinds) loadKind(s.stepKind[static_cast<std::size_t>(step)]);
  if (state_.hitCount > 0) {
    // A step with hits keeps its kind; back() and nextKind() hold to the same rule.
    view_.modeEnabled = false;
    view_.deleteEnabled = s.allowDelete;
  } else {
    view_.deleteEnabled = false;
    if (s.perStepKinds) view_.modeEnabled = nextLabelledKind(s.currentKind) >= 0;
  }
  showStep(s.perStepKinds);
  view_.forwardEnabled = step < s.stepCount - 1;
  view_.backEnabled = step > 0;
  touchPicture();
}

// A target outside the steps changes nothing and returns false. The beep sounds only on leaving a
// step that has hits.
bool DigitizeRun::moveStep(int delta, bool withBeep) {
  const int target = state_.currentStep + delta;
  if (target < 0 || target >= setup_->stepCount) return false;
  if (withBeep && state_.hitCount > 0 && beep_) beep_();
  enterStep(target);
  // From now on back() wraps from the last step to the first instead of finishing there. The walk
  // to a start step above 0 clears this flag too.
  state_.freshRun = false;
  return true;
}

DigitizeRun::Status DigitizeRun::finish() {
  // Steps can be visited in any order, so the hits are put in step order only at the end.
  sortHitList(hits_);
  return Status::Finished;
}

DigitizeRun::Status DigitizeRun::start() {
  const DigitizeSetup& s = *setup_;
  // Checked before anything is shown: walking forward to a start step that
  // does not exist would never arrive.
  if (s.stepCount < 1 || s.stepCount > DigitizeSetup::kMaxSteps || s.startStep < 0 ||
      s.startStep >= s.stepCount)
    return Status::Cancelled;
  state_ = DigitizeState{};
  initialise(false);
  while (state_.currentStep < s.startStep)
    if (!moveStep(+1, false)) break;
  // A job starting at step 0 has not been through enterStep(), so the limits of its kind are
  // copied here. The text and picture stay as the caller set them.
  if (s.perStepKinds && kindExists(s.currentKind) && state_.currentStep == 0) {
    const auto k = static_cast<std::size_t>(s.currentKind);
    setup_->maxHits = s.kindMaxHits[k];
    setup_->minHits = s.kindMinHits[k];
  }
  return Status::Running;
}

// A second press before confirmation replaces the captured point; nothing reaches the hit list
// until back(). It also cancels a half-finished pair of BACK presses.
DigitizeRun::Status DigitizeRun::front(const PositionSample& sample) {
  state_.pending = true;
  state_.pendingSample = sample.pose();
  // Ten places with sign and zero padding: 12.5 becomes "X:+0012.5000".
  view_.capturedX = coordinate("X:%+010.4f", sample.x);
  view_.capturedY = coordinate("Y:%+010.4f", sample.y);
  view_.capturedZ = coordinate("Z:%+010.4f", sample.z);
  view_.buttonHint = programText(res::text::confirmHint);
  state_.backCount = 0;
  return Status::Running;
}

DigitizeRun::Status DigitizeRun::back() {
  const DigitizeSetup& s = *setup_;
  const uint32_t stepBit = 1u << state_.currentStep;
  if (state_.pending) {
    state_.pending = false;
    ++state_.hitCount;
    view_.hitCount = QString::asprintf("%d", state_.hitCount);
    view_.buttonHint = programText(res::text::nextPointHint);
    // A step without a minimum is done with its first hit.
    if (state_.hitCount == std::max(s.minHits, 1)) {
      // With minHits 3 the bit is set by the third hit; deletePoint() clears it when the count
      // falls below that again.
      state_.doneMask |= stepBit;
      touchPicture();
    }
    if (state_.hitCount == 1) {
      view_.modeEnabled = false;
      if (s.allowDelete) view_.deleteEnabled = true;
    }
    view_.capturedX.clear();
    view_.capturedY.clear();
    view_.capturedZ.clear();
    if (appendHitFn(hits_, state_.pendingSample, static_cast<uint32_t>(state_.currentStep)) ==
        nullptr)
      return Status::MemoryError;
    // A job of one step is ready at its minimum. One with more steps needs the bits of all steps,
    // unless finishAnyTime lets this step suffice.
    if (state_.hitCount >= s.minHits) {
      if (s.stepCount == 1) {
        state_.ready = true;
        view_.okEnabled = true;
      } else if ((state_.doneMask & allStepsMask()) == allStepsMask() || s.finishAnyTime) {
        state_.ready = true;
        view_.okEnabled = true;
      }
    }
    if (state_.hitCount >= s.minHits) touchPicture();
  } else {
    ++state_.backCount;
  }

  // A maxHits of 0 means no limit. Since this is also tested without a pending point, a single
  // BACK press on a full step entered again moves on.
  const bool atMaximum = s.maxHits > 0 && state_.hitCount >= s.maxHits;
  if (((state_.backCount == 2 && state_.hitCount > 0) || atMaximum) &&
      state_.hitCount >= s.minHits) {
    if (beep_) beep_();
    // A linked setup goes before finishing or stepping. followChain() returns a value on all its
    // paths, so the result can be dereferenced.
    if (s.nextSetup != nullptr && state_.ready) return *followChain(+1);
    if (s.perStepKinds && (state_.doneMask & allStepsMask()) == allStepsMask()) return finish();
    int next = state_.currentStep + 1;
    // With 3 steps, leaving step 2 gives 3, which wraps to 0 after a manual move and otherwise
    // ends the job below.
    if (!state_.freshRun && next >= s.stepCount) next = 0;
    // A fresh run ends once it has walked past its last step.
    if (next >= s.stepCount) return finish();
    enterStep(next);
    return Status::Running;
  }
  // Two BACK presses on a step without hits end a job that may finish at any time.
  if (s.finishAnyTime && state_.backCount == 2 && state_.hitCount == 0) {
    if (beep_) beep_();
    return finish();
  }
  // A pair that led nowhere, such as with 2 hits of a minimum of 3, must not count towards the
  // next one.
  if (state_.backCount >= 2) state_.backCount = 0;
  return Status::Running;
}

// Removes the latest confirmed hit of the current step; a point captured but not yet confirmed
// stays pending.
DigitizeRun::Status DigitizeRun::deletePoint() {
  const DigitizeSetup& s = *setup_;
  if (state_.hitCount <= 0) return Status::Running;
  --state_.hitCount;
  view_.hitCount = QString::asprintf("%d", state_.hitCount);
  if (state_.hitCount == 0) {
    view_.deleteEnabled = false;
    if (s.perStepKinds && kindExists(s.currentKind)) view_.modeEnabled = true;
  }
  deleteLastHitOfStep(hits_, static_cast<uint32_t>(state_.currentStep));
  // The same threshold as in back(): with minHits 2, going from three hits to two keeps the step
  // done, going from two to one does not.
  if (state_.hitCount < std::max(s.minHits, 1)) {
    state_.doneMask &= ~(1u << state_.currentStep);
    // With finishAnyTime, OK stays available while some step is still done.
    if (!s.finishAnyTime || state_.doneMask == 0) view_.okEnabled = false;
    state_.ready = false;
    touchPicture();
  }
  return Status::Running;
}

// Moves to the neighbouring setup, or finishes when there is none or it has no per-step kinds. The
// hits collected so far stay in the list.
std::optional<DigitizeRun::Status> DigitizeRun::followChain(int delta) {
  DigitizeSetup* next = delta > 0 ? setup_->nextSetup : setup_->prevSetup;
  if (next == nullptr || !next->perStepKinds) return finish();
  setup_ = next;
  // Saved first, because resetting the state would lose the counter.
  const int block = state_.blockCounter + delta;
  state_ = DigitizeState{};
  state_.blockCounter = block;
  // The block counter picks the new setup's kind from its step kinds.
  const int kindIndex = std::clamp(block, 0, DigitizeSetup::kKindCount - 1);
  const int kind = next->stepKind[static_cast<std::size_t>(kindIndex)];
  initialise(false);
  // initialise() took its texts from the setup's previous textId, so overview and instruction are
  // read again once the kind is loaded.
  loadKind(kind);
  view_.instruction = stepText(1);
  view_.overview = stepText(0);
  return Status::Running;
}

DigitizeRun::Status DigitizeRun::stepForward() {
  if (setup_->nextSetup != nullptr && state_.ready) return *followChain(+1);
  // At the last step this does nothing, and the job simply goes on.
  moveStep(+1, true);
  return Status::Running;
}

DigitizeRun::Status DigitizeRun::stepBack() {
  if (setup_->prevSetup != nullptr && state_.ready) return *followChain(-1);
  moveStep(-1, true);
  return Status::Running;
}

DigitizeRun::Status DigitizeRun::goToStep(int step) {
  if (step < 0 || step >= setup_->stepCount) return Status::Running;
  while (state_.currentStep != step) {
    const DigitizeSetup* before = setup_;
    const int from = state_.currentStep;
    const Status status = step > from ? stepForward() : stepBack();
    if (status != Status::Running) return status;
    // Stops when a linked setup took over, since the step number belonged to the old one, and when
    // no move happened, since the loop would not end.
    if (setup_ != before || state_.currentStep == from) break;
  }
  return Status::Running;
}

DigitizeRun::Status DigitizeRun::nextKind() {
  if (!setup_->perStepKinds || state_.hitCount > 0) return Status::Running;
  const int kind = nextLabelledKind(setup_->currentKind);
  if (kind < 0) return Status::Running;
  loadKind(kind);
  // Stored per step, so enterStep() loads the chosen kind again on a later visit.
  setup_->stepKind[static_cast<std::size_t>(state_.currentStep)] = kind;
  initialise(true);
  return Status::Running;
}

DigitizeRun::Status DigitizeRun::iconRightClick(int step) {
  if (!setup_->perStepKinds || step < 0 || step >= setup_->stepCount) return Status::Running;
  // The current step's kind is already loaded into the setup, so it needs the full change. For
  // another step the table entry is enough, as its limits are loaded on entering it.
  if (step == state_.currentStep) return nextKind();
  if (countHitsOfStep(hits_, static_cast<uint32_t>(step)) > 0) return Status::Running;
  const auto k = static_cast<std::size_t>(step);
  const int kind = nextLabelledKind(setup_->stepKind[k]);
  if (kind < 0) return Status::Running;
  setup_->stepKind[k] = kind;
  touchPicture();
  return Status::Running;
}

// Does not test progress itself; the caller is expected to offer OK only while the view has it
// enabled.
DigitizeRun::Status DigitizeRun::ok() {
  return finish();
}
