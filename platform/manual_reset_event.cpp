#include "platform/manual_reset_event.h"

namespace platform {

// The waiters are woken while the lock is held: a waiter that sees the event
// set may destroy it at once (a calculation thread's last act is to set its
// done event), so nothing of the event may be touched after the unlock.
void ManualResetEvent::set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

void ManualResetEvent::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::isSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool ManualResetEvent::wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return set_; });
}

}  // namespace platform
