#include "comm/sim_arm.h"

#include <memory>
#include <mutex>

#ifdef KELMCOMM_WITH_ARMSIM
#include "armsim/pty_server.h"
#endif

namespace kelmcomm {

namespace {

std::mutex simMutex;
#ifdef KELMCOMM_WITH_ARMSIM
std::unique_ptr<armsim::PtyServer> server;
#endif

}  // namespace

QString simulatedArmDevice(int32_t baud, QString* error) {
  std::lock_guard lock(simMutex);
#ifdef KELMCOMM_WITH_ARMSIM
  // One emulated controller for the whole process: like a real arm it keeps its
  // state (units, alignment, tips) while links are closed and opened again.
  if (!server) {
    armsim::ServerOptions options;
    options.baud = baud;
    options.scenarioPath = qEnvironmentVariable("ARMSIM_SCENARIO");
    auto created = std::make_unique<armsim::PtyServer>(options);
    if (!created->start(error)) return {};
    server = std::move(created);
  }
  return server->devicePath();
#else
  (void)baud;
  if (error != nullptr) *error = "the simulated arm is not part of this build";
  return {};
#endif
}

void stopSimulatedArm() {
  std::lock_guard lock(simMutex);
#ifdef KELMCOMM_WITH_ARMSIM
  server.reset();
#endif
}

}  // namespace kelmcomm
