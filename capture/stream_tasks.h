// Stream and locked-plane collection as position tasks: the trigger mode's
// position request, read by the link's reader, then the collection step. With
// "_F" polling (trigger mode 2) the plain reader runs and no step does.
#pragma once

#include <functional>

#include "capture/continuous_capture.h"
#include "config/settings_record.h"
#include "link/position_task.h"

struct ButtonTargetRegistry;

namespace capture {

// The point-line format the settings choose.
LineFormat lineFormatFor(const SettingsRecord& settings);
// The locked-plane range the settings describe, in the current alignment.
PlaneRange planeRangeFor(const SettingsRecord& settings);

class ContinuousTask : public PositionTask {
 public:
  enum class Kind { stream, lockedPlane };
  // bufferExists: a buffer window is there to take the points.
  ContinuousTask(Kind kind, ContinuousCapture& capture, SettingsRecord& settings,
                 const PositionSample& sample, const ButtonTargetRegistry& buttons,
                 PositionReaders& readers, std::function<bool()> bufferExists);

  PositionRequest positionRequest(TriggerMode trigger) override;

  // The step of this task for the sample as it stands; nothing while the
  // buttons are taken by a dialog (or a question) or no buffer window exists.
  void step();

 private:
  Kind kind_;
  ContinuousCapture& capture_;
  SettingsRecord& settings_;
  const PositionSample& sample_;
  const ButtonTargetRegistry& buttons_;
  PositionReaders& readers_;
  std::function<bool()> bufferExists_;
};

}  // namespace capture
