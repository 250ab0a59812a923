#include "link/session_control.h"

#include <chrono>
#include <thread>

#include <QGuiApplication>
#include <QThread>

#include "config/settings_record.h"
#include "link/fault_report.h"
#include "link/link_session.h"
#include "link/position_polling.h"
#include "link/status_replies.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace {

// Link timer periods.
constexpr int kConnectedTick = 110;
constexpr int kFirstRetry = 500;
constexpr int kRetry = 1000;
constexpr int kResetRetry = 2000;

}  // namespace

SessionControl::SessionControl(CommLibrary& library, SettingsRecord& settings, LinkState& link,
                               UnitChangeFlags& units, LinkHooks& hooks, RequestEngine& requests,
                               PositionPolling& polling, StatusReplies& replies,
                               FaultReporter& faults, QObject* parent)
    : QObject(parent),
      library_(library),
      settings_(settings),
      link_(link),
      units_(units),
      hooks_(hooks),
      requests_(requests),
      polling_(polling),
      replies_(replies),
      faults_(faults),
      linkTimer_(this) {
  connect(&linkTimer_, &QTimer::timeout, this, &SessionControl::onLinkTimer);
  link_.offlineText = res::loadText(res::text::offlineTitle);
  link_.gettingControlText = res::loadText(res::text::gettingControlTitle);
  link_.onlineText = res::loadText(res::text::onlineTitle);
}

SessionControl::~SessionControl() {
  // An outcome that comes after this has nobody to reach.
  library_.dropControlOutcome();
}

void SessionControl::setWindow(QObject* window, QWidget* ownerWidget) {
  window_ = window;
  ownerWidget_ = ownerWidget;
}

// ---------------------------------------------------------------- failures

void SessionControl::askTimeoutQuestion(RequestFailure failure) {
  applySessionEvent(link_, SessionEvent::questionOpened);
  const int answer = platform::messageBox(
      ownerWidget_, res::loadText(res::text::timeoutQuestion), res::loadText(res::text::caption),
      platform::MB_ABORTRETRYIGNORE | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2 |
          platform::MB_TASKMODAL);
  switch (answer) {
    case platform::IDRETRY:
      applySessionEvent(link_, SessionEvent::retryAnswered);
      if (requestControl() == 0 && failure == RequestFailure::noReply) updateTitle();
      break;
    case platform::IDABORT:
      applySessionEvent(link_, SessionEvent::abortAnswered);
      updateTitle();
      if (failure == RequestFailure::rejected) closeLink();
      break;
    default:  // Ignore
      applySessionEvent(link_, SessionEvent::ignoreAnswered);
      requestControl();
      break;
  }
}

void SessionControl::dispatchButtons() {
  if (hooks_.dispatchButtons) hooks_.dispatchButtons();
}

void SessionControl::closeLink() {
  library_.closeComm(static_cast<KelmWindow>(window_.data()));
  requests_.dropOutstanding();
  applySessionEvent(link_, SessionEvent::linkClosed);
  faults_.abandonCollection();
}

// ---------------------------------------------------------------- control

int SessionControl::requestControl() {
  if (!link_.quietRetry) setCaption(link_.gettingControlText);
  const KelmWindow window = static_cast<KelmWindow>(window_.data());
  auto outcome = [this](uint32_t status, const CommSettings* settings) {
    onControlResult(status, settings);
  };
  int32_t result;
  if (library_.usesExForm()) {
    commSettings_ = CommSettings{};
    commSettings_.size = sizeof(CommSettings);
    commSettings_.baud = settings_.user.baud;
    commSettings_.dataBits = settings_.user.dataBits;
    commSettings_.stopBits = settings_.user.stopBits;
    commSettings_.port = settings_.user.port;
    commSettings_.parity = static_cast<int32_t>(static_cast<unsigned char>(settings_.user.parity));
    result = library_.requestControlEx(window, &commSettings_, outcome);
  } else {
    result = library_.requestControl(window, settings_.user.port, outcome);
  }
  // The library reports the outcome later, when it started the request.
  if (library_.hasControl() && result == 0) applySessionEvent(link_, SessionEvent::controlStarted);
  return result;
}

