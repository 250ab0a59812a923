// The certification tests' position polling: while a test runs in single-point
// collection, its own position request replaces the trigger mode's.
#pragma once

#include <optional>

#include "link/position_task.h"

namespace cert {

// The ball bar polls "_F" and reads bar length and temperature too.
class BallBarPolling : public PositionTask {
 public:
  explicit BallBarPolling(PositionReaders& readers) : readers_(readers) {}
  PositionRequest positionRequest(TriggerMode) override;

 private:
  PositionReaders& readers_;
};

// The step gauge and sphere-to-sphere poll "_P" whatever the trigger mode. The
// step gauge reports x from its held start while one is held.
class CertificationPolling : public PositionTask {
 public:
  explicit CertificationPolling(PositionReaders& readers) : readers_(readers) {}
  PositionRequest positionRequest(TriggerMode) override;

  // The held step-gauge start's x; nothing while none is held.
  std::optional<float> startX;

 private:
  PositionReaders& readers_;
};

}  // namespace cert
