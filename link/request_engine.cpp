#include "link/request_engine.h"

#include <cstring>

#include <QDateTime>

#include "config/settings_record.h"
#include "link/fault_log.h"

namespace {

uintptr_t keyOf(const ArmRequest& record) {
  return reinterpret_cast<uintptr_t>(record.owner);
}

}  // namespace

RequestEngine::RequestEngine(CommLibrary& library, const SettingsRecord& settings, LinkState& link,
                             LinkHooks& hooks, RequestFailureHandler& failures)
    : library_(library), settings_(settings), link_(link), hooks_(hooks), failures_(failures) {}

void RequestEngine::setWindow(QObject* window) {
  window_ = window;
  windowHandle_ = static_cast<KelmWindow>(window);
}

ReplyHandler RequestEngine::acceptHandler() {
  return &RequestEngine::acceptReply;
}

// ---------------------------------------------------------------- sending

int RequestEngine::sendRequest(QObject* owner, const char* command, ReplyHandler handler,
                               uint32_t replyLength, uint32_t timeoutMs, uint32_t retries) {
  return send(owner, command, std::move(handler), replyLength, timeoutMs, retries, false);
}

int RequestEngine::sendRequest(QObject* owner, const CommandSpec& command, ReplyHandler handler) {
  return send(owner, command.text, std::move(handler), command.replyLength, command.timeoutMs,
              command.retries, false);
}

int RequestEngine::sendRequest(QObject* owner, const FormattedCommand& command,
                               ReplyHandler handler) {
  return send(owner, command.c_str(), std::move(handler), command.replyLength, command.timeoutMs,
              command.retries, false);
}

int RequestEngine::sendTypedCommand(QObject* owner, const char* command, ReplyHandler handler,
                                    uint32_t replyLength, uint32_t timeoutMs) {
  return send(owner, command, std::move(handler), replyLength, timeoutMs, 0, false, false);
}

int RequestEngine::sendPosition(QObject* owner, const CommandSpec& command, ReplyHandler handler) {
  // The time-out follows from the reply's length on the line (time-out 0 is
  // derived): a fixed second would hide every button press shorter than that
  // behind one dropped reply, while the round trip takes 79 ms at 9600 baud.
  return send(owner, command.text, std::move(handler), command.replyLength, 0, command.retries,
              true);
}

int RequestEngine::sendBackground(QObject* owner, const CommandSpec& command,
                                  ReplyHandler handler) {
  return send(owner, command.text, std::move(handler), command.replyLength, command.timeoutMs,
              command.retries, false, true, true);
}

int RequestEngine::send(QObject* owner, const char* command, ReplyHandler handler,
                        uint32_t replyLength, uint32_t timeoutMs, uint32_t retries, bool position,
                        bool resendable, bool background) {
  if (!link_.online) return 1;
  if (timeoutMs == 0 && replyLength != 0) {
    // A baud rate that is no rate at all is taken as the line's usual 9600.
    const uint32_t baud =
        settings_.user.baud > 0 ? static_cast<uint32_t>(settings_.user.baud) : 9600u;
    timeoutMs = replyLength * 8000u / baud + static_cast<uint32_t>(settings_.user.linkTimeBase);
  }
  // Each send builds its own record, so another thread may send at the same time.
  ArmRequest record{};
  record.window = windowHandle_;
  record.timeoutMs = timeoutMs;
  record.retries = background ? 0 : retries;
  record.replyLength = replyLength;
  std::strncpy(record.command, command ? command : "", sizeof record.command - 1);
  record.mode = record.command[0] != '\0' && record.command[1] == 'O' ? 3u : 0u;
  // The owner slot carries the request's key; the owner itself is watched here,
  // so a reply for a window that has closed never reaches it.
  uintptr_t key;
  {
    std::lock_guard lock(pendingMutex_);
    key = nextKey_++;
    pending_.emplace(key, Pending{QPointer<QObject>(owner), std::move(handler), position,
                                  resendable, background ? retries : 0});
    if (position) ++positionsInFlight_;
  }
  record.owner = reinterpret_cast<KelmWindow>(key);
  if (library_.sendCommand(record.window, &record) != 0) return 1;
  std::lock_guard lock(pendingMutex_);
  auto it = pending_.find(key);
  if (it != pending_.end()) {
    if (it->second.position) --positionsInFlight_;
    pending_.erase(it);
  }
  return 0;
}

int RequestEngine::outstandingRequests() const {
  std::lock_guard lock(pendingMutex_);
  return static_cast<int>(pending_.size());
}

int RequestEngine::outstandingPositionRequests() const {
  std::lock_guard lock(pendingMutex_);
  return positionsInFlight_;
}

void RequestEngine::dropOutstanding() {
  std::lock_guard lock(pendingMutex_);
  pending_.clear();
  positionsInFlight_ = 0;
}

