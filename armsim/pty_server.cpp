#include "armsim/pty_server.h"

#include "armsim/controller.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace armsim {

namespace {

// The server sleeps until shortly before the moments that decide how long a
// round trip takes (a command is through, a reply's last character is due) and
// looks at the clock without sleeping for the rest: waking from a timer is late
// by tens of microseconds, a good part of a character time at high rates.
constexpr double kSpinLead = 60e-6;

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct PtyServer::Impl {
  ServerOptions options;
  Controller controller;
  int master = -1;
  int slaveKeep = -1;  // keeps the slave side open so the master never sees a hang-up
  int wake = -1;
  QString path;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};

  // Inbound: bytes read and the time their last character is through the line.
  std::string inbound;
  double inboundReadyAt = 0;

  // Outbound: replies waiting for or on the line.
  struct Outgoing {
    std::string bytes;
    double readyAt = 0;  // not before this (reply delay)
    double start = -1;   // first character begins here, once it is at the front
    size_t written = 0;
  };
  std::deque<Outgoing> outgoing;
  double lineFreeAt = 0;  // end of the last character written

  double charTime() const {
    const long baud = std::max(1L, controller.portParameters().baud);
    return 10.0 / static_cast<double>(baud);
  }

  void serve();
  void readInbound(double now);
  // When the next inbound command is through (or -1 when there is none).
  double nextCommandAt() const;
  void handleCommands(double now);
  size_t commandEnd() const;
  void handleCommand(const std::string& command, double now);
  void writeOutbound(double now);
  void dropOutbound();
};

void PtyServer::Impl::readInbound(double now) {
  // Commands already through are taken first: what comes now is a new command,
  // even without a line end between them.
  handleCommands(now);
  char buffer[512];
  const bool live = controller.plugged();
  size_t got = 0;
  while (true) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (live) inbound.append(buffer, static_cast<size_t>(n));
  }
  if (got == 0 || !live) return;
  // The characters come in one after the other at the line's rate.
  const double from = options.paced ? std::max(now, inboundReadyAt) : now;
  inboundReadyAt = options.paced ? from + got * charTime() : now;
}

// A command ends at a line end (CR, LF or CR LF) and is taken as soon as that
// character is through the line, whatever follows it. Every command begins with
// "_" and none holds one inside, so a "_" also starts the next command even
// without a line end before it; a last command without a line end ends where
// the sender stopped writing.
size_t PtyServer::Impl::commandEnd() const {
  const size_t lineEnd = inbound.find_first_of("\r\n");
  const size_t nextCommand = inbound.find('_', 1);
  if (nextCommand != std::string::npos && nextCommand < lineEnd) return nextCommand - 1;
  return lineEnd;
}

double PtyServer::Impl::nextCommandAt() const {
  if (inbound.empty()) return -1;
  const size_t end = commandEnd();
  if (end == std::string::npos || !options.paced) return inboundReadyAt;
  // The inbound characters follow each other on the line; the last is through
  // at inboundReadyAt.
  return inboundReadyAt - static_cast<double>(inbound.size() - 1 - end) * charTime();
}

void PtyServer::Impl::handleCommands(double now) {
  while (!inbound.empty()) {
    const double due = nextCommandAt();
    if (now < due - 1e-9) return;
    const size_t end = commandEnd();
    if (end == std::string::npos) {
      const std::string command = std::move(inbound);
      inbound.clear();
      handleCommand(command, now);
      return;
    }
    if (inbound[end] != '\r' && inbound[end] != '\n') {
      // The next command follows at once.
      const std::string command = inbound.substr(0, end + 1);
      inbound.erase(0, end + 1);
      handleCommand(command, now);
      continue;
    }
    size_t next = end + 1;
    if (inbound[end] == '\r' && next < inbound.size() && inbound[next] == '\n') ++next;
    const std::string command = inbound.substr(0, end);
    inbound.erase(0, next);
    handleCommand(command, now);
  }
}

void PtyServer::Impl::handleCommand(const std::string& command, double now) {
  if (command.find_first_not_of(" \t") == std::string::npos) return;
  Reply reply = controller.handleCommand(command, now);
  if (!reply.send || reply.text.empty()) return;
  Outgoing out;
  out.bytes = std::move(reply.text);
  out.readyAt = now + reply.delayMs / 1000.0;
  outgoing.push_back(std::move(out));
}

void PtyServer::Impl::dropOutbound() {
  for (size_t n = 0; n < outgoing.size(); ++n) controller.replyWritten();
  outgoing.clear();
}

