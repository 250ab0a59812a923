// The connection's state above the library, and every change of it. The link
// is off line, getting control, on line, released to a modal task, suspended
// (the program lost the focus) or waiting for the answer to the serial
// time-out question. LinkState stores the parts of that state; they change
// here only, one named event at a time, so the engine never sets them in
// sequences of its own.
#pragma once

#include "link/link_state.h"

enum class SessionState { offline, gettingControl, online, released, suspended, timeoutQuestion };

enum class SessionEvent {
  controlStarted,        // the library took a control request; its outcome comes later
  controlGranted,        // control obtained: on line, polling resumes
  controlGrantedToTask,  // control obtained while a task restarts itself (polling as it was)
  controlRefused,        // the control outcome was a failure
  statusRefused,         // control obtained, but the first status request was refused
  timerRetrying,         // the link timer asks for control again (quietly after a series)
  timerRetried,          // the link timer's control request was taken
  timerRetryRefused,     // the library did not take it
  retakeFailed,          // control could not be requested again after a modal task
  questionOpened,        // the serial time-out question is on screen
  retryAnswered,         // Retry: the last request is sent again once control is back
  abortAnswered,         // Abort: run off line
  ignoreAnswered,        // Ignore: carry on
  activationReleased,    // an activation change released the arm (the focus went, or came
                         // while a modal task or a first activation holds it)
  activationSeen,        // an activation change was handled
  releasedForTask,       // a modal task takes the arm
  taskEnded,             // the modal task gave the arm back
  commSettingsClosed,    // the communications settings dialog closed
  reset,                 // Reset Controller: off line, control again after the reset
  wentOffline,           // the operator chose to run off line
  connectRequested,      // Connect: control at once, also after choosing to run off line
  linkClosed,            // the library's link was closed: a control request still out is abandoned
};

// The state the stored parts describe.
SessionState sessionState(const LinkState& link);

// Applies the event's change to the stored parts.
void applySessionEvent(LinkState& link, SessionEvent event);
