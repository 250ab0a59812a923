// The arm link as the main window holds it: the request engine, session
// control, the polling chain, the status replies and fault reporting, each
// owning its part, wired to one another here.
#pragma once

#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/fault_report.h"
#include "link/link_hooks.h"
#include "link/link_state.h"
#include "link/position_polling.h"
#include "link/position_sample.h"
#include "link/request_engine.h"
#include "link/session_control.h"
#include "link/status_replies.h"

class QEvent;
class QObject;
class QWidget;
struct SettingsRecord;

class ArmLink {
 public:
  ArmLink(CommLibrary& library, SettingsRecord& settings, LinkState& link, PositionSample& sample,
          UnitChangeFlags& units, FaultLog& faultLog);
  ArmLink(const ArmLink&) = delete;
  ArmLink& operator=(const ArmLink&) = delete;

  // The main window exists: it receives the completions and owns the boxes.
  void setWindow(QObject* window, QWidget* ownerWidget);
  // The window that receives the completions (the owner of most requests).
  QObject* window() const { return requests_.window(); }
  // True when the event was a completion (and was handled).
  bool handleEvent(QEvent* event) { return requests_.handleEvent(event); }

  LinkHooks& hooks() { return hooks_; }
  RequestEngine& requests() { return requests_; }
  SessionControl& session() { return session_; }
  PositionPolling& polling() { return polling_; }
  StatusReplies& replies() { return replies_; }
  FaultReporter& faults() { return faults_; }

 private:
  LinkHooks hooks_;
  RequestEngine requests_;
  FaultReporter faults_;
  PositionPolling polling_;
  StatusReplies replies_;
  SessionControl session_;
};
