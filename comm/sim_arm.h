// The built-in simulated arm: the controller emulator served in this process on
// a pseudo-terminal, so the link's real serial path is used end to end.
#pragma once

#include <QString>
#include <cstdint>

namespace kelmcomm {

// Starts the emulator on first use (paced at baud; ARMSIM_SCENARIO names a
// scenario to play, otherwise the emulator's panel is shown) and returns the
// device path of its terminal. Empty, with error set, when it cannot run.
QString simulatedArmDevice(int32_t baud, QString* error);

// Stops the emulator (at unload).
void stopSimulatedArm();

}  // namespace kelmcomm
