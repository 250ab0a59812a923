// The link's session state: every event in every state, and the sequences
// that were once wrong.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "link/link_session.h"

namespace {

using S = SessionState;
using E = SessionEvent;

// The position of a state here is its column in kTable: next[i] is compared with the result of
// starting from kStates[i]. A reordering here needs the same reordering in every row. A seventh
// state also needs a longer Row::next, or the loop would read past its end.
constexpr std::array kStates = {S::offline,  S::gettingControl, S::online,
                                S::released, S::suspended,      S::timeoutQuestion};

// A link in the state, reached as the program reaches it.
LinkState linkIn(S state) {
  // A default LinkState has to count as offline already, since the offline case applies no event
  // and goes straight to the check at the end.
  LinkState link;
  auto apply = [&](std::initializer_list<E> events) {
    for (E e : events) applySessionEvent(link, e);
  };
  // Four of the cases start with this pair. The named list keeps its elements alive until the
  // function returns, so apply can walk it later.
  const std::initializer_list<E> online = {E::controlStarted, E::controlGranted};
  switch (state) {
    case S::offline:
      break;
    case S::gettingControl:
      apply({E::controlStarted});
      break;
    case S::online:
      apply(online);
      break;
    case S::released:
      // By way of online and not from a half-made connection: releasedForTask leaves a link that
      // is still gettingControl where it is.
      apply(online);
      apply({E::releasedForTask});
      break;
    case S::suspended:
      apply(online);
      apply({E::activationReleased});
      break;
    case S::timeoutQuestion:
      apply(online);
      apply({E::questionOpened});
      break;
  }
  // A wrong route is reported here, before the event under test is applied. The check does not
  // stop the test, so the caller still gets the link and may report a second failure that follows
  // from this one.
  EXPECT_EQ(sessionState(link), state);
  return link;
}

// One event with its six expected results. The taskEnded row, for example, takes released to
// offline but leaves suspended as it is.
struct Row {
  E event;
  // The next state from each of kStates, in its order.
  std::array<S, 6> next;
};

// clang-format off
const Row kTable[] = {
    //                          offline            gettingControl     online             released           suspended          timeoutQuestion
    {E::controlStarted,       {S::gettingControl, S::gettingControl, S::gettingControl, S::gettingControl, S::gettingControl, S::timeoutQuestion}},
    {E::controlGranted,       {S::online,         S::online,         S::online,         S::online,         S::online,         S::timeoutQuestion}},
    {E::controlGrantedToTask, {S::online,         S::online,         S::online,         S::online,         S::online,         S::timeoutQuestion}},
    {E::controlRefused,       {S::offline,        S::offline,        S::offline,        S::released,       S::suspended,      S::timeoutQuestion}},
    {E::statusRefused,        {S::offline,        S::gettingControl, S::offline,        S::released,       S::suspended,      S::timeoutQuestion}},
    {E::timerRetried,         {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
    {E::retakeFailed,         {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
    {E::questionOpened,       {S::timeoutQuestion, S::timeoutQuestion, S::timeoutQuestion, S::timeoutQuestion, S::timeoutQuestion, S::timeoutQuestion}},
    {E::retryAnswered,        {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::online}},
    {E::abortAnswered,        {S::offline,        S::gettingControl, S::offline,        S::released,       S::suspended,      S::offline}},
    {E::ignoreAnswered,       {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::online}},
    // A release while control is still being obtained abandons the request.
    {E::activationReleased,   {S::suspended,      S::suspended,      S::suspended,      S::released,       S::suspended,      S::timeoutQuestion}},
    {E::activationSeen,       {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
    {E::releasedForTask,      {S::released,       S::gettingControl, S::released,       S::released,       S::released,       S::timeoutQuestion}},
    {E::taskEnded,            {S::offline,        S::gettingControl, S::online,         S::offline,        S::suspended,      S::timeoutQuestion}},
    {E::commSettingsClosed,   {S::offline,        S::gettingControl, S::online,         S::offline,        S::suspended,      S::timeoutQuestion}},
    {E::reset,                {S::suspended,      S::suspended,      S::suspended,      S::released,       S::suspended,      S::timeoutQuestion}},
    {E::wentOffline,          {S::offline,        S::gettingControl, S::offline,        S::released,       S::suspended,      S::timeoutQuestion}},
    {E::connectRequested,     {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
    {E::timerRetrying,        {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
    {E::timerRetryRefused,    {S::offline,        S::gettingControl, S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
    {E::linkClosed,           {S::offline,        S::offline,        S::online,         S::released,       S::suspended,      S::timeoutQuestion}},
};
// clang-format on

TEST(LinkSession, EveryEventInEveryState) {
  // 22 rows by 6 states make 132 checks. A new event is covered only once it has a row.
  for (const Row& row : kTable) {
    for (std::size_t i = 0; i < kStates.size(); ++i) {
      // A fresh link for each cell, because an event may change flags besides the state, and these
      // would otherwise leak into the next check.
      LinkState link = linkIn(kStates[i]);
      applySessionEvent(link, row.event);
      // The numbers in the message are the enumerators' values, which need not match the row or
      // the column.
      EXPECT_EQ(sessionState(link), row.next[i])
          << "event " << int(row.event) << " in state " << int(kStates[i]);
    }
  }
}

TEST(LinkSession, RetryThenAFocusLossResumesPollingWithTheResendOnceControlIsBack) {
  LinkState link = linkIn(S::timeoutQuestion);
  // The answer brings the state back to online and leaves the re-send pending, so the focus loss
  // that follows meets a link with work still to do.
  applySessionEvent(link, E::retryAnswered);
  EXPECT_TRUE(link.resendPending);
  applySessionEvent(link, E::activationReleased);
  EXPECT_EQ(sessionState(link), S::suspended);
  EXPECT_TRUE(link.resendPending);  // the re-send waits for control
  // Both steps are needed: controlStarted only reaches gettingControl, and it is the grant that
  // ends the suspension and clears the pending re-send.
  applySessionEvent(link, E::controlStarted);
  applySessionEvent(link, E::controlGranted);
  EXPECT_EQ(sessionState(link), S::online);
  EXPECT_FALSE(link.pollingSuspended);
  EXPECT_FALSE(link.resendPending);
}

TEST(LinkSession, RefusalsAreRetriedUntilTheOperatorChoosesToRunOffLine) {
  LinkState link;
  // One failed attempt: it returns whether the link wants another and checks that the next
  // activation will be ignored, which holds whether or not a retry follows. The calls share one
  // link, so the failures add up from call to call.
  auto refused = [&] {
    applySessionEvent(link, E::controlStarted);
    applySessionEvent(link, E::controlRefused);
    EXPECT_TRUE(link.ignoreNextActivation);
    return link.controlRetry;
  };
  std::vector<bool> retries;
  for (int i = 0; i < 3; ++i) retries.push_back(refused());
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(retries, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(link.controlFailures, 3);

  // Off line by choice: no retry by itself, until Connect starts a new series.
  applySessionEvent(link, E::wentOffline);
  // The attempt itself still runs; only the wish to repeat it is gone.
  EXPECT_FALSE(refused());
  applySessionEvent(link, E::connectRequested);
  // Read before the next refusal, so the zero comes from connectRequested and not from a grant.
  EXPECT_EQ(link.controlFailures, 0);
  EXPECT_TRUE(refused());  // the first of a series is always retried
  // Nor while a modal task holds the arm.
  applySessionEvent(link, E::releasedForTask);
  // The refusal just before was still to be retried, so it is releasedForTask that turns the
  // answer to false.
  EXPECT_FALSE(refused());
  applySessionEvent(link, E::taskEnded);

  // A grant ends the series: the count, the retry and the off-line choice are all clear, and a
  // later refusal counts as a first one again.
  applySessionEvent(link, E::controlStarted);
  applySessionEvent(link, E::controlGranted);
  EXPECT_EQ(link.controlFailures, 0);
  EXPECT_FALSE(link.controlRetry);
  EXPECT_FALSE(link.offlineChosen);
}

TEST(LinkSession, TimerRetriesAfterTheFirstRunQuietly) {
  LinkState link;
  std::vector<bool> quiet;
  for (int i = 0; i < 3; ++i) {
    applySessionEvent(link, E::controlStarted);
    applySessionEvent(link, E::controlRefused);
    // The flag is read after timerRetrying, which follows the refusal. The first pass therefore
    // gives false, and the passes after the second and third refusals give true.
    applySessionEvent(link, E::timerRetrying);
    quiet.push_back(link.quietRetry);
  }
  EXPECT_EQ(quiet, (std::vector<bool>{false, true, true}));
  // The refusal of the timer's retry ends the quiet, so the flag does not carry over to an attempt
  // made in another way.
  applySessionEvent(link, E::timerRetryRefused);
  EXPECT_FALSE(link.quietRetry);
}

TEST(LinkSession, ARestartingTaskLeavesASuspensionAndAResendAsTheyWere) {
  LinkState link = linkIn(S::suspended);
  // Set by hand, because linkIn reaches suspended without passing through the timeout question, so
  // no re-send is waiting yet.
  link.resendPending = true;
  applySessionEvent(link, E::controlStarted);
  // Unlike controlGranted, a grant to a task touches neither flag. The state reads online while
  // polling stays suspended, so online alone does not mean that polling runs.
  applySessionEvent(link, E::controlGrantedToTask);
  EXPECT_EQ(sessionState(link), S::online);
  EXPECT_TRUE(link.pollingSuspended);
  EXPECT_TRUE(link.resendPending);
}

}  // namespace
