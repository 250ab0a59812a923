// The floating-sphere module's entry points. A calculation runs on a thread
// of the module's own and works only on copies of what it was given; the
// program reads the result through the getters once `done` is set. The
// module's last act on unloading is to join that thread, so the program never
// has its code taken away under it.
#include <QSaveFile>
#include <QString>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "calib/calibration_module_api.h"
#include "calib/floating_sphere_api.h"
#include "calib/floating_sphere_solver.h"
#include "calib/module_resources.h"

#define FLOATING_SPHERE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kModuleVersion = 100;

// State shared by the entry points and the worker thread. The mutex guards the accuracy, the
// result, haveResult and the two log paths. The worker handle is not under it: the threaded entry
// touches it only after claiming `running`, and the destructor at unload.
struct Calculation {
  std::mutex mutex;
  double targetAccuracy = 0.005;
  calib::SphereSolveResult result;  // the last one; solved false: none
  bool haveResult = false;
  std::string probeLog, sphereLog;
  std::thread worker;
  // Claimed with exchange by both solving entries, so a background solve and a solve on the
  // caller's thread exclude each other.
  std::atomic<bool> running{false};
  // Set when the module unloads: a running solve ends at its next iteration.
  std::atomic<bool> unloading{false};

  ~Calculation() {
    // Must come before the join: the solve's stop callback reads this flag, and without it the
    // join would wait for the whole fit to finish.
    unloading = true;
    if (worker.joinable()) worker.join();
  }
};

Calculation& calculation() {
  // Built on first use and destroyed when the module unloads, which is what runs the join in the
  // destructor.
  static Calculation instance;
  return instance;
}

calib::ModuleResources& resources() {
  static calib::ModuleResources instance(QStringLiteral("floating_sphere"));
  return instance;
}

void writeLog(const std::string& path, const QString& text) {
  if (path.empty()) return;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so an interrupted
  // write leaves the previous log whole. Failures are silent; a log that cannot be written does
  // not affect the result.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(text.toUtf8());
  file.commit();
}

// The target accuracy is only printed beside the achieved two-sigma value; it is not passed to the
// solve and does not decide success.
QString probeLogText(const calib::SphereSolveResult& r, double target, std::size_t count) {
  return QString::asprintf(
      "Floating sphere calibration\r\npoints %zu\r\niterations %d\r\n"
      "tip X %+.6f Y %+.6f Z %+.6f in\r\n2 sigma %.6f in (target %.6f in)\r\n"
      "max error %.6f in, min error %.6f in, max adjust %.6f in\r\n",
      count, r.iterations, r.tip[0], r.tip[1], r.tip[2], r.twoSigma, target, r.maxError, r.minError,
      r.probeAdjust);
}

QString sphereLogText(const calib::SphereSolveResult& r) {
  return QString::asprintf(
      "Floating sphere\r\ncentre X %+.6f Y %+.6f Z %+.6f in\r\nradius %.6f in\r\n"
      "max adjust %.6f in\r\n",
      r.centre[0], r.centre[1], r.centre[2], r.sphereRadius, r.sphereAdjust);
}

// Expects arguments that already passed usable(): count sizes the vector directly and points is
// read without a null check.
std::vector<calib::SphereTouch> touchesOf(const double* points, int32_t count) {
  std::vector<calib::SphereTouch> touches(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Points lie end to end, six values apiece, so point 2 starts at index 12.
    const double* p = points + i * FLOATING_SPHERE_POINT_VALUES;
    touches[std::size_t(i)] = {p[0], p[1], p[2], p[3], p[4], p[5]};
  }
  return touches;
}

calib::SphereSolveStart startOf(const KelmCalibrationBlock& probe,
                                const KelmCalibrationBlock& sphere, bool solveRadius) {
  calib::SphereSolveStart start;
  start.tip = {probe.centre[0], probe.centre[1], probe.centre[2]};
  start.probeRadius = probe.radius;
  start.centre = {sphere.centre[0], sphere.centre[1], sphere.centre[2]};
  // With solveRadius false this value is held throughout the fit; with true it is only the first
  // guess.
  start.sphereRadius = sphere.radius;
  start.solveRadius = solveRadius;
  return start;
}

