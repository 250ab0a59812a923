// The replies that report the controller's state: status, tips, port
// parameters, and the small replies of the link's own requests.
#pragma once

#include "link/completed_request.h"
#include "link/link_hooks.h"
#include "link/link_state.h"
#include "link/position_sample.h"

class FaultReporter;
class RequestEngine;
class SessionControl;
struct SettingsRecord;

class StatusReplies {
 public:
  StatusReplies(SettingsRecord& settings, LinkState& link, PositionSample& sample,
                UnitChangeFlags& units, LinkHooks& hooks, RequestEngine& requests,
                SessionControl& session, FaultReporter& faults);
  StatusReplies(const StatusReplies&) = delete;
  StatusReplies& operator=(const StatusReplies&) = delete;

  // Set by the probe subsystem while it exists (nullptr: none).
  void setProbeReplies(ProbeReplies* probe) { probe_ = probe; }

  int onStatusReply(CompletedRequest& reply);
  int onProbeThreadStatusReply(CompletedRequest& reply);
  int onPortParameterReply(CompletedRequest& reply);
  int onStatusOnlyReply(CompletedRequest& reply);
  int onLinkClosingReply(CompletedRequest& reply);
  int onFirstStatusReply(CompletedRequest& reply);
  int onTipQueryReply(CompletedRequest& reply);
  // The same as handler objects, for senders elsewhere.
  ReplyHandler statusHandler();
  ReplyHandler statusOnlyHandler();
  ReplyHandler linkClosingHandler();
  ReplyHandler tipQueryHandler();

 private:
  SettingsRecord& settings_;
  LinkState& link_;
  PositionSample& sample_;
  UnitChangeFlags& units_;
  LinkHooks& hooks_;
  RequestEngine& requests_;
  SessionControl& session_;
  FaultReporter& faults_;
  ProbeReplies* probe_ = nullptr;
};
