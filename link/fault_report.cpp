// Controller faults: the operator's message and the fault log collection.
#include "link/fault_report.h"

#include <QDateTime>

#include "config/settings_record.h"
#include "link/fault_table.h"
#include "link/request_engine.h"
#include "link/session_control.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

FaultReporter::FaultReporter(const SettingsRecord& settings, const LinkState& link,
                             FaultLog& faultLog, RequestEngine& requests, SessionControl& session)
    : settings_(settings),
      link_(link),
      faultLog_(faultLog),
      requests_(requests),
      session_(session) {}

void FaultReporter::reportFault(QWidget* owner, int32_t status) {
  // One fault message at a time: faults from replies handled while it is open are dropped.
  if (faultShown_) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(faultShown_);

  if (settings_.controller.controllerVersion >= FaultLog::kFirstVersion)
    faultLog_.faultPending.set();
  const FaultInfo fault = decodeFault(status);
  if (fault.kind == FaultKind::none) return;
  const QString message = faultMessage(fault);
  const unsigned notice = platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TASKMODAL;
  switch (fault.kind) {
    case FaultKind::errorNotice:
      platform::messageBox(owner, message, res::loadText(res::text::errorCaption), notice);
      break;
    case FaultKind::warningNotice:
      platform::messageBox(owner, message, res::loadText(res::text::warningCaption), notice);
      break;
    case FaultKind::offlineQuestion:
      if (platform::messageBox(ownerWidget_, message, res::loadText(res::text::errorCaption),
                               platform::MB_YESNO | platform::MB_ICONEXCLAMATION |
                                   platform::MB_DEFBUTTON2 | platform::MB_TASKMODAL) ==
          platform::IDYES)
        session_.goOffline();
      break;
    case FaultKind::none:
      break;
  }
}

void FaultReporter::pollFaultLog() {
  if (settings_.controller.controllerVersion < FaultLog::kFirstVersion) return;
  if (faultLog_.collecting &&
      std::chrono::steady_clock::now() - faultLog_.collectionStart > FaultLog::kCollectionLimit) {
    // Replies that never came: give up on this one so logging goes on.
    faultLog_.clearCollection();
    ++faultLog_.collectionNumber;
  }
  // A collection starts only on line (off line nothing would be sent) and
  // never beside another one.
  if (faultLog_.faultPending.isSet() && !faultLog_.collecting && faultLog_.faultRecordCount == 0 &&
      link_.online)
    startFaultCollection();
  if (faultLog_.faultRecordsComplete.isSet() && faultLog_.faultStatsReceived.isSet()) {
    writeFaultLogEntry();
    faultLog_.clearCollection();
  }
}

void FaultReporter::abandonCollection() {
  if (!faultLog_.collecting) return;
  faultLog_.clearCollection();
  ++faultLog_.collectionNumber;
}

void FaultReporter::startFaultCollection() {
  faultLog_.collecting = true;
  faultLog_.collectionStart = std::chrono::steady_clock::now();
  const uint32_t number = ++faultLog_.collectionNumber;
  faultLog_.faultPending.reset();
  sendCollectionRequest(number, 0);
}

// The collection's requests go one at a time, each sent when the reply of
// the one before has come: polling goes on beside them (the position chain
// keeps its one request in flight), so a button pressed during a collection
// is seen. Seven "_Y1", then "_G STATS".
void FaultReporter::sendCollectionRequest(uint32_t number, int step) {
  if (!faultLog_.collecting || faultLog_.collectionNumber != number) return;
  auto next = [this, number, step](CompletedRequest& r,
                                   int (FaultReporter::*handle)(CompletedRequest&)) {
    if (!faultLog_.collecting || faultLog_.collectionNumber != number) {
      r.record.taken = 0;
      return 0;
    }
    const int result = (this->*handle)(r);
    if (step < 7) sendCollectionRequest(number, step + 1);
    return result;
  };
  if (step < 7)
    requests_.sendBackground(nullptr, cmd::faultRecord, [next](CompletedRequest& r) {
      return next(r, &FaultReporter::onFaultRecordReply);
    });
  else
    requests_.sendBackground(nullptr, cmd::faultStats, [next](CompletedRequest& r) {
      return next(r, &FaultReporter::onFaultStatsReply);
    });
}

int FaultReporter::onFaultRecordReply(CompletedRequest& reply) {
  std::array<uint32_t, 7> values;
  if (parseFaultRecord(reply.reply(), values))
    faultLog_.faultRecords[faultLog_.faultRecordCount].values = values;
  if (faultLog_.faultRecordCount == 6)
    faultLog_.faultRecordsComplete.set();
  else
    ++faultLog_.faultRecordCount;
  reply.record.taken = 0;
  return 0;
}

int FaultReporter::onFaultStatsReply(CompletedRequest& reply) {
  std::array<uint32_t, 9> stats;
  if (parseFaultStats(reply.reply(), stats)) faultLog_.faultStats = stats;
  reply.record.taken = 0;
  faultLog_.faultStatsReceived.set();
  return 0;
}

void FaultReporter::writeFaultLogEntry() {
  if (settings_.controller.controllerVersion < FaultLog::kFirstVersion) return;
  appendFaultLogEntry(faultLogPath(),
                      formatFaultLogEntry(faultLog_, settings_, QDateTime::currentDateTime()));
}
