/*
 * Decides which window gets the arm buttons and turns button levels into press events for it.
 * Pushing saves the current window, popping brings the last saved one back, and removing copes
 * with windows that leave out of order. Dispatch compares the button levels with the previous ones
 * kept in the same sample record and calls the window only on a press.
 */
#include "capture/button_targets.h"

#include <iterator>

#include "link/position_sample.h"
#include "config/settings_record.h"
#include "platform/sound.h"

void pushButtonTarget(ButtonTargetRegistry& registry, QObject* window) {
  if (registry.isCurrent(window)) return;
  if (registry.currentButtonTarget) {
    if (registry.buttonTargetStack.size() >= ButtonTargetRegistry::kMaxSaved)
      registry.buttonTargetStack.back() = registry.currentButtonTarget;
    else
      registry.buttonTargetStack.push_back(registry.currentButtonTarget);
  }
  registry.captureSuspended = true;
  registry.currentButtonTarget = window;
}

void popButtonTarget(ButtonTargetRegistry& registry) {
  if (registry.buttonTargetStack.empty()) {
    registry.currentButtonTarget = nullptr;
    registry.captureSuspended = false;
    return;
  }
  // Going back to a saved window leaves captureSuspended set; only the empty-stack branch above
  // clears it.
  registry.currentButtonTarget = registry.buttonTargetStack.back();
  registry.buttonTargetStack.pop_back();
}

void removeButtonTarget(ButtonTargetRegistry& registry, QObject* window) {
  if (window == nullptr) return;
  if (registry.isCurrent(window)) {
    popButtonTarget(registry);
    return;
  }
  auto& stack = registry.buttonTargetStack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->data() == window) {
      // base() of a reverse iterator points one element past the one it names, so stepping on with
      // next gives the forward iterator of the match itself.
      stack.erase(std::next(it).base());
      return;
    }
  }
}

void dispatchButtons(ButtonTargetRegistry& registry, PositionSample& sample,
                     const SettingsRecord& settings) {
  QObject* window = registry.currentButtonTarget.data();
  if (!window) return;
  sample.backPressed = sample.back && !sample.previousBack;
  sample.frontPressed = sample.front && !sample.previousFront;
  sample.previousBack = sample.back;
  sample.previousFront = sample.front;
  if (settings.user.beepOnCapture) {
    if (sample.frontPressed) platform::playSound(QStringLiteral("POINT_SND"));
    if (sample.backPressed) platform::playSound(QStringLiteral("LONG_SND"));
  }
  if (!sample.frontPressed && !sample.backPressed) return;
  if (auto* target = dynamic_cast<ButtonTarget*>(window)) target->onArmButtons(sample);
}
