// The controller's extended fault records, collected after a fault (controller
// version 4.60 and later) and appended to the fault log "error.fev".
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/manual_reset_event.h"

struct SettingsRecord;

// One parsed "_Y1" reply.
struct FaultRecord {
  std::array<uint32_t, 7> values{};
};

struct FaultLog {
  // The first controller version that keeps extended fault records.
  static constexpr int32_t kFirstVersion = 460;
  // A collection whose replies have not all come by then is abandoned.
  static constexpr std::chrono::seconds kCollectionLimit{10};

  std::array<FaultRecord, 7> faultRecords{};
  int faultRecordCount = 0;  // the slot the next "_Y1" reply fills
  std::array<uint32_t, 9> faultStats{};

  platform::ManualResetEvent faultPending;          // a fault was reported
  platform::ManualResetEvent faultRecordsComplete;  // all seven records are in
  platform::ManualResetEvent faultStatsReceived;    // the statistics reply is in

  // The collection in progress: its requests are out and their replies awaited.
  bool collecting = false;
  // Replies of an earlier (abandoned) collection carry an older number.
  uint32_t collectionNumber = 0;
  std::chrono::steady_clock::time_point collectionStart{};

  // Back to idle: records, count, statistics and the completion events cleared.
  void clearCollection();
};

// The bytes of one log entry: the STAMP line, an ERROR line for each record
// whose first value has a non-zero low byte or third byte, the STATS line;
// CR LF line ends.
QByteArray formatFaultLogEntry(const FaultLog& log, const SettingsRecord& settings,
                               const QDateTime& localTime);

// The fault log beside the program (or in the per-user data folder).
QString faultLogPath();

// Appends the entry; false (and nothing said) when the file cannot be written.
bool appendFaultLogEntry(const QString& path, const QByteArray& entry);
