// A scripted stand-in for the communications library: the six entry points
// record what the program asks for, and the test decides every outcome through
// the extra "double*" functions (complete a request with a chosen reply and
// status, report a control outcome). Built without some entries to prove the
// binding's fall-back (KELMCOMM_DOUBLE_NO_EX, KELMCOMM_DOUBLE_NO_SEND).
#include <QCoreApplication>
#include <cstring>
#include <mutex>
#include <vector>

#include "comm/kelmcomm_api.h"

#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Sent {
  ArmRequest record;
  bool done = false;  // completed or dropped by a close
};

struct State {
  std::mutex mutex;
  int32_t version = 220;
  int32_t sendResult = 1;
  int32_t controlResult = 0;
  int32_t dialogPort = 0;
  std::vector<Sent> sent;
  int closes = 0;
  int controlCalls = 0;
  int controlForm = 0;  // 1 plain, 2 extended
  int32_t controlPort = 0;
  CommSettings controlSettings{};
  KelmWindow controlWindow = nullptr;
  KelmControlCallback plainCallback = nullptr;
  KelmControlCallbackEx exCallback = nullptr;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

DOUBLE_EXPORT int32_t KelmVersion(KelmWindow) {
  return state().version;
}

DOUBLE_EXPORT int32_t KelmGetControlComm(KelmWindow window, int32_t port,
                                         KelmControlCallback callback) {
  State& s = state();
  ++s.controlCalls;
  s.controlForm = 1;
  s.controlPort = port;
  s.controlWindow = window;
  s.plainCallback = callback;
  s.exCallback = nullptr;
  return s.controlResult;
}

#ifndef KELMCOMM_DOUBLE_NO_EX
DOUBLE_EXPORT int32_t KelmGetControlCommEx(KelmWindow window, CommSettings* settings,
                                           KelmControlCallbackEx callback) {
  State& s = state();
  ++s.controlCalls;
  s.controlForm = 2;
  s.controlSettings = *settings;
  s.controlPort = settings->port;
  s.controlWindow = window;
  s.exCallback = callback;
  s.plainCallback = nullptr;
  return s.controlResult;
}
#endif

#ifndef KELMCOMM_DOUBLE_NO_SEND
DOUBLE_EXPORT int32_t KelmSendCommand(KelmWindow, ArmRequest* request) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.sendResult == 0) return 0;
  s.sent.push_back(Sent{*request, false});
  return s.sendResult;
}
#endif

DOUBLE_EXPORT void KelmCloseComm(KelmWindow) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  ++s.closes;
  for (Sent& sent : s.sent) sent.done = true;
}

DOUBLE_EXPORT int32_t KelmCommDialogBox(KelmWindow) {
  return state().dialogPort;
}

// ---------------------------------------------------------------- the test's side

DOUBLE_EXPORT void doubleReset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.version = 220;
  s.sendResult = 1;
  s.controlResult = 0;
  s.dialogPort = 0;
  s.sent.clear();
  s.closes = 0;
  s.controlCalls = 0;
  s.controlForm = 0;
  s.controlPort = 0;
  s.controlSettings = {};
  s.controlWindow = nullptr;
  s.plainCallback = nullptr;
  s.exCallback = nullptr;
}

DOUBLE_EXPORT void doubleSetVersion(int32_t version) {
  state().version = version;
}
DOUBLE_EXPORT void doubleSetSendResult(int32_t result) {
  state().sendResult = result;
}
DOUBLE_EXPORT void doubleSetControlResult(int32_t result) {
  state().controlResult = result;
}
DOUBLE_EXPORT void doubleSetDialogPort(int32_t port) {
  state().dialogPort = port;
}

DOUBLE_EXPORT int doubleSentCount() {
  std::lock_guard lock(state().mutex);
  return static_cast<int>(state().sent.size());
}

DOUBLE_EXPORT int doubleSent(int index, ArmRequest* out) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (index < 0 || index >= static_cast<int>(s.sent.size())) return 0;
  *out = s.sent[index].record;
  return 1;
}

// Requests sent and neither completed nor dropped by a close.
DOUBLE_EXPORT int doubleOpenCount() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  int open = 0;
  for (const Sent& sent : s.sent) open += sent.done ? 0 : 1;
  return open;
}

DOUBLE_EXPORT int doubleCloseCount() {
  return state().closes;
}
DOUBLE_EXPORT int doubleControlCalls() {
  return state().controlCalls;
}
DOUBLE_EXPORT int doubleControlForm() {
  return state().controlForm;
}
DOUBLE_EXPORT int32_t doubleControlPort() {
  return state().controlPort;
}
DOUBLE_EXPORT void doubleControlSettings(CommSettings* out) {
  *out = state().controlSettings;
}

// Reports a control outcome through the form the program called. With the
// extended form the record carries the status and the given port parameters.
DOUBLE_EXPORT void doubleFireControl(uint32_t status, const CommSettings* inUse) {
  State& s = state();
  if (s.controlForm == 2 && s.exCallback) {
    CommSettings reported = inUse ? *inUse : s.controlSettings;
    reported.size = sizeof(CommSettings);
    reported.status = static_cast<int32_t>(status);
    s.exCallback(&reported);
  } else if (s.controlForm == 1 && s.plainCallback) {
    s.plainCallback(status);
  }
}

// Completes request `index` (or the oldest open one for -1) with the reply
// text and status, posting the completion to the request's window as the
// library does. Returns the index completed, or -1.
DOUBLE_EXPORT int doubleComplete(int index, uint32_t status, const char* reply) {
  State& s = state();
  ArmRequest* completed = nullptr;
  {
    std::lock_guard lock(s.mutex);
    if (index < 0) {
      for (std::size_t i = 0; i < s.sent.size(); ++i)
        if (!s.sent[i].done) {
          index = static_cast<int>(i);
          break;
        }
    }
    if (index < 0 || index >= static_cast<int>(s.sent.size())) return -1;
    Sent& sent = s.sent[index];
    sent.done = true;
    completed = new ArmRequest(sent.record);
  }
  completed->status = status;
  completed->taken = 1;
  std::memset(completed->reply, 0, sizeof completed->reply);
  if (reply) std::memcpy(completed->reply, reply, strnlen(reply, sizeof completed->reply - 1));
  QCoreApplication::postEvent(static_cast<QObject*>(completed->window),
                              new CommNotifyEvent(completed));
  return index;
}
