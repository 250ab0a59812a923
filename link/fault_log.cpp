/*
 * Resets a fault collection and turns a finished one into a text entry for the log file.
 * FaultReporter fills the records and statistics, has them formatted here, appends the bytes and
 * then clears the collection for the next fault.
 */
#include "link/fault_log.h"

#include <cstdio>

#include <QFile>

#include "config/settings_record.h"
#include "platform/paths.h"

// Leaves faultPending set, so a fault reported during a collection still starts another.
// collectionNumber stays too; callers that abandon a collection advance it themselves, which makes
// late replies stale.
void FaultLog::clearCollection() {
  faultRecords = {};
  faultRecordCount = 0;
  faultStats = {};
  faultRecordsComplete.reset();
  faultStatsReceived.reset();
  collecting = false;
}

QByteArray formatFaultLogEntry(const FaultLog& log, const SettingsRecord& settings,
                               const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  char line[512];
  QByteArray entry;
  std::snprintf(
      line, sizeof line, "STAMP: BY: Moravel3D WIN32, DATE: %02d-%02d-%02d, TIME: %02d:%02d:%02d",
      date.month(), date.day(), date.year() % 100, time.hour(), time.minute(), time.second());
  entry += line;
  // The version is held in hundredths: 460 prints as 4.60.
  std::snprintf(line, sizeof line, ", ARM: %s, CALIBRATED: %s, VERSION: %3.2f\r\n",
                settings.controller.armSerial.c_str(), settings.controller.calibrationDate.c_str(),
                settings.controller.controllerVersion / 100.0);
  entry += line;
  for (const FaultRecord& record : log.faultRecords) {
    const uint32_t first = record.values[0];
    // A first value of 0x0000FF00 is skipped, 0x00010000 is kept. Slots whose reply did not parse
    // are still zero after the last clear and drop out here.
    if ((first & 0xFFu) == 0 && (first & 0xFF0000u) == 0) continue;
    const auto& v = record.values;
    std::snprintf(line, sizeof line, "ERROR: %lx %lx %lx %lx %lx %lx %lx\r\n",
                  static_cast<unsigned long>(v[0]), static_cast<unsigned long>(v[1]),
                  static_cast<unsigned long>(v[2]), static_cast<unsigned long>(v[3]),
                  static_cast<unsigned long>(v[4]), static_cast<unsigned long>(v[5]),
                  static_cast<unsigned long>(v[6]));
    entry += line;
  }
  const auto& s = log.faultStats;
  std::snprintf(line, sizeof line, "STATS: %08X %08X %08X %08X %08X %08X %08X %08X %08X\r\n", s[0],
                s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  entry += line;
  return entry;
}

QString faultLogPath() {
  return platform::writableFolder() + QStringLiteral("error.fev");
}

// Opened without text translation, so the CR LF already in the entry is written unchanged.
bool appendFaultLogEntry(const QString& path, const QByteArray& entry) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const bool written = file.write(entry) == entry.size();
  file.close();
  return written;
}
