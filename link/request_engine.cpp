#include "link/request_engine.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <QDateTime>
#include <QGuiApplication>
#include <QThread>

#include "config/settings_record.h"
#include "link/link_session.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace {

// Text entries of the link.
constexpr int kOfflineTitle = 156;
constexpr int kGettingControlTitle = 157;
constexpr int kOnlineTitle = 158;
constexpr int kResetQuestion = 164;
constexpr int kTimeoutQuestion = 166;
constexpr int kCaption = 167;
constexpr int kArmNotConnected = 168;
constexpr int kPortUnavailable = 169;
constexpr int kGettingInfo = 303;

// Link timer periods.
constexpr int kConnectedTick = 110;
constexpr int kFirstRetry = 500;
constexpr int kRetry = 1000;
constexpr int kResetRetry = 2000;

// The library calls the control callback on the window's thread with no
// context of its own; it reaches the engine of the running program.
RequestEngine* controlTarget = nullptr;

extern "C" void controlCallbackPlain(uint32_t status) {
  if (controlTarget) controlTarget->onControlResult(status, nullptr);
}

extern "C" void controlCallbackEx(CommSettings* settings) {
  if (controlTarget && settings) controlTarget->onControlResult(0, settings);
}

uintptr_t keyOf(const ArmRequest& record) {
  return reinterpret_cast<uintptr_t>(record.owner);
}

}  // namespace

RequestEngine::RequestEngine(CommLibrary& library, SettingsRecord& settings, LinkState& link,
                             PositionSample& sample, UnitChangeFlags& units, FaultLog& faultLog,
                             QObject* parent)
    : QObject(parent),
      library_(library),
      settings_(settings),
      link_(link),
      sample_(sample),
      units_(units),
      faultLog_(faultLog),
      linkTimer_(this) {
  controlTarget = this;
  connect(&linkTimer_, &QTimer::timeout, this, &RequestEngine::onLinkTimer);
  link_.offlineText = res::loadText(kOfflineTitle);
  link_.gettingControlText = res::loadText(kGettingControlTitle);
  link_.onlineText = res::loadText(kOnlineTitle);
}

RequestEngine::~RequestEngine() {
  if (controlTarget == this) controlTarget = nullptr;
}

