// Port numbers to serial devices. The environment (KELMCOMM_PORT<n>) wins, then
// the mapping remembered by the settings dialog, then the system's default name.
#pragma once

#include <QString>

namespace kelmcomm {

// The device name that selects the built-in simulated arm.
inline constexpr const char* kSimulatedDevice = "sim";

QString defaultDevice(int port);
QString deviceForPort(int port);

// The mapping kept in the library's own settings ("KELM", "kelmcomm").
QString rememberedDevice(int port);
void rememberDevice(int port, const QString& device);

// The port last chosen in the settings dialog (1 when none was).
int lastPort();
void rememberLastPort(int port);

}  // namespace kelmcomm
