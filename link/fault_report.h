// Controller faults: the operator's message for a fault code in a reply, and
// the collection of the controller's fault records into the fault log.
#pragma once

#include <cstdint>

#include "link/completed_request.h"
#include "link/fault_log.h"
#include "link/link_state.h"

class QWidget;
class RequestEngine;
class SessionControl;
struct SettingsRecord;

class FaultReporter {
 public:
  FaultReporter(const SettingsRecord& settings, const LinkState& link, FaultLog& faultLog,
                RequestEngine& requests, SessionControl& session);
  FaultReporter(const FaultReporter&) = delete;
  FaultReporter& operator=(const FaultReporter&) = delete;

  // The window that owns the "Run OFFLINE?" question.
  void setOwnerWidget(QWidget* owner) { ownerWidget_ = owner; }
  QWidget* ownerWidget() const { return ownerWidget_; }

  // The message for a fault code of a reply, over owner.
  void reportFault(QWidget* owner, int32_t status);
  // Every link-timer tick: starts a collection for a fault that came, and
  // writes the log entry once the collection is complete.
  void pollFaultLog();
  // The link closed: the replies of a running collection will not come any more.
  void abandonCollection();

  // The replies of a collection ("_Y1" and "_G STATS").
  int onFaultRecordReply(CompletedRequest& reply);
  int onFaultStatsReply(CompletedRequest& reply);

 private:
  void startFaultCollection();
  void sendCollectionRequest(uint32_t number, int step);
  void writeFaultLogEntry();

  const SettingsRecord& settings_;
  const LinkState& link_;
  FaultLog& faultLog_;
  RequestEngine& requests_;
  SessionControl& session_;
  QWidget* ownerWidget_ = nullptr;
  bool faultShown_ = false;
};
