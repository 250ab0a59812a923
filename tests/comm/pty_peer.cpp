/*
 * Plays the device end of a serial line on a pseudo-terminal, with one thread that reads commands
 * and writes scripted replies. The constructor opens the pair and starts the thread; serve() then
 * splits the input at quiet gaps, logs each command, asks the responder and sends the answer
 * through writeAll(). The log and the time of the last write are shared with the test thread under
 * mutex_, while the responder runs on the peer's thread without that lock.
 */
#include "tests/comm/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace commtest {

using Clock = std::chrono::steady_clock;

PtyPeer::PtyPeer(Responder responder) : responder_(std::move(responder)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // On failure the object stays without a thread and devicePath() stays empty, so a test can
  // detect it.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  device_ = QString::fromLocal8Bit(ptsname(master_));
  slaveKeep_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
  termios raw{};
  if (slaveKeep_ >= 0 && tcgetattr(slaveKeep_, &raw) == 0) {
    // Raw mode turns off echo and newline translation, so commands and replies pass byte for byte.
    cfmakeraw(&raw);
    tcsetattr(slaveKeep_, TCSANOW, &raw);
  }
  thread_ = std::thread([this] { serve(); });
}

PtyPeer::~PtyPeer() {
  stop_ = true;
  // The thread has to end before the descriptors it uses are closed.
  if (thread_.joinable()) thread_.join();
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (master_ >= 0) ::close(master_);
}

std::vector<std::string> PtyPeer::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

int PtyPeer::count(const std::string& command) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const std::string& c : commands_) n += c == command ? 1 : 0;
  return n;
}

Clock::time_point PtyPeer::lastWrite() const {
  std::lock_guard lock(mutex_);
  return lastWrite_;
}

void PtyPeer::writeAll(const std::string& text, int charMicros) {
  size_t done = 0;
  auto due = Clock::now();
  while (done < text.size() && !stop_) {
    size_t piece = text.size() - done;
    if (charMicros > 0) {
      // The due time advances from the previous due time, not from now, so a late wake-up doesn't
      // add up. At 1000 µs, the tenth character is due 10 ms after the start.
      due += std::chrono::microseconds(charMicros);
      std::this_thread::sleep_until(due);
      piece = 1;
    }
    const ssize_t n = ::write(master_, text.data() + done, piece);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::lock_guard lock(mutex_);
  lastWrite_ = Clock::now();
}

void PtyPeer::serve() {
  std::string pending;
  while (!stop_) {
    pollfd fd{master_, POLLIN, 0};
    // A command is what arrived before the line stayed quiet for 3 ms.
    const int ready = ::poll(&fd, 1, pending.empty() ? 20 : 3);
    if (ready > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (ready > 0) {  // hang-up while no client has the line open
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (pending.empty()) continue;
    const std::string command = pending;
    pending.clear();
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(command);
    }
    const PeerReply reply = responder_(command);
    if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    // Both texts go out in one call, so the character spacing also holds across the join between
    // them.
    if (reply.charMicros > 0 && reply.afterDelayMs == 0) {
      writeAll(reply.text + reply.after, reply.charMicros);  // the second line right behind
      continue;
    }
    if (!reply.text.empty()) writeAll(reply.text, reply.charMicros);
    if (!reply.after.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(reply.afterDelayMs));
      writeAll(reply.after, reply.charMicros);
    }
  }
}

}  // namespace commtest
