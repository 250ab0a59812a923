// The arm buttons go to one window at a time: the buffer window, or a dialog
// that works with the buttons for its lifetime. Windows register and leave in
// nested order; a window that has been destroyed is never called.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

struct PositionSample;
struct SettingsRecord;

// A window that takes button events. It reads frontPressed and backPressed of
// the sample and handles FRONT before BACK when both are set.
class ButtonTarget {
 public:
  virtual ~ButtonTarget() = default;
  virtual void onArmButtons(PositionSample& sample) = 0;
};

struct ButtonTargetRegistry {
  static constexpr std::size_t kMaxSaved = 5;

  // The window receiving button events; it implements ButtonTarget.
  QPointer<QObject> currentButtonTarget;
  // Saved windows, the most recent at the back.
  std::vector<QPointer<QObject>> buttonTargetStack;
  // Set whenever a window is registered, cleared when the last one leaves.
  bool captureSuspended = false;
  // The registered window is the current target.
  bool isCurrent(const QObject* window) const {
    return window && currentButtonTarget.data() == window;
  }
};

// Makes window the current target, saving the previous one (with five saved
// already, the most recently saved one is replaced). Nothing when window is
// already current.
void pushButtonTarget(ButtonTargetRegistry& registry, QObject* window);
// Drops the current target; the most recently saved window becomes current.
void popButtonTarget(ButtonTargetRegistry& registry);
// Takes window out of the registry as it closes: when it is current it is
// dropped as by popButtonTarget; when a later window sits above it, only its
// own saved place goes, so the window above keeps the buttons.
void removeButtonTarget(ButtonTargetRegistry& registry, QObject* window);

// Finds the button edges since the last dispatch, plays the capture sounds
// (Beep On Capture) and delivers an event to the current target synchronously.
void dispatchButtons(ButtonTargetRegistry& registry, PositionSample& sample,
                     const SettingsRecord& settings);
