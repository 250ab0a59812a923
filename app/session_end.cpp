/*
 * Carries a signal from its handler to the UI thread through a pipe: the handler writes a byte,
 * the notifier wakes the event loop, and readSignal calls the callback there.
 */
#include "app/session_end.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int signalNumber) {
  const char byte = static_cast<char>(signalNumber);
  // Only async-signal-safe calls here.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

SessionEndWatcher::SessionEndWatcher(std::function<void()> onSessionEnd, QObject* parent)
    : QObject(parent), onSessionEnd_(std::move(onSessionEnd)) {
  if (signalPipe[0] < 0) {
    // Without a pipe the handlers are not installed, and the signals keep their previous effect.
    if (::pipe(signalPipe) != 0) return;
    ::fcntl(signalPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  }
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::readSignal);
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

SessionEndWatcher::~SessionEndWatcher() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

// Reads one byte per wake-up; if more are waiting, the notifier fires again, so a second signal
// calls the callback again.
void SessionEndWatcher::readSignal() {
  char byte = 0;
  if (::read(signalPipe[0], &byte, 1) == 1 && onSessionEnd_) onSessionEnd_();
}
