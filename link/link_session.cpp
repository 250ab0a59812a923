#include "link/link_session.h"

#include <array>
#include <cstddef>

namespace {

// What an event does to one stored part: leaves it, sets it or clears it.
enum class Change : unsigned char { keep, set, clear };
constexpr Change o = Change::keep;
constexpr Change S = Change::set;
constexpr Change C = Change::clear;

// The stored parts the table changes, in the order of its columns.
constexpr std::array<bool LinkState::*, 10> kParts{
    &LinkState::online,           &LinkState::gettingControl,    &LinkState::quietRetry,
    &LinkState::offlineChosen,    &LinkState::controlRetry,      &LinkState::resendPending,
    &LinkState::pollingSuspended, &LinkState::timeoutPromptOpen, &LinkState::ignoreNextActivation,
    &LinkState::modalTaskActive,
};

struct EventRow {
  SessionEvent event;
  std::array<Change, kParts.size()> changes;
};

// One row an event, in the order of SessionEvent. The parts whose new value
// depends on others (the control retry after a refusal, the quiet retry) and
// the failure count follow in applySessionEvent.
constexpr EventRow kEvents[] = {
    // clang-format off
    //                                   online getting quiet chosen retry resend suspend prompt ignore modal
    {SessionEvent::controlStarted,       {o,     S,      o,    o,     o,    o,     o,      o,     o,     o}},
    // Polling may have been suspended by a focus release since the request;
    // control is held again, so the chain carries on.
    {SessionEvent::controlGranted,       {S,     C,      C,    C,     C,    C,     C,      o,     o,     o}},
    {SessionEvent::controlGrantedToTask, {S,     C,      C,    C,     C,    o,     o,      o,     o,     o}},
    // The next activation change only releases the arm.
    {SessionEvent::controlRefused,       {C,     C,      C,    o,     o,    C,     o,      o,     S,     o}},
    {SessionEvent::statusRefused,        {C,     o,      o,    o,     S,    C,     o,      o,     o,     o}},
    {SessionEvent::timerRetrying,        {o,     o,      o,    o,     o,    o,     o,      o,     o,     o}},
    {SessionEvent::timerRetried,         {o,     o,      o,    o,     C,    o,     o,      o,     o,     o}},
    {SessionEvent::timerRetryRefused,    {o,     o,      C,    o,     o,    o,     o,      o,     o,     o}},
    {SessionEvent::retakeFailed,         {o,     o,      o,    o,     S,    o,     o,      o,     o,     o}},
    {SessionEvent::questionOpened,       {o,     o,      o,    o,     o,    o,     o,      S,     o,     o}},
    {SessionEvent::retryAnswered,        {o,     o,      o,    o,     o,    S,     o,      C,     o,     o}},
    {SessionEvent::abortAnswered,        {C,     o,      o,    S,     o,    o,     o,      C,     o,     o}},
    {SessionEvent::ignoreAnswered,       {o,     o,      o,    o,     o,    o,     o,      C,     o,     o}},
    // A control request still out is abandoned with the link: the title says off line.
    {SessionEvent::activationReleased,   {C,     C,      o,    o,     C,    o,     S,      o,     o,     o}},
    {SessionEvent::activationSeen,       {o,     o,      o,    o,     o,    o,     o,      o,     C,     o}},
    {SessionEvent::releasedForTask,      {C,     o,      o,    o,     o,    o,     o,      o,     o,     S}},
    {SessionEvent::taskEnded,            {o,     o,      o,    o,     o,    o,     o,      o,     o,     C}},
    {SessionEvent::commSettingsClosed,   {o,     o,      o,    o,     C,    o,     o,      o,     o,     C}},
    // Control is asked for again once the controller has restarted.
    {SessionEvent::reset,                {C,     C,      o,    o,     S,    o,     S,      o,     o,     o}},
    {SessionEvent::wentOffline,          {C,     o,      o,    S,     C,    o,     o,      o,     o,     o}},
    {SessionEvent::connectRequested,     {o,     o,      o,    C,     C,    o,     o,      o,     o,     o}},
    {SessionEvent::linkClosed,           {o,     C,      C,    o,     o,    o,     o,      o,     o,     o}},
    // clang-format on
};

constexpr bool rowsInEventOrder() {
  for (std::size_t i = 0; i < std::size(kEvents); ++i)
    if (static_cast<std::size_t>(kEvents[i].event) != i) return false;
  return true;
}
static_assert(rowsInEventOrder(), "one row an event, in the order of SessionEvent");
static_assert(std::size(kEvents) == static_cast<std::size_t>(SessionEvent::linkClosed) + 1,
              "every event has its row");

}  // namespace

SessionState sessionState(const LinkState& link) {
  if (link.timeoutPromptOpen) return SessionState::timeoutQuestion;
  if (link.gettingControl) return SessionState::gettingControl;
  if (link.online) return SessionState::online;
  if (link.modalTaskActive) return SessionState::released;
  if (link.pollingSuspended) return SessionState::suspended;
  return SessionState::offline;
}

void applySessionEvent(LinkState& link, SessionEvent event) {
  const EventRow& row = kEvents[static_cast<std::size_t>(event)];
  for (std::size_t i = 0; i < kParts.size(); ++i)
    if (row.changes[i] != Change::keep) link.*kParts[i] = row.changes[i] == Change::set;
  switch (event) {
    case SessionEvent::controlGranted:
    case SessionEvent::controlGrantedToTask:
    case SessionEvent::connectRequested:
      link.controlFailures = 0;
      break;
    case SessionEvent::controlRefused:
      // The first failure of a series is retried; after it, retries go on
      // while the operator has not chosen to run off line nor handed the arm
      // to a modal task.
      link.controlRetry =
          link.controlFailures++ == 0 || (!link.offlineChosen && !link.modalTaskActive);
      break;
    case SessionEvent::timerRetrying:
      // Retries after a series of failures run in the background: the title
      // keeps saying why the arm is off line.
      link.quietRetry = link.controlFailures > 1;
      break;
    default:
      break;
  }
}