void PtyServer::Impl::writeOutbound(double now) {
  while (!outgoing.empty()) {
    Outgoing& out = outgoing.front();
    if (out.start < 0) out.start = std::max(out.readyAt, lineFreeAt);
    if (now < out.start) return;
    size_t due = out.bytes.size();
    if (options.paced) {
      // Character k is through the line at start + (k + 1) character times.
      const double k = std::floor((now - out.start) / charTime() + 1e-9);
      due = std::min(out.bytes.size(), static_cast<size_t>(std::max(0.0, k)));
    }
    if (due > out.written) {
      const ssize_t n = ::write(master, out.bytes.data() + out.written, due - out.written);
      if (n > 0) out.written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        out.written = out.bytes.size();  // nobody can take it: the reply is lost on the line
      }
    }
    if (out.written < out.bytes.size()) return;
    lineFreeAt = options.paced ? out.start + out.bytes.size() * charTime() : now;
    outgoing.pop_front();
    controller.replyWritten();
  }
}

void PtyServer::Impl::serve() {
  // Characters are due every 87 us at 115200 baud: keep the kernel from
  // stretching the waits between them.
  ::prctl(PR_SET_TIMERSLACK, 1UL);
  while (!stopping.load()) {
    double now = monotonicSeconds();
    controller.advance(now);
    if (!controller.plugged()) {
      dropOutbound();
      inbound.clear();
    }
    handleCommands(now);
    writeOutbound(now);

    // Sleep until the next character is due, the inbound command is through,
    // or the scenario needs a look (every 10 ms).
    double wakeAt = now + 0.010;
    bool exact = false;  // the wake-up decides when a reply starts or ends
    if (!outgoing.empty()) {
      const Outgoing& out = outgoing.front();
      const double start = out.start >= 0 ? out.start : std::max(out.readyAt, lineFreeAt);
      const double next =
          options.paced ? start + (out.written + 1) * charTime() : std::max(start, now);
      if (next < wakeAt) {
        wakeAt = next;
        exact = out.written + 1 >= out.bytes.size();
      }
    }
    const double commandAt = nextCommandAt();
    if (commandAt >= 0 && commandAt <= wakeAt) {
      wakeAt = commandAt;
      exact = true;
    }
    // Only a paced line has moments to keep.
    const double spinFrom = exact && options.paced ? wakeAt - kSpinLead : wakeAt;
    const double wait = std::max(0.0, spinFrom - now);
    timespec ts{static_cast<time_t>(wait), static_cast<long>((wait - std::floor(wait)) * 1e9)};
    pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready = ::ppoll(fds, 2, &ts, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0) {
      // The stretch that decides the timing: look without sleeping, still
      // taking what comes in.
      const timespec zero{0, 0};
      while (ready == 0 && monotonicSeconds() < wakeAt) ready = ::ppoll(fds, 2, &zero, nullptr);
      if (ready < 0 && errno != EINTR) break;
    }
    now = monotonicSeconds();
    if (fds[1].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = ::read(wake, &value, sizeof value);
    }
    if (fds[0].revents & POLLIN) readInbound(now);
  }
}

PtyServer::PtyServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  PortParameters port;
  port.baud = impl_->options.baud > 0 ? impl_->options.baud : 9600;
  impl_->controller.setPortParameters(port, true);
}

PtyServer::~PtyServer() {
  stop();
}

bool PtyServer::start(QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    stop();
    return false;
  };
  if (impl_->running) return true;
  if (!impl_->options.scenarioPath.isEmpty()) {
    Scenario scenario;
    QString why;
    if (!loadScenarioFile(impl_->options.scenarioPath, &scenario, &why)) return fail(why);
    impl_->controller.loadScenario(std::move(scenario));
  }
  impl_->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (impl_->master < 0) return fail(QString("posix_openpt: %1").arg(std::strerror(errno)));
  char name[128];
  if (::grantpt(impl_->master) != 0 || ::unlockpt(impl_->master) != 0 ||
      ::ptsname_r(impl_->master, name, sizeof name) != 0)
    return fail(QString("pty: %1").arg(std::strerror(errno)));
  impl_->path = QString::fromLocal8Bit(name);
  impl_->slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (impl_->slaveKeep < 0) return fail(QString("%1: %2").arg(impl_->path, std::strerror(errno)));
  termios tio{};
  if (::tcgetattr(impl_->slaveKeep, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(impl_->slaveKeep, TCSANOW, &tio);
  }
  impl_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl_->wake < 0) return fail(QString("eventfd: %1").arg(std::strerror(errno)));
  impl_->stopping = false;
  impl_->running = true;
  impl_->thread = std::thread([this] { impl_->serve(); });
  return true;
}

QString PtyServer::devicePath() const {
  return impl_->path;
}

bool PtyServer::isRunning() const {
  return impl_->running;
}

void PtyServer::stop() {
  impl_->stopping = true;
  if (impl_->wake >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(impl_->wake, &one, sizeof one);
  }
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->running = false;
  for (int* fd : {&impl_->wake, &impl_->slaveKeep, &impl_->master})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

Controller& PtyServer::controller() {
  return impl_->controller;
}

}  // namespace armsim
