/*
 * Connects position replies to continuous capture. positionRequest wraps the link's reader in a
 * handler that runs step after a successful read, and step passes the shared sample to stream or
 * locked-plane capture. Settings are read anew for each step, so a change takes effect with the
 * next reply.
 */
#include "capture/stream_tasks.h"

#include "capture/button_targets.h"
#include "files/data_file_lines.h"

namespace capture {

LineFormat lineFormatFor(const SettingsRecord& settings) {
  return {isMillimetres(settings.controller.unitFactor), settings.user.optionPort != 0};
}

PlaneRange planeRangeFor(const SettingsRecord& settings) {
  const UserSettings& u = settings.user;
  PlaneRange range;
  // Checked before the cast, so a stored number outside 0 to 3, such as 7, selects the XY planes.
  range.family = u.lockedPlane >= 0 && u.lockedPlane <= 3 ? static_cast<PlaneFamily>(u.lockedPlane)
                                                          : PlaneFamily::XY;
  range.begin = u.rangeBegin;
  range.increment = u.increment;
  range.count = u.rangeNumber;
  range.userPlane = u.userPlane;
  range.alignment = settings.controller.alignment;
  return range;
}

ContinuousTask::ContinuousTask(Kind kind, ContinuousCapture& capture, SettingsRecord& settings,
                               const PositionSample& sample, const ButtonTargetRegistry& buttons,
                               PositionReaders& readers, std::function<bool()> bufferExists)
    : kind_(kind),
      capture_(capture),
      settings_(settings),
      sample_(sample),
      buttons_(buttons),
      readers_(readers),
      bufferExists_(std::move(bufferExists)) {}

PositionRequest ContinuousTask::positionRequest(TriggerMode trigger) {
  if (trigger == TriggerMode::F) return triggerPositionRequest(readers_, trigger);
  const CommandSpec& command = positionCommandFor(trigger);
  // Looked up once here and copied into the handler. The handler also keeps this, so the task must
  // outlive the request.
  ReplyHandler reader = readers_.positionReader(positionKindFor(trigger));
  // The reader checks the length, reports a fault, arms the next request and
  // fills the sample; a reply it rejects takes no step.
  return {&command, [this, reader](CompletedRequest& reply) {
            const int result = reader(reply);
            if (result == 0) step();
            return result;
          }};
}

void ContinuousTask::step() {
  // An empty bufferExists_ counts as no buffer; testing it first avoids the exception an empty
  // std::function throws when called.
  if (buttons_.captureSuspended || !bufferExists_ || !bufferExists_()) return;
  if (kind_ == Kind::stream)
    capture_.streamStep(sample_, settings_.user.streamResolution, lineFormatFor(settings_));
  else
    capture_.lockedPlaneStep(sample_, planeRangeFor(settings_), lineFormatFor(settings_));
}

}  // namespace capture
