/*
 * Keeps position requests going one after another and turns their replies into the shared position
 * sample. pollNext picks a request and sends it with its handler. The link's own handlers parse
 * the reply into a local, report a fault from its status word, call pollNext again and only then
 * store pose and buttons. A reply that cannot be read returns -1 and leaves the sample as it was.
 * Settings, link state, sample, request engine and fault reporter are held by reference, so they
 * must outlive this object.
 */
#include "link/position_polling.h"

#include <cmath>
#include <string_view>

#include "config/settings_record.h"
#include "link/fault_report.h"
#include "link/request_engine.h"
#include "geometry/units.h"

namespace {

// The status word that heads a position reply goes into the sample; nothing
// when the reply does not start with a number.
std::optional<int32_t> takeStatusWord(std::string_view text, PositionSample& sample) {
  int32_t status = 0;
  // On failure the sample keeps the status of the reply before.
  if (!parseStatusWord(text, status)) return std::nullopt;
  sample.status = status;
  return status;
}

// The probe centre of a reply's numbers, and its angles when `withAngles`.
template <class Numbers>
void takePose(PositionSample& sample, const Numbers& n, bool withAngles) {
  sample.x = n.x;
  sample.y = n.y;
  sample.z = n.z;
  // Without angles the sample keeps its earlier a, b and c, and the direction computed from them
  // stays the same too.
  if (withAngles) {
    sample.a = n.a;
    sample.b = n.b;
    sample.c = n.c;
  }
}

}  // namespace

PositionPolling::PositionPolling(SettingsRecord& settings, const LinkState& link,
                                 PositionSample& sample, RequestEngine& requests,
                                 FaultReporter& faults)
    : settings_(settings), link_(link), sample_(sample), requests_(requests), faults_(faults) {}

void PositionPolling::pollNext(QObject* owner) {
  // Done ahead of the two checks below, so a requested trigger mode becomes current even when no
  // request is sent.
  settings_.modes.triggerMode = settings_.modes.requestedTriggerMode;
  if (link_.pollingSuspended) return;
  // One position request at a time, whoever asks.
  if (requests_.outstandingPositionRequests() > 0) return;
  const TriggerMode trigger = settings_.modes.triggerMode;
  PositionTask* task = tasks_.current(settings_.modes);
  // A task may leave command or owner null: the command then follows the trigger mode, and the
  // reply belongs to the caller's owner.
  PositionRequest request =
      task ? task->positionRequest(trigger) : triggerPositionRequest(*this, trigger);
  const CommandSpec& command = request.command ? *request.command : positionCommandFor(trigger);
  requests_.sendPosition(request.owner ? request.owner : owner, command,
                         std::move(request.handler));
}

// Works from the status and angles already in the sample, so both must be stored first. The
// direction has length 1: a = 0, b = 90 gives (0, -1, 0), and b = 0 gives (0, 0, 1) for any a.
// Status 2 means FRONT alone, 3 both buttons.
void PositionPolling::applyButtonsAndDirection() {
  sample_.front = (sample_.status & 2) != 0;
  sample_.back = (sample_.status & 1) != 0;
  const double a = double(sample_.a) * kDegreesToRadians;
  const double b = double(sample_.b) * kDegreesToRadians;
  sample_.i = static_cast<float>(std::sin(a) * std::sin(b));
  sample_.j = static_cast<float>(-std::cos(a) * std::sin(b));
  sample_.k = static_cast<float>(std::cos(b));
}

int PositionPolling::onPositionReply(CompletedRequest& reply, PositionCommand command,
                                     bool honourLock) {
  std::string_view text = reply.reply();
  // The length is tested on the full reply, before checkedReplyText shortens it.
  if (text.size() < positionReplyMinimum(command)) return -1;
  text = checkedReplyText(text);
  // Nothing of a reply is taken, not even a fault in its status word, before
  // the whole of it reads: a piece of some other reply must not raise a fault.
  const bool lockAngles = honourLock && settings_.modes.lockAngles != 0;
  PositionNumbers n;
  int fields = 0;
  if (!parsePositionNumbers(text, command, lockAngles, n, fields)) {
    // The next request is on its way while this one is dealt with.
    pollNext(requests_.window());
    return -1;
  }
  if (const auto status = takeStatusWord(text, sample_); status && hasFaultCode(*status))
    faults_.reportFault(faults_.ownerWidget(), *status);
  // Sent before the pose is stored. This call can switch triggerMode, so the rest relies on
  // command and lockAngles as they were when the reply was parsed.
  pollNext(requests_.window());
  takePose(sample_, n, !lockAngles);
  if (command != PositionCommand::P) {
    sample_.option1 = n.option1;
    sample_.option2 = n.option2;
  }
  applyButtonsAndDirection();
  return 0;
}

int PositionPolling::onCertificationPositionReply(
    CompletedRequest& reply, const std::function<std::optional<float>()>& startX) {
  const std::string_view text = reply.reply();
  PositionNumbers n;
  int fields = 0;
  // Read as P with angles whatever the trigger mode or Lock Angles says, so six numbers are
  // needed.
  if (!parsePositionNumbers(text, PositionCommand::P, false, n, fields)) {
    pollNext(requests_.window());
    return -1;
  }
  if (const auto status = takeStatusWord(text, sample_); status && hasFaultCode(*status))
    faults_.reportFault(faults_.ownerWidget(), *status);
  pollNext(requests_.window());
  takePose(sample_, n, true);
  // An empty function or an empty result leaves x as read; with x = 12.5 and a start of 10 the
  // sample gets 2.5.
  if (startX)
    if (const auto x = startX()) sample_.x -= *x;
  applyButtonsAndDirection();
  return 0;
}

int PositionPolling::onBallBarReply(CompletedRequest& reply) {
  const std::string_view text = reply.reply();
  BallBarNumbers n;
  if (!parseBallBarNumbers(text, n)) {
    pollNext(requests_.window());
    return -1;
  }
  // Bits 0 and 1 are the buttons, so 0 to 3 are plain button states and a status of 4 or more is
  // reported.
  if (const auto status = takeStatusWord(text, sample_); status && *status > 3)
    faults_.reportFault(faults_.ownerWidget(), *status);
  pollNext(requests_.window());
  takePose(sample_, n, true);
  sample_.barLength = n.barLength;
  sample_.temperature = n.temperature;
  applyButtonsAndDirection();
  return 0;
}

ReplyHandler PositionPolling::positionReader(PositionCommand command) {
  // The command is stored in the handler, so a reply is read in the form it was requested in even
  // if the trigger mode has changed since. The handler holds this object's address and must not
  // outlive it.
  return [this, command](CompletedRequest& r) { return onPositionReply(r, command); };
}

ReplyHandler PositionPolling::anglesTakenReader(PositionCommand command) {
  return [this, command](CompletedRequest& r) { return onPositionReply(r, command, false); };
}

ReplyHandler PositionPolling::certificationReader(std::function<std::optional<float>()> startX) {
  // startX is called when a reply arrives, not when the handler is made, so its value may differ
  // from reply to reply.
  return [this, startX = std::move(startX)](CompletedRequest& r) {
    return onCertificationPositionReply(r, startX);
  };
}

ReplyHandler PositionPolling::ballBarReader() {
  return [this](CompletedRequest& r) { return onBallBarReply(r); };
}