void SessionControl::onControlResult(uint32_t status, const CommSettings* ex) {
  // An outcome nobody waits for any more (the link was released since, or a
  // second request's outcome after the first one's) changes nothing.
  if (!link_.gettingControl) return;

  startLinkTimer(kConnectedTick);
  link_.onlineText = res::loadText(res::text::onlineTitle);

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
    if (result & KELM_STATUS_NOT_CONNECTED)
      link_.offlineReason = res::loadText(res::text::armNotConnected);
    if (result & KELM_STATUS_PORT_UNAVAILABLE)
      link_.offlineReason = res::loadText(res::text::portUnavailable);
    updateTitle(link_.offlineReason);
    // The first failure of a series is retried half a second later; after
    // that, while the operator has not chosen to run off line (nor handed the
    // arm to a modal task), at the retry period until the arm answers: a
    // cable pulled for a few seconds comes back by itself.
    if (link_.controlRetry) startLinkTimer(link_.controlFailures == 1 ? kFirstRetry : kRetry);
    return;
  }

  QObject* main = window_.data();
  PositionTask* task = polling_.tasks().current(settings_.modes);
  const bool restarts = task && task->restartsOnControl();
  const bool resend = link_.resendPending;
  applySessionEvent(link_,
                    restarts ? SessionEvent::controlGrantedToTask : SessionEvent::controlGranted);
  if (restarts) {
    updateTitle();
    requests_.sendRequest(main, cmd::idle, nullptr);
    requests_.sendRequest(main, cmd::status, replies_.statusHandler());
    PositionRequest request = task->positionRequest(settings_.modes.triggerMode);
    if (request.command)
      requests_.sendRequest(request.owner ? request.owner : main, *request.command,
                            std::move(request.handler));
  } else if (resend) {
    updateTitle();
    // A position request restarts the chain through its handler; anything else
    // would leave the arm on line with nothing polling.
    if (!requests_.resendFailed(main)) polling_.pollNext(main);
  } else {
    updateTitle();
    if (requests_.sendRequest(main, cmd::status, replies_.statusHandler()) == 0) {
      applySessionEvent(link_, SessionEvent::statusRefused);
      updateTitle();
      startLinkTimer(kRetry);
      return;
    }
    polling_.pollNext(main);
  }
  startLinkTimer(kConnectedTick);
  emit controlGained();
}

void SessionControl::startLinkTimer(int ms) {
  linkTimer_.start(ms);
}

// ---------------------------------------------------------------- timer, focus, tasks

void SessionControl::onLinkTimer() {
  faults_.pollFaultLog();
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

void SessionControl::onActivateApp(bool active) {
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

void SessionControl::followApplicationState() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  connect(app, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { onActivateApp(state == Qt::ApplicationActive); });
}

bool SessionControl::releaseArm() {
  const bool wasOnline = link_.online;
  applySessionEvent(link_, SessionEvent::releasedForTask);
  if (wasOnline) {
    closeLink();
    updateTitle();
  }
  return wasOnline;
}

void SessionControl::retakeArm(bool wasOnline) {
  applySessionEvent(link_, SessionEvent::taskEnded);
  if (!wasOnline) return;
  if (requestControl() == 0) {
    updateTitle();
  } else {
    startLinkTimer(kRetry);
    applySessionEvent(link_, SessionEvent::retakeFailed);
  }
}

void SessionControl::resetController() {
  const int answer = platform::messageBox(
      ownerWidget_, res::loadText(res::text::resetQuestion), res::loadText(res::text::caption),
      platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
  if (answer != platform::IDYES) return;
  requests_.sendRequest(window_.data(), cmd::resetController, RequestEngine::acceptHandler());
  setCaption(link_.offlineText);
  std::this_thread::sleep_for(std::chrono::milliseconds(resetWaitMs_));
  applySessionEvent(link_, SessionEvent::reset);
  updateTitle();
  closeLink();
  startLinkTimer(kResetRetry);
}

void SessionControl::openCommSettings() {
  const int32_t port = library_.commDialogBox(static_cast<KelmWindow>(window_.data()));
  applySessionEvent(link_, SessionEvent::commSettingsClosed);
  if (port == 0) return;
  settings_.user.port = port;
  if (!link_.online)
    requestControl();
  else
    requests_.sendRequest(window_.data(), cmd::portParameters,
                          [this](CompletedRequest& r) { return replies_.onPortParameterReply(r); });
}

void SessionControl::goOffline() {
  applySessionEvent(link_, SessionEvent::wentOffline);
  closeLink();
  updateTitle();
}

void SessionControl::connectNow() {
  applySessionEvent(link_, SessionEvent::connectRequested);
  if (link_.online || link_.gettingControl) return;
  if (requestControl() == 0) updateTitle();
}

void SessionControl::shutdown() {
  linkTimer_.stop();
  requests_.writeRetryLine();
  requests_.dropOutstanding();
  // The session may end inside a box that a completion opened (SIGTERM, the
  // window closed): that completion event belongs to the module and is deleted
  // only after its delivery returns. The module then stays loaded until the
  // library itself goes; from now on only the do-nothing functions are called.
  if (requests_.inCompletion() || QThread::currentThread()->loopLevel() > 1)
    library_.unbind();
  else
    library_.unload();
}

// ---------------------------------------------------------------- title

void SessionControl::setCaption(const QString& caption) {
  if (!window_) return;
  link_.title = caption;
  window_->setProperty("windowTitle", caption);
}

void SessionControl::updateTitle(const QString& reason) {
  if (!window_) return;
  QString caption;
  {
    std::lock_guard lock(titleMutex_);
    if (link_.online) {
      const QString info =
          link_.titleInfo.isEmpty() ? res::loadText(res::text::gettingInfo) : link_.titleInfo;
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
