// The connection state of the arm link, part of the program's shared state.
#pragma once

#include <cstdint>
#include <cstring>

#include <QString>

#include "comm/kelmcomm_api.h"

struct LinkState {
  bool online = false;                // control of the arm is held
  bool controlRetry = false;          // the link timer requests control again while off line
  int controlFailures = 0;            // failed control results in a row
  bool resendPending = false;         // next successful control result re-sends the last request
  bool timeoutPromptOpen = false;     // the serial time-out question is on screen
  bool ignoreNextActivation = false;  // the next activation change only releases the arm
  bool modalTaskActive = false;       // a modal task has released the arm
  bool pollingSuspended = false;      // pollNext arms nothing
  // The operator chose to run off line (Abort of the time-out question, Yes to
  // "Run OFFLINE?"): control is not retried by itself until Connect or another
  // request for it.
  bool offlineChosen = false;
  // Control is being retried in the background after failures: the title keeps
  // the off-line reason instead of the "getting control" text.
  bool quietRetry = false;
  // A control request was started and its result has not come yet; the title
  // keeps the "getting control" text meanwhile, and an activation guarded by
  // ignoreNextActivation leaves such a link alone.
  bool gettingControl = false;
  // Set when the settings were reset at start, cleared by the reply to "_Y2"
  // (the controller's clock, set once after the first status reply).
  bool firstStatus = true;
  // Copy of the last completed request. The record's owner slot carries the
  // engine's request key, not a window: handlers receive the owner separately.
  ArmRequest lastReply{};
  QString offlineText;         // entry 156
  QString gettingControlText;  // entry 157
  QString onlineText;          // entry 158, loaded again at every control result
  QString offlineReason;       // shown in the off-line title, up to 128 characters
  // The probe name shown in brackets in the on-line title; empty until the
  // first status reply. Kept in step with the TipTable's probe name.
  QString titleInfo;
  QString title;  // the caption last composed
};
