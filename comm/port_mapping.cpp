/*
 * Resolves a port number to a device name and keeps the user's choices in per-user settings. Each
 * call opens its own QSettings object, so no state is held between calls.
 */
#include "comm/port_mapping.h"

#include <QSettings>

namespace kelmcomm {

namespace {

QSettings librarySettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "KELM", "kelmcomm");
}

QString portKey(int port) {
  return QString("Ports/%1").arg(port);
}

}  // namespace

QString defaultDevice(int port) {
#ifdef _WIN32
  return QString("COM%1").arg(port);
#else
  // Device names count from 0 here: port 1 is /dev/ttyS0.
  return QString("/dev/ttyS%1").arg(port - 1);
#endif
}

QString rememberedDevice(int port) {
  return librarySettings().value(portKey(port)).toString();
}

void rememberDevice(int port, const QString& device) {
  QSettings settings = librarySettings();
  // A default is stored as no entry, so removing the key also clears an earlier choice.
  if (device.isEmpty() || device == defaultDevice(port)) {
    settings.remove(portKey(port));
  } else {
    settings.setValue(portKey(port), device);
  }
  settings.sync();
}

int lastPort() {
  const int port = librarySettings().value("LastPort", 1).toInt();
  // Text that is not a number converts to 0 and so also gives port 1.
  return port > 0 ? port : 1;
}

void rememberLastPort(int port) {
  QSettings settings = librarySettings();
  settings.setValue("LastPort", port);
  settings.sync();
}

QString deviceForPort(int port) {
  const QString fromEnv = qEnvironmentVariable(QString("KELMCOMM_PORT%1").arg(port).toLatin1());
  // A variable set to nothing counts as unset.
  if (!fromEnv.isEmpty()) return fromEnv;
  const QString remembered = rememberedDevice(port);
  if (!remembered.isEmpty()) return remembered;
  return defaultDevice(port);
}

}  // namespace kelmcomm
