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

// Shows the emulator's panel again (it may have been closed, or never shown
// while a scenario plays). False when the emulator is not running.
bool showSimulatedArmPanel();

// Stops the emulator (at unload).
void stopSimulatedArm();

}  // namespace kelmcomm
