#include "link/link_session.h"

SessionState sessionState(const LinkState& link) {
  if (link.timeoutPromptOpen) return SessionState::timeoutQuestion;
  if (link.gettingControl) return SessionState::gettingControl;
  if (link.online) return SessionState::online;
  if (link.modalTaskActive) return SessionState::released;
  if (link.pollingSuspended) return SessionState::suspended;
  return SessionState::offline;
}

void applySessionEvent(LinkState& link, SessionEvent event) {
  switch (event) {
    case SessionEvent::controlStarted:
      link.gettingControl = true;
      break;
    case SessionEvent::controlGranted:
      link.gettingControl = false;
      link.quietRetry = false;
      link.offlineChosen = false;
      link.controlRetry = false;
      link.online = true;
      link.controlFailures = 0;
      // Polling may have been suspended by a focus release since the request;
      // control is held again, so the chain carries on.
      link.pollingSuspended = false;
      link.resendPending = false;
      break;
    case SessionEvent::controlGrantedToTask:
      link.gettingControl = false;
      link.quietRetry = false;
      link.offlineChosen = false;
      link.controlRetry = false;
      link.online = true;
      link.controlFailures = 0;
      break;
    case SessionEvent::controlRefused:
      link.gettingControl = false;
      link.quietRetry = false;
      link.online = false;
      link.resendPending = false;
      // The next activation change only releases the arm.
      link.ignoreNextActivation = true;
      // The first failure of a series is retried; after it, retries go on
      // while the operator has not chosen to run off line nor handed the arm
      // to a modal task.
      link.controlRetry =
          link.controlFailures++ == 0 || (!link.offlineChosen && !link.modalTaskActive);
      break;
    case SessionEvent::statusRefused:
      link.online = false;
      link.resendPending = false;
      link.controlRetry = true;
      break;
    case SessionEvent::timerRetrying:
      // Retries after a series of failures run in the background: the title
      // keeps saying why the arm is off line.
      link.quietRetry = link.controlFailures > 1;
      break;
    case SessionEvent::timerRetried:
      link.controlRetry = false;
      break;
    case SessionEvent::timerRetryRefused:
      link.quietRetry = false;
      break;
    case SessionEvent::retakeFailed:
      link.controlRetry = true;
      break;
    case SessionEvent::questionOpened:
      link.timeoutPromptOpen = true;
      break;
    case SessionEvent::retryAnswered:
      link.timeoutPromptOpen = false;
      link.resendPending = true;
      break;
    case SessionEvent::abortAnswered:
      link.timeoutPromptOpen = false;
      link.offlineChosen = true;
      link.online = false;
      break;
    case SessionEvent::ignoreAnswered:
      link.timeoutPromptOpen = false;
      break;
    case SessionEvent::activationReleased:
      link.pollingSuspended = true;
      link.controlRetry = false;
      link.online = false;
      // A control request still out is abandoned with the link: the title says off line.
      link.gettingControl = false;
      break;
    case SessionEvent::activationSeen:
      link.ignoreNextActivation = false;
      break;
    case SessionEvent::releasedForTask:
      link.modalTaskActive = true;
      link.online = false;
      break;
    case SessionEvent::taskEnded:
      link.modalTaskActive = false;
      break;
    case SessionEvent::commSettingsClosed:
      link.modalTaskActive = false;
      link.controlRetry = false;
      break;
    case SessionEvent::reset:
      link.pollingSuspended = true;
      link.online = false;
      link.gettingControl = false;
      // Control is asked for again once the controller has restarted.
      link.controlRetry = true;
      break;
    case SessionEvent::wentOffline:
      link.offlineChosen = true;
      link.controlRetry = false;
      link.online = false;
      break;
    case SessionEvent::connectRequested:
      link.offlineChosen = false;
      link.controlFailures = 0;
      link.controlRetry = false;
      break;
    case SessionEvent::linkClosed:
      link.gettingControl = false;
      link.quietRetry = false;
      break;
  }
}