void RequestEngine::setWindow(QObject* window, QWidget* ownerWidget) {
  window_ = window;
  windowHandle_ = static_cast<KelmWindow>(window);
  ownerWidget_ = ownerWidget;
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

int RequestEngine::send(QObject* owner, const char* command, ReplyHandler handler,
                        uint32_t replyLength, uint32_t timeoutMs, uint32_t retries, bool position,
                        bool resendable) {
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
  record.retries = retries;
  record.replyLength = replyLength;
  std::strncpy(record.command, command ? command : "", sizeof record.command - 1);
  record.mode = record.command[0] != '\0' && record.command[1] == 'O' ? 3u : 0u;
  // The owner slot carries the request's key; the owner itself is watched here,
  // so a reply for a window that has closed never reaches it.
  uintptr_t key;
  {
    std::lock_guard lock(pendingMutex_);
    key = nextKey_++;
    pending_.emplace(key,
                     Pending{QPointer<QObject>(owner), std::move(handler), position, resendable});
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

void RequestEngine::pollNext(QObject* owner) {
  settings_.modes.triggerMode = settings_.modes.requestedTriggerMode;
  if (link_.pollingSuspended) return;
  {
    // One position request at a time, whoever asks.
    std::lock_guard lock(pendingMutex_);
    if (positionsInFlight_ > 0) return;
  }
  const TriggerMode trigger = settings_.modes.triggerMode;
  PositionTask* task = tasks_.current(settings_.modes);
  PositionRequest request =
      task ? task->positionRequest(trigger) : triggerPositionRequest(*this, trigger);
  const CommandSpec& command = request.command ? *request.command : positionCommandFor(trigger);
  // The time-out follows from the reply's length on the line (time-out 0 is
  // derived): a fixed second would hide every button press shorter than that
  // behind one dropped reply, while the round trip takes 79 ms at 9600 baud.
  send(request.owner ? request.owner : owner, command.text, std::move(request.handler),
       command.replyLength, 0, command.retries, true);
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
    closeLink();
    if (!link_.timeoutPromptOpen) {
      snapshot_ = Snapshot{done.record, pending.handler, pending.position, pending.resendable};
      askTimeoutQuestion(QuestionVariant::timeout);
    }
    return;
  }
  if (pending.handler && pending.handler(done) != 0) {
    if (pending.position && retryRejectedPosition(done, pending.handler)) {
      dispatchButtons();
      return;
    }
    rejectedPositions_ = 0;
    closeLink();
    if (link_.timeoutPromptOpen) return;
    snapshot_ = Snapshot{done.record, pending.handler, pending.position, pending.resendable};
    askTimeoutQuestion(QuestionVariant::handler);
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
  noteSilentRetry();
  // The handler may have armed the next request before it rejected the
  // numbers; then that one carries the chain.
  if (outstandingPositionRequests() == 0)
    send(window_.data(), done.record.command, handler, done.record.replyLength,
         done.record.timeoutMs, done.record.retries, true);
  return true;
}

void RequestEngine::noteSilentRetry() {
  ++silentRetries_;
  const auto now = std::chrono::steady_clock::now();
  if (retryLineWritten_ && now - *retryLineWritten_ < std::chrono::minutes(1)) return;
  writeRetryLine();
  retryLineWritten_ = now;
}

void RequestEngine::writeRetryLine() {
  if (silentRetries_ == 0) return;
  const QDateTime time = QDateTime::currentDateTime();
  const QByteArray line =
      QString::asprintf(
          "RETRY: DATE: %02d-%02d-%02d, TIME: %02d:%02d:%02d, %u unreadable "
          "replies sent again without asking\r\n",
          time.date().month(), time.date().day(), time.date().year() % 100, time.time().hour(),
          time.time().minute(), time.time().second(), silentRetries_)
          .toLatin1();
  appendFaultLogEntry(faultLogPath(), line);
  silentRetries_ = 0;
}

void RequestEngine::askTimeoutQuestion(QuestionVariant variant) {
  applySessionEvent(link_, SessionEvent::questionOpened);
  const int answer =
      platform::messageBox(ownerWidget_, res::loadText(kTimeoutQuestion), res::loadText(kCaption),
                           platform::MB_ABORTRETRYIGNORE | platform::MB_ICONEXCLAMATION |
                               platform::MB_DEFBUTTON2 | platform::MB_TASKMODAL);
  switch (answer) {
    case platform::IDRETRY:
      applySessionEvent(link_, SessionEvent::retryAnswered);
      if (requestControl() == 0 && variant == QuestionVariant::timeout) updateTitle();
      break;
    case platform::IDABORT:
      applySessionEvent(link_, SessionEvent::abortAnswered);
      updateTitle();
      if (variant == QuestionVariant::handler) closeLink();
      break;
    default:  // Ignore
      applySessionEvent(link_, SessionEvent::ignoreAnswered);
      requestControl();
      break;
  }
}

void RequestEngine::dispatchButtons() {
  if (hooks_.dispatchButtons) hooks_.dispatchButtons();
}

void RequestEngine::closeLink() {
  library_.closeComm(static_cast<KelmWindow>(window_.data()));
  {
    std::lock_guard lock(pendingMutex_);
    pending_.clear();
    positionsInFlight_ = 0;
  }
  applySessionEvent(link_, SessionEvent::linkClosed);
  // The replies of a running fault collection will not come any more.
  if (faultLog_.collecting) {
    faultLog_.clearCollection();
    ++faultLog_.collectionNumber;
  }
}

// ---------------------------------------------------------------- control

int RequestEngine::requestControl() {
  if (!link_.quietRetry) setCaption(link_.gettingControlText);
  const KelmWindow window = static_cast<KelmWindow>(window_.data());
  int32_t result;
  if (library_.usesExForm()) {
    commSettings_ = CommSettings{};
    commSettings_.size = sizeof(CommSettings);
    commSettings_.baud = settings_.user.baud;
    commSettings_.dataBits = settings_.user.dataBits;
    commSettings_.stopBits = settings_.user.stopBits;
    commSettings_.port = settings_.user.port;
    commSettings_.parity = static_cast<int32_t>(static_cast<unsigned char>(settings_.user.parity));
    result = library_.getControlEx(window, &commSettings_, &controlCallbackEx);
  } else {
    result = library_.getControl(window, settings_.user.port, &controlCallbackPlain);
  }
  // The library reports the outcome later, when it started the request.
  if (library_.hasControl() && result == 0) applySessionEvent(link_, SessionEvent::controlStarted);
  return result;
}

void RequestEngine::onControlResult(uint32_t status, const CommSettings* ex) {
  // An outcome nobody waits for any more (the link was released since, or a
  // second request's outcome after the first one's) changes nothing.
  if (!link_.gettingControl) return;

  startLinkTimer(kConnectedTick);
  link_.onlineText = res::loadText(kOnlineTitle);

  uint32_t result = status;
  if (ex) {
    result = static_cast<uint32_t>(ex->status);
    if (result == 0) {
      settings_.user.port = ex->port;
      settings_.user.baud = ex->baud;
      settings_.user.parity = static_cast<char>(ex->parity);
      settings_.user.dataBits = ex->dataBits;
      settings_.user.stopBits = ex->stopBits;
    }
  }

  if (result != 0) {
    applySessionEvent(link_, SessionEvent::controlRefused);
    link_.offlineReason.clear();
    if (result & KELM_STATUS_NOT_CONNECTED) link_.offlineReason = res::loadText(kArmNotConnected);
    if (result & KELM_STATUS_PORT_UNAVAILABLE)
      link_.offlineReason = res::loadText(kPortUnavailable);
    updateTitle(link_.offlineReason);
    // The first failure of a series is retried half a second later; after
    // that, while the operator has not chosen to run off line (nor handed the
    // arm to a modal task), at the retry period until the arm answers: a
    // cable pulled for a few seconds comes back by itself.
    if (link_.controlRetry) startLinkTimer(link_.controlFailures == 1 ? kFirstRetry : kRetry);
    return;
  }

  QObject* main = window_.data();
  PositionTask* task = tasks_.current(settings_.modes);
  const bool restarts = task && task->restartsOnControl();
  const bool resend = link_.resendPending;
  applySessionEvent(link_,
                    restarts ? SessionEvent::controlGrantedToTask : SessionEvent::controlGranted);
  if (restarts) {
    updateTitle();
    sendRequest(main, cmd::idle, nullptr);
    sendRequest(main, cmd::status, statusHandler());
    PositionRequest request = task->positionRequest(settings_.modes.triggerMode);
    if (request.command)
      sendRequest(request.owner ? request.owner : main, *request.command,
                  std::move(request.handler));
  } else if (resend) {
    updateTitle();
    const Snapshot again = snapshot_;
    if (again.resendable)
      send(main, again.record.command, again.handler, again.record.replyLength,
           again.record.timeoutMs, 0, again.position);
    // A position request restarts the chain through its handler; anything else
    // would leave the arm on line with nothing polling.
    if (!again.position || !again.resendable) pollNext(main);
  } else {
    updateTitle();
    if (sendRequest(main, cmd::status, statusHandler()) == 0) {
      applySessionEvent(link_, SessionEvent::statusRefused);
      updateTitle();
      startLinkTimer(kRetry);
      return;
    }
    pollNext(main);
  }
  startLinkTimer(kConnectedTick);
}

void RequestEngine::startLinkTimer(int ms) {
  linkTimer_.start(ms);
}

// ---------------------------------------------------------------- timer, focus, tasks

void RequestEngine::onLinkTimer() {
  pollFaultLog();
  if (link_.controlRetry && !link_.online && library_.hasControl()) {
    // Retries after a series of failures run in the background: the title
    // keeps saying why the arm is off line ("Arm not connected").
    applySessionEvent(link_, SessionEvent::timerRetrying);
    if (requestControl() == 0) {
      if (!link_.quietRetry) setCaption(link_.gettingControlText);
      applySessionEvent(link_, SessionEvent::timerRetried);
    } else {
      applySessionEvent(link_, SessionEvent::timerRetryRefused);
    }
  }
  if (link_.online) {
    if (hooks_.refreshBufferHeader) hooks_.refreshBufferHeader();
    const bool readoutRefreshed = hooks_.refreshReadout && hooks_.refreshReadout();
    if (!readoutRefreshed) units_.unitsChanged = false;
    dispatchButtons();
  }
}

void RequestEngine::onActivateApp(bool active) {
  if (!settings_.user.closeCommsOutOfFocus) return;
  if (active && !link_.modalTaskActive && !link_.ignoreNextActivation) {
    if (requestControl() == 0) updateTitle();
  } else if (active && !link_.modalTaskActive && (link_.online || link_.gettingControl)) {
    // The first activation after start or after a failed control result: an
    // arm that is on line or being taken is left alone, whichever came first.
  } else {
    applySessionEvent(link_, SessionEvent::activationReleased);
    updateTitle();
    closeLink();
  }
  applySessionEvent(link_, SessionEvent::activationSeen);
}

void RequestEngine::followApplicationState() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  connect(app, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { onActivateApp(state == Qt::ApplicationActive); });
}

bool RequestEngine::releaseArm() {
  const bool wasOnline = link_.online;
  applySessionEvent(link_, SessionEvent::releasedForTask);
  if (wasOnline) {
    closeLink();
    updateTitle();
  }
  return wasOnline;
}

void RequestEngine::retakeArm(bool wasOnline) {
  applySessionEvent(link_, SessionEvent::taskEnded);
  if (!wasOnline) return;
  if (requestControl() == 0) {
    updateTitle();
  } else {
    startLinkTimer(kRetry);
    applySessionEvent(link_, SessionEvent::retakeFailed);
  }
}

void RequestEngine::resetController() {
  const int answer = platform::messageBox(
      ownerWidget_, res::loadText(kResetQuestion), res::loadText(kCaption),
      platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
  if (answer != platform::IDYES) return;
  sendRequest(window_.data(), cmd::resetController, acceptHandler());
  setCaption(link_.offlineText);
  std::this_thread::sleep_for(std::chrono::milliseconds(resetWaitMs_));
  applySessionEvent(link_, SessionEvent::reset);
  updateTitle();
  closeLink();
  startLinkTimer(kResetRetry);
}

void RequestEngine::openCommSettings() {
  const int32_t port = library_.commDialogBox(static_cast<KelmWindow>(window_.data()));
  applySessionEvent(link_, SessionEvent::commSettingsClosed);
  if (port == 0) return;
  settings_.user.port = port;
  if (!link_.online)
    requestControl();
  else
    sendRequest(window_.data(), cmd::portParameters,
                [this](CompletedRequest& r) { return onPortParameterReply(r); });
}

void RequestEngine::goOffline() {
  applySessionEvent(link_, SessionEvent::wentOffline);
  closeLink();
  updateTitle();
}

void RequestEngine::connectNow() {
  applySessionEvent(link_, SessionEvent::connectRequested);
  if (link_.online || link_.gettingControl) return;
  if (requestControl() == 0) updateTitle();
}

void RequestEngine::shutdown() {
  linkTimer_.stop();
  writeRetryLine();
  {
    std::lock_guard lock(pendingMutex_);
    pending_.clear();
    positionsInFlight_ = 0;
  }
  // The session may end inside a box that a completion opened (SIGTERM, the
  // window closed): that completion event belongs to the module and is deleted
  // only after its delivery returns. The module then stays loaded until the
  // library itself goes; from now on only the do-nothing functions are called.
  if (completionDepth_ > 0 || QThread::currentThread()->loopLevel() > 1)
    library_.unbind();
  else
    library_.unload();
}

// ---------------------------------------------------------------- title

void RequestEngine::setCaption(const QString& caption) {
  if (!window_) return;
  link_.title = caption;
  window_->setProperty("windowTitle", caption);
}

void RequestEngine::updateTitle(const QString& reason) {
  if (!window_) return;
  QString caption;
  {
    std::lock_guard lock(titleMutex_);
    if (link_.online) {
      const QString info =
          link_.titleInfo.isEmpty() ? res::loadText(kGettingInfo) : link_.titleInfo;
      caption = link_.onlineText + QStringLiteral(" - [") + info + QLatin1Char(']');
    } else if (link_.gettingControl && !link_.quietRetry) {
      // While control is being obtained the caption says so, without the file name.
      caption = link_.gettingControlText;
    } else if (const QString why =
                   reason.isEmpty() && link_.quietRetry ? link_.offlineReason : reason;
               !why.isEmpty()) {
      caption = link_.offlineText + QStringLiteral(" - [") + why + QLatin1Char(']');
    } else {
      caption = link_.offlineText;
    }
    if (link_.online || !link_.gettingControl || link_.quietRetry) {
      const QString file = hooks_.dataFileName ? hooks_.dataFileName() : QString();
      if (!file.isEmpty()) caption += QStringLiteral(" - \"") + file + QLatin1Char('"');
    }
  }
  setCaption(caption);
}
