// The polling chain: while the arm is on line exactly one position request is
// in flight. pollNext asks the current position task for it; the link's
// position readers fill the position sample from the replies and arm the next
// request.
#pragma once

#include <functional>
#include <optional>

#include "link/completed_request.h"
#include "link/link_state.h"
#include "link/position_sample.h"
#include "link/position_tasks.h"

class FaultReporter;
class QObject;
class RequestEngine;
struct SettingsRecord;

class PositionPolling : public PositionReaders {
 public:
  PositionPolling(SettingsRecord& settings, const LinkState& link, PositionSample& sample,
                  RequestEngine& requests, FaultReporter& faults);
  PositionPolling(const PositionPolling&) = delete;
  PositionPolling& operator=(const PositionPolling&) = delete;

  // The position tasks; pollNext asks the current one.
  PositionTasks& tasks() { return tasks_; }

  // Arms the next position request (at most one is ever outstanding): the
  // current position task's, or the trigger mode's plain one without a task.
  void pollNext(QObject* owner);

  // The position replies.
  // With honourLock false the angles are taken even under Lock Angles.
  int onPositionReply(CompletedRequest& reply, PositionCommand command, bool honourLock = true);
  int onCertificationPositionReply(CompletedRequest& reply,
                                   const std::function<std::optional<float>()>& startX = {});
  int onBallBarReply(CompletedRequest& reply);

  // PositionReaders.
  ReplyHandler positionReader(PositionCommand command) override;
  ReplyHandler anglesTakenReader(PositionCommand command) override;
  ReplyHandler certificationReader(std::function<std::optional<float>()> startX) override;
  ReplyHandler ballBarReader() override;

  // The button states and probe direction that every position reply sets.
  void applyButtonsAndDirection();

 private:
  SettingsRecord& settings_;
  const LinkState& link_;
  PositionSample& sample_;
  RequestEngine& requests_;
  FaultReporter& faults_;
  PositionTasks tasks_;
};