bool usable(const double* points, int32_t count, const KelmCalibrationBlock* probe,
            const KelmCalibrationBlock* sphere) {
  // A probe radius of zero is accepted, a sphere radius of zero is not. A NaN radius fails its
  // comparison and is refused too. Whether the coordinates themselves are finite is checked later,
  // in the solver.
  return points && probe && sphere && count >= FLOATING_SPHERE_MIN_POINTS &&
         count <= FLOATING_SPHERE_MAX_POINTS && probe->radius >= 0 && sphere->radius > 0;
}

// Stores a result (or none) with its logs.
void publish(const calib::SphereSolveResult& r, std::size_t count) {
  Calculation& calc = calculation();
  std::string probeLog, sphereLog;
  double target;
  {
    // Paths and target are copied out under the lock and the files written after it is released,
    // so a slow disk does not hold up the getters or setters.
    std::lock_guard lock(calc.mutex);
    calc.result = r;
    // A failed or stopped solve therefore also withdraws the previous result: the getters test
    // this flag, not the stored numbers.
    calc.haveResult = r.solved;
    probeLog = calc.probeLog;
    sphereLog = calc.sphereLog;
    target = calc.targetAccuracy;
  }
  // Without a solution the log files from an earlier run stay as they are.
  if (!r.solved) return;
  writeLog(probeLog, probeLogText(r, target, count));
  writeLog(sphereLog, sphereLogText(r));
}

// Takes the field to read as a pointer to member, so the statistic getters share one lock and one
// "no result" answer, -1. Real values are magnitudes and cannot be negative.
double statistic(double calib::SphereSolveResult::*field) {
  Calculation& calc = calculation();
  std::lock_guard lock(calc.mutex);
  return calc.haveResult ? calc.result.*field : -1.0;
}

}  // namespace

FLOATING_SPHERE_EXPORT int32_t KelmModuleText(int32_t id, char* buffer, int32_t size) {
  return resources().text(id, buffer, size);
}

FLOATING_SPHERE_EXPORT int32_t KelmModulePicture(int32_t id, const void** data, int32_t* size) {
  return resources().picture(id, data, size);
}

FLOATING_SPHERE_EXPORT void KelmSetTargetAccuracy(double inches) {
  Calculation& calc = calculation();
  std::lock_guard lock(calc.mutex);
  // Zero, negative and NaN values are ignored and the previous target stays.
  if (inches > 0) calc.targetAccuracy = inches;
}

FLOATING_SPHERE_EXPORT int32_t KelmFloatingSphereCalibrate(void*, const KelmCalibrationEvent* stop,
                                                           const KelmCalibrationEvent* done,
                                                           const double* points, int32_t count,
                                                           const KelmCalibrationBlock* probe,
                                                           const KelmCalibrationBlock* sphere) {
  // Only the operations the module calls are required: isSet on the stop event and set on the done
  // event. This check comes before `running` is claimed, so a refusal here has nothing to undo.
  if (!stop || !done || !stop->isSet || !done->set || !usable(points, count, probe, sphere))
    return 0;
  Calculation& calc = calculation();
  // One calculation at a time: a thread still running (its program gave up
  // waiting for it) must finish first.
  if (calc.running.exchange(true)) return 0;
  // A finished thread stays joinable until it is joined, and assigning a new thread over a
  // joinable one terminates the process. The old thread clears `running` before it signals done,
  // so this may wait briefly for that last call to return.
  if (calc.worker.joinable()) calc.worker.join();
  {
    std::lock_guard lock(calc.mutex);
    // From here until the new solve publishes, the getters report no result instead of the
    // previous calculation's numbers.
    calc.haveResult = false;
  }
  const KelmCalibrationEvent stopEvent = *stop;
  const KelmCalibrationEvent doneEvent = *done;
  std::vector<calib::SphereTouch> touches = touchesOf(points, count);
  const calib::SphereSolveStart start = startOf(*probe, *sphere, true);
  // Everything is captured by value because the caller's arrays and records may be gone once this
  // function returns. The inner callback can hold references, since the solve calls it only while
  // this thread's own captures are alive.
  calc.worker = std::thread([stopEvent, doneEvent, touches = std::move(touches), start] {
    Calculation& c = calculation();
    const calib::SphereSolveResult r = calib::solveFloatingSphere(touches, start, [&stopEvent, &c] {
      return c.unloading || stopEvent.isSet(stopEvent.context) == 1;
    });
    // The order of these three steps matters. The result is stored first, so a program woken by
    // done finds it; `running` is cleared next, so that program can start another calculation at
    // once without being refused; done is signalled last.
    publish(r, touches.size());
    c.running = false;
    doneEvent.set(doneEvent.context);
  });
  return 1;
}

