/*
 * Feeds the build session from a repeating timer and from arm button presses. Both paths build
 * their input afresh from the settings and link state, so changed tolerances count from the next
 * refresh. Only the button path passes on presses.
 */
#include "build/build_mode_task.h"

#include "config/settings_record.h"
#include "link/link_state.h"
#include "link/position_sample.h"

namespace build {

BuildModeTask::BuildModeTask(SettingsRecord& settings, const PositionSample& sample,
                             const LinkState& link, PositionReaders& readers, BuildDisplay& display)
    : settings_(settings), sample_(sample), link_(link), readers_(readers), display_(display) {
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &BuildModeTask::refresh);
}

bool BuildModeTask::start() {
  timer_.start();
  return timer_.isActive();
}

void BuildModeTask::stop() {
  timer_.stop();
}

RefreshInput BuildModeTask::input() const {
  RefreshInput in;
  in.xyzTolerance = settings_.user.buildModeXyz;
  in.ijkTolerance = settings_.user.buildModeIjk;
  in.online = link_.online;
  return in;
}

void BuildModeTask::refresh() {
  session_.refresh(sample_, input(), display_);
}

PositionRequest BuildModeTask::positionRequest(TriggerMode trigger) {
  return triggerPositionRequest(readers_, trigger);
}

void BuildModeTask::onArmButtons(PositionSample& sample) {
  // Once stopped, a press is neither acted on nor cleared.
  if (!timer_.isActive()) return;
  RefreshInput in = input();
  in.front = sample.frontPressed;
  in.back = sample.backPressed;
  // Cleared after being copied to the input but before the refresh, so a nested call cannot step
  // twice.
  sample.frontPressed = false;
  sample.backPressed = false;
  session_.refresh(sample, in, display_);
}

}  // namespace build