bool RequestEngine::resendFailed(QObject* owner) {
  const Snapshot again = snapshot_;
  if (again.resendable)
    send(owner, again.record.command, again.handler, again.record.replyLength,
         again.record.timeoutMs, 0, again.position);
  return again.position && again.resendable;
}

// ---------------------------------------------------------------- completions

bool RequestEngine::handleEvent(QEvent* event) {
  if (event == nullptr || event->type() != CommNotifyEvent::kType) return false;
  onRequestComplete(static_cast<CommNotifyEvent*>(event)->record());
  return true;
}

void RequestEngine::onRequestComplete(ArmRequest* libraryRecord) {
  if (libraryRecord == nullptr) return;
  ++completionDepth_;
  handleCompletion(libraryRecord);
  --completionDepth_;
}

void RequestEngine::handleCompletion(ArmRequest* libraryRecord) {
  // This completion's own copy: nested message loops (a question, a fault
  // message) may complete other requests before this one is done.
  CompletedRequest done;
  std::memcpy(&done.record, libraryRecord, sizeof done.record);
  libraryRecord->taken = 0;
  done.record.reply[sizeof done.record.reply - 1] = '\0';

  Pending pending;
  {
    std::lock_guard lock(pendingMutex_);
    auto it = pending_.find(keyOf(done.record));
    // A request of a link that was closed since: its completion is dropped.
    if (it == pending_.end()) return;
    pending = std::move(it->second);
    pending_.erase(it);
    if (pending.position) --positionsInFlight_;
  }
  done.owner = pending.owner.data();
  link_.lastReply = done.record;

  if (done.record.status & KELM_STATUS_TIMEOUT) {
    if (pending.retries > 0) {
      // A background request goes again, behind what was sent meanwhile.
      send(pending.owner.data(), done.record.command, pending.handler, done.record.replyLength,
           done.record.timeoutMs, pending.retries - 1, false, true, true);
      dispatchButtons();
      return;
    }
    failures_.closeLink();
    if (!link_.timeoutPromptOpen) {
      snapshot_ = Snapshot{done.record, pending.handler, pending.position, pending.resendable};
      failures_.askTimeoutQuestion(RequestFailure::noReply);
    }
    return;
  }
  // Replies the library asked for again without a word still show in the log.
  if (pending.position && done.record.missed > 0)
    noteSilentRetries(Failure::missing, done.record.missed);
  if (pending.handler && pending.handler(done) != 0) {
    if (pending.position && retryRejectedPosition(done, pending.handler)) {
      dispatchButtons();
      return;
    }
    rejectedPositions_ = 0;
    failures_.closeLink();
    if (link_.timeoutPromptOpen) return;
    snapshot_ = Snapshot{done.record, pending.handler, pending.position, pending.resendable};
    failures_.askTimeoutQuestion(RequestFailure::rejected);
  } else if (pending.position) {
    rejectedPositions_ = 0;
  }
  dispatchButtons();
}

bool RequestEngine::retryRejectedPosition(const CompletedRequest& done,
                                          const ReplyHandler& handler) {
  // A garbled or short reply is a failed attempt like a missing one: sent
  // again within the request's retries, so one bad reply among many never
  // puts the question on screen.
  if (++rejectedPositions_ > done.record.retries) {
    rejectedPositions_ = 0;
    return false;
  }
  noteSilentRetries(Failure::unreadable);
  // The handler may have armed the next request before it rejected the
  // numbers; then that one carries the chain.
  if (outstandingPositionRequests() == 0)
    send(window_.data(), done.record.command, handler, done.record.replyLength,
         done.record.timeoutMs, done.record.retries, true);
  return true;
}

void RequestEngine::noteSilentRetries(Failure failure, uint32_t count) {
  (failure == Failure::missing ? silentMissing_ : silentUnreadable_) += count;
  const auto now = std::chrono::steady_clock::now();
  if (retryLineWritten_ && now - *retryLineWritten_ < std::chrono::minutes(1)) return;
  writeRetryLine();
  retryLineWritten_ = now;
}

void RequestEngine::writeRetryLine() {
  if (silentMissing_ == 0 && silentUnreadable_ == 0) return;
  const QDateTime time = QDateTime::currentDateTime();
  const QByteArray line =
      QString::asprintf(
          "RETRY: DATE: %02d-%02d-%02d, TIME: %02d:%02d:%02d, %u missing and %u unreadable "
          "position replies sent again without asking\r\n",
          time.date().month(), time.date().day(), time.date().year() % 100, time.time().hour(),
          time.time().minute(), time.time().second(), silentMissing_, silentUnreadable_)
          .toLatin1();
  appendFaultLogEntry(faultLogPath(), line);
  silentMissing_ = 0;
  silentUnreadable_ = 0;
}

void RequestEngine::dispatchButtons() {
  if (hooks_.dispatchButtons) hooks_.dispatchButtons();
}