FLOATING_SPHERE_EXPORT double KelmSphereCalibrate(const double* points, int32_t count,
                                                  const KelmCalibrationBlock* probe,
                                                  const KelmCalibrationBlock* sphere) {
  if (!usable(points, count, probe, sphere)) return -1.0;
  Calculation& calc = calculation();
  // Refuses at once instead of waiting when another calculation holds the flag.
  if (calc.running.exchange(true)) return -1.0;
  const std::vector<calib::SphereTouch> touches = touchesOf(points, count);
  // No stop callback is passed, so this solve runs to its end on the caller's thread.
  const calib::SphereSolveResult r =
      calib::solveFloatingSphere(touches, startOf(*probe, *sphere, false));
  // Replaces the shared result and writes the logs just as the threaded entry does, so the getters
  // afterwards describe this solve. The flag is released only after that, which keeps two solves
  // from publishing over each other.
  publish(r, touches.size());
  calc.running = false;
  return r.solved ? r.twoSigma : -1.0;
}

FLOATING_SPHERE_EXPORT void KelmGetCurrentProbeValues(double* xyz) {
  if (!xyz) return;
  Calculation& calc = calculation();
  std::lock_guard lock(calc.mutex);
  // The caller's array is left untouched when there is no result, so it cannot tell from the array
  // alone; the statistics' negative value shows it.
  if (!calc.haveResult) return;
  std::memcpy(xyz, calc.result.tip.data(), 3 * sizeof(double));
}

FLOATING_SPHERE_EXPORT void KelmGetCurrentSphereValues(double* xyzr) {
  if (!xyzr) return;
  Calculation& calc = calculation();
  std::lock_guard lock(calc.mutex);
  if (!calc.haveResult) return;
  std::memcpy(xyzr, calc.result.centre.data(), 3 * sizeof(double));
  // The radius follows the three centre coordinates, so the array needs room for four doubles.
  xyzr[3] = calc.result.sphereRadius;
}

FLOATING_SPHERE_EXPORT double KelmGetCurrentProbe2Sigma() {
  return statistic(&calib::SphereSolveResult::twoSigma);
}
// The sphere's own spread is the same residual seen from the sphere.
FLOATING_SPHERE_EXPORT double KelmGetCurrentSphere2Sigma() {
  return statistic(&calib::SphereSolveResult::twoSigma);
}
FLOATING_SPHERE_EXPORT double KelmGetCurrentProbeMaxError() {
  return statistic(&calib::SphereSolveResult::maxError);
}
FLOATING_SPHERE_EXPORT double KelmGetCurrentSphereMaxError() {
  return statistic(&calib::SphereSolveResult::maxError);
}
FLOATING_SPHERE_EXPORT double KelmGetCurrentProbeMinError() {
  return statistic(&calib::SphereSolveResult::minError);
}
FLOATING_SPHERE_EXPORT double KelmGetCurrentSphereMinError() {
  return statistic(&calib::SphereSolveResult::minError);
}
FLOATING_SPHERE_EXPORT double KelmGetCurrentProbeMaxAdjust() {
  return statistic(&calib::SphereSolveResult::probeAdjust);
}
FLOATING_SPHERE_EXPORT double KelmGetCurrentSphereMaxAdjust() {
  return statistic(&calib::SphereSolveResult::sphereAdjust);
}

FLOATING_SPHERE_EXPORT void KelmSetProbeLogFileName(const char* path) {
  Calculation& calc = calculation();
  std::lock_guard lock(calc.mutex);
  // The path is read when a result is published, so a change made during a running calculation
  // still applies to it. Null is stored as an empty path, which turns the log off.
  calc.probeLog = path ? path : "";
}

FLOATING_SPHERE_EXPORT void KelmSetSphereLogFileName(const char* path) {
  Calculation& calc = calculation();
  std::lock_guard lock(calc.mutex);
  calc.sphereLog = path ? path : "";
}

FLOATING_SPHERE_EXPORT int32_t KelmGetVersionDLL() {
  return kModuleVersion;
}
