// A floating-sphere module whose calculation does not stop when asked: it
// works on for a while, then sets done. For the test that a link never frees
// a module under a running calculation.
#include <chrono>
#include <thread>

#include "calib/floating_sphere_api.h"

// C linkage keeps the names unmangled so that they can be looked up in the loaded module, and
// default visibility exports them even in a build that hides symbols.
#define STUBBORN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Destroying a std::thread that is still joinable ends the program, so the destructor waits for
// it.
struct Worker {
  std::thread thread;
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
};

Worker& worker() {
  static Worker w;
  return w;
}

}  // namespace

// Starts the delayed thread and returns 1 at once. The first event parameter has no name and is
// never read, so setting it cannot shorten the wait.
STUBBORN_EXPORT int32_t KelmFloatingSphereCalibrate(void*, const KelmCalibrationEvent*,
                                                    const KelmCalibrationEvent* done, const double*,
                                                    int32_t, const KelmCalibrationBlock*,
                                                    const KelmCalibrationBlock*) {
  // Copied, because the thread uses the record about three seconds after this call has returned,
  // when the caller's pointer may no longer be valid.
  const KelmCalibrationEvent record = *done;
  // Assigning to a joinable thread would end the program. A second call therefore blocks until the
  // first run has set done.
  if (worker().thread.joinable()) worker().thread.join();
  worker().thread = std::thread([record] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    record.set(record.context);
  });
  return 1;
}

// The remaining exports only complete the interface: results are a fixed -1, and the value getters
// leave the caller's buffer untouched.
STUBBORN_EXPORT double KelmSphereCalibrate(const double*, int32_t, const KelmCalibrationBlock*,
                                           const KelmCalibrationBlock*) {
  return -1;
}
STUBBORN_EXPORT void KelmGetCurrentProbeValues(double*) {}
STUBBORN_EXPORT void KelmGetCurrentSphereValues(double*) {}
STUBBORN_EXPORT double KelmGetCurrentProbe2Sigma() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentSphere2Sigma() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentProbeMaxError() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentSphereMaxError() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentProbeMinError() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentSphereMinError() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentProbeMaxAdjust() {
  return -1;
}
STUBBORN_EXPORT double KelmGetCurrentSphereMaxAdjust() {
  return -1;
}
STUBBORN_EXPORT void KelmSetProbeLogFileName(const char*) {}
STUBBORN_EXPORT void KelmSetSphereLogFileName(const char*) {}
STUBBORN_EXPORT void KelmSetTargetAccuracy(double) {}
STUBBORN_EXPORT int32_t KelmGetVersionDLL() {
  return 1;
}
