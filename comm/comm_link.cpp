#include "comm/comm_link.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSerialPort>
#include <QThread>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "comm/port_mapping.h"
#include "comm/sim_arm.h"

namespace kelmcomm {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The arm check after opening: the port-parameter query answers with one short
// line on every controller.
constexpr char kCheckCommand[] = "_I";
constexpr uint32_t kCheckLength = 14;
constexpr uint32_t kCheckAttempts = 2;

// How often a wait on the line looks whether the link was closed meanwhile.
constexpr milliseconds kAbortSlice{20};

// How long the worker looks out for the next request after a completion.
constexpr std::chrono::microseconds kFollowUpWindow{300};

// The longest KelmCloseComm waits for the worker to let go of the port.
constexpr milliseconds kCloseWait{500};

// The rest after a command that has no reply, before the next command.
constexpr milliseconds kCommandGap{3};

// A reply that keeps coming after its time-out is read on for at most this
// long, so a babbling line cannot hold the link for ever.
constexpr milliseconds kOverrunLimit{1000};

// A completion that follows within this time of a reply's last character is
// announced to the window's thread first (see readReply).
constexpr microseconds kEarlyWake{20};

// How long another command waits for a reply that did not come in time: the
// time-out of its request, at most kOwedWaitMax. A reply that is late at all
// is most often late by a little (a busy controller); a longer wait would
// hold up the polling after every lost reply.
constexpr milliseconds kOwedWaitMin{5};
constexpr milliseconds kOwedWaitMax{30};

QSerialPort::Parity toParity(char parity) {
  switch (parity) {
    case 'e':
      return QSerialPort::EvenParity;
    case 'o':
      return QSerialPort::OddParity;
    default:
      return QSerialPort::NoParity;
  }
}

// A pseudo-terminal has no framing of its own: the kernel keeps it at eight
// data bits without parity and refuses other values, while the rate is kept
// (and the emulator paces by it). On a real device every value must take.
bool isPseudoTerminal(const QString& device) {
  return device.startsWith("/dev/pts/") || device.startsWith("/dev/pty");
}

bool applyLineParams(QSerialPort& port, const QString& device, const LineParams& params) {
  const bool pty = isPseudoTerminal(device);
  bool ok = port.setBaudRate(params.baud) && port.setFlowControl(QSerialPort::NoFlowControl) &&
            port.setStopBits(params.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  const bool framing = port.setDataBits(static_cast<QSerialPort::DataBits>(params.dataBits)) &&
                       port.setParity(toParity(params.parity));
  if (!framing && pty) {
    port.clearError();
    return ok;
  }
  return ok && framing;
}

}  // namespace

int quietMillis(int32_t baud) {
  // Four character times; a pseudo-terminal's peer is a scheduled thread, so at
  // least a few milliseconds.
  const int64_t fourChars = (4 * characterMicros(baud) + 999) / 1000;
  return static_cast<int>(std::max<int64_t>(fourChars, 5));
}

nanoseconds tailQuiet(nanoseconds arrivalSpan, size_t laterCharacters, nanoseconds charTime) {
  if (laterCharacters == 0) return nanoseconds{0};
  const nanoseconds interval = arrivalSpan / static_cast<int64_t>(laterCharacters);
  return std::min(interval * 3 / 2, 2 * charTime);
}

Link::Link(QObject* window) : window_(window) {
  receiver_ = new QObject;
  if (window != nullptr) {
    receiver_->moveToThread(window->thread());
    notified_.insert(window);
  }
  worker_.reset(QThread::create([this] { run(); }));
  worker_->start();
}

Link::~Link() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    jobs_.clear();
    stopping_ = true;
    for (QObject* window : notified_) {
      QCoreApplication::removePostedEvents(window, CommNotifyEvent::kType);
    }
    notified_.clear();
  }
  wake_.notify_all();
  worker_->wait();
  // Deleting the receiver also drops control deliveries still queued for it.
  QThread* home = receiver_->thread();
  if (home == QThread::currentThread() || home == nullptr || !home->isRunning()) {
    delete receiver_;
  } else {
    receiver_->deleteLater();
  }
}

bool Link::requestControl(const LineParams& params, ControlDelivery deliver) {
  if (!deliver) return false;
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  Job job;
  job.kind = Job::Control;
  job.generation = generation_.load();
  job.params = params;
  job.deliver = std::move(deliver);
  jobs_.push_back(std::move(job));
  session_ = Session::Opening;
  lastParams_ = params;
  wake_.notify_all();
  return true;
}

bool Link::send(const ArmRequest& request) {
  std::lock_guard lock(mutex_);
  if (stopping_ || session_ == Session::Closed) return false;
  Job job;
  job.kind = Job::Send;
  job.generation = generation_.load();
  job.record = request;
  job.record.command[sizeof(job.record.command) - 1] = '\0';
  jobs_.push_back(std::move(job));
  queued_.store(true, std::memory_order_release);
  wake_.notify_all();
  return true;
}

void Link::close() {
  std::unique_lock lock(mutex_);
  ++generation_;
  jobs_.clear();
  Job job;
  job.kind = Job::ClosePort;
  job.generation = generation_.load();
  jobs_.push_back(std::move(job));
  session_ = Session::Closed;
  // Completions posted before the close but not yet handled are taken back; the
  // worker posts only under this lock and only for the current generation.
  for (QObject* window : notified_) {
    QCoreApplication::removePostedEvents(window, CommNotifyEvent::kType);
  }
  notified_.clear();
  wake_.notify_all();
  // The port is free when this returns (a request in flight gives up within
  // one wait slice), so the device can be opened again at once.
  const uint64_t closing = generation_.load();
  closed_.wait_for(lock, kCloseWait, [&] { return closedGeneration_ >= closing || stopping_; });
}

LineParams Link::lastParams() const {
  std::lock_guard lock(mutex_);
  return lastParams_;
}

void Link::run() {
  // The waits on the line are as short as a character time at high rates: keep
  // the kernel from stretching them.
  ::prctl(PR_SET_TIMERSLACK, 1UL);
  bool justCompleted = false;
  for (;;) {
    Job job;
    // The next request of a polling chain is sent from the completion handler
    // a few tens of microseconds later: look out for it briefly before going
    // to sleep, which saves a thread wake-up on every round trip.
    if (justCompleted) {
      const auto until = Clock::now() + kFollowUpWindow;
      // Yielding: the window's thread may have been woken onto this very CPU.
      while (!queued_.load(std::memory_order_acquire) && Clock::now() < until) {
        std::this_thread::yield();
      }
    }
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.store(!jobs_.empty(), std::memory_order_release);
    }
    justCompleted = job.kind == Job::Send;
    switch (job.kind) {
      case Job::Control:
        runControl(job);
        break;
      case Job::Send:
        if (current(job.generation)) runSend(job);
        break;
      case Job::ClosePort: {
        closePort();
        std::lock_guard lock(mutex_);
        closedGeneration_ = std::max(closedGeneration_, job.generation);
        closed_.notify_all();
        break;
      }
    }
  }
  closePort();
}

void Link::runControl(Job& job) {
  closePort();
  const LineParams params = job.params;
  QString device = deviceForPort(params.port);
  if (device == kSimulatedDevice) {
    QString error;
    device = simulatedArmDevice(params.baud, &error);
    if (device.isEmpty()) {
      deliverControl(job, KELM_STATUS_PORT_UNAVAILABLE, params);
      return;
    }
  }

  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(device);
  bool opened = port_->open(QIODevice::ReadWrite) && applyLineParams(*port_, device, params);
  if (!opened) {
    closePort();
    deliverControl(job, KELM_STATUS_PORT_UNAVAILABLE, params);
    return;
  }
  fd_ = static_cast<int>(port_->handle());
  lineBaud_ = params.baud;
  charTime_ = nanoseconds(10'000'000'000LL / std::max(params.baud, 1));

  const uint32_t checkTimeout =
      static_cast<uint32_t>(kCheckLength * 10000 / static_cast<uint32_t>(params.baud)) + 300;
  bool answered = false;
  for (uint32_t attempt = 0; attempt < kCheckAttempts && !answered; ++attempt) {
    bool aborted = false;
    const bool got = exchange(kCheckCommand, sizeof kCheckCommand - 1, kCheckLength, checkTimeout,
                              job.generation, aborted);
    if (aborted) {
      closePort();
      return;
    }
    answered = got && reply_.total > 0;
    if (!port_) break;  // the device went away
  }
  if (!answered) {
    closePort();
    deliverControl(job, KELM_STATUS_NOT_CONNECTED, params);
    return;
  }
  deliverControl(job, 0, params);
}

void Link::runSend(Job& job) {
  ArmRequest completed = job.record;
  completed.status = 0;
  std::memset(completed.reply, 0, sizeof(completed.reply));
  if (!port_ || !port_->isOpen()) {
    completed.status |= KELM_STATUS_TIMEOUT;
    postCompletion(job, completed);
    return;
  }
  const size_t commandLength = strnlen(completed.command, sizeof completed.command);
  const uint32_t length = completed.replyLength;
  uint32_t timeout = completed.timeoutMs;
  if (timeout == 0 && length != 0) {
    timeout = length * 8000 / static_cast<uint32_t>(std::max(lineBaud_, 1)) + 50;
  }
  const uint32_t attempts = std::min<uint32_t>(completed.retries, 99) + 1;
  bool got = false;
  completed.missed = 0;
  for (uint32_t attempt = 0; attempt < attempts && !got; ++attempt) {
    bool aborted = false;
    got = exchange(completed.command, commandLength, length, timeout, job.generation, aborted);
    if (aborted) return;
    if (!got) ++completed.missed;
    if (!port_) break;
  }
  if (!got) completed.status |= KELM_STATUS_TIMEOUT;
  std::memcpy(completed.reply, reply_.text, reply_.kept);
  postCompletion(job, completed);
}

bool Link::exchange(const char* command, size_t commandLength, uint32_t replyLength,
                    uint32_t timeoutMs, uint64_t generation, bool& aborted) {
  reply_.kept = 0;
  reply_.total = 0;
  reply_.text[0] = '\0';
  if (Clock::now() < lineFreeAt_) std::this_thread::sleep_until(lineFreeAt_);
  const bool sameAsOwed =
      owed_ && owedCommand_.compare(0, std::string::npos, command, commandLength) == 0;
  if (owed_ && !sameAsOwed) awaitOwedReply();
  discardStaleInput();
  if (!port_) return false;
  if (commandLength > 0 && !writeCommand(command, commandLength, timeoutMs)) return false;
  if (replyLength == 0) {
    // Complete now; the controller tells commands apart by the pause after
    // them, so the next one starts only once this one is through and the line
    // has rested.
    lineFreeAt_ = Clock::now() + static_cast<int64_t>(commandLength) * charTime_ + kCommandGap;
    return true;
  }
  const bool got = readReply(replyLength, timeoutMs, generation, aborted);
  if (aborted || !port_) return got;
  const auto now = Clock::now();
  if (got && reply_.last != '\n' && reply_.last != '\r') {
    // The reply ended in the middle of a line: its rest may still come.
    cutLine_ = true;
    cutAt_ = now;
  }
  if (!got) {
    owed_ = true;
    owedCommand_.assign(command, commandLength);
    owedWait_ = std::clamp(milliseconds(timeoutMs), kOwedWaitMin, kOwedWaitMax);
    owedAt_ = now;
  } else if (sameAsOwed) {
    owedAt_ = now;  // this reply may have answered the one before
  }
  return got;
}

void Link::awaitOwedReply() {
  owed_ = false;
  const auto until = owedAt_ + owedWait_;
  if (!port_ || Clock::now() >= until) return;
  // What comes meanwhile is the late reply: discardStaleInput takes it away
  // with the rest of the line.
  if (awaitInput(until) == Input::Lost) closePort();
}

bool Link::writeCommand(const char* command, size_t length, uint32_t timeoutMs) {
  const auto deadline = Clock::now() + milliseconds(std::max<uint32_t>(timeoutMs, 100));
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, command + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      closePort();  // the device went away; later requests time out
      return false;
    }
    // The output queue is full (a line held up by flow control): wait for room.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd out{fd_, POLLOUT, 0};
    if (left <= 0 || ::poll(&out, 1, static_cast<int>(left)) <= 0) return false;
  }
  return true;
}

Link::Input Link::takeInput() {
  Reply& r = reply_;
  size_t got = 0;
  for (;;) {
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      const char* data = buffer;
      auto size = static_cast<size_t>(n);
      if (cutLine_ && Clock::now() - cutAt_ > kOverrunLimit) cutLine_ = false;
      if (cutLine_) {
        // The rest of a reply cut short is not the start of the next one.
        const void* end = std::memchr(data, '\n', size);
        const size_t skip =
            end ? static_cast<size_t>(static_cast<const char*>(end) - data) + 1 : size;
        cutLine_ = end == nullptr;
        data += skip;
        size -= skip;
      }
      if (size > 0) {
        const size_t room = sizeof(r.text) - 1 - r.kept;
        const size_t keep = std::min(room, size);
        std::memcpy(r.text + r.kept, data, keep);
        r.kept += keep;
        r.text[r.kept] = '\0';
        r.lineEnd = r.lineEnd || std::memchr(data, '\n', size) != nullptr;
        r.last = data[size - 1];
        r.total += size;
        got += size;
      }
      if (static_cast<size_t>(n) < sizeof buffer) break;  // that was all there is for now
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The port reads without waiting (0 or EAGAIN: nothing there); any other
    // error means the device is gone.
    if (n < 0 && errno != EAGAIN) return got > 0 ? Input::Some : Input::Lost;
    break;
  }
  if (got == 0) return Input::None;
  const auto now = Clock::now();
  if (r.total == got) {
    r.firstArrival = now;
    r.firstChunk = got;
  }
  r.lastArrival = now;
  return Input::Some;
}

Link::Input Link::awaitInput(Clock::time_point until) {
  for (;;) {
    const auto now = Clock::now();
    if (now >= until) return Input::None;
    const auto wait = std::chrono::duration_cast<nanoseconds>(until - now);
    timespec ts{static_cast<time_t>(wait.count() / 1'000'000'000),
                static_cast<long>(wait.count() % 1'000'000'000)};
    pollfd in{fd_, POLLIN, 0};
    const int ready = ::ppoll(&in, 1, &ts, nullptr);
    if (ready < 0 && errno != EINTR) return Input::Lost;
    if (ready > 0) {
      if ((in.revents & POLLIN) == 0) return Input::Lost;  // hang-up or error
      return takeInput();
    }
  }
}

// A reply is complete when the expected number of characters has come, the
// last one ends a line and nothing follows right behind it (tailQuiet); or,
// once a line end has come (or the expected count), when the line has been
// quiet for quietMillis. So a short reply is delivered as it came, and a longer
// one is read to its end instead of spilling into the next request. With
// nothing usable by the time-out, what came (if anything) is the reply; nothing
// at all is a time-out.
bool Link::readReply(uint32_t replyLength, uint32_t timeoutMs, uint64_t generation, bool& aborted) {
  const auto start = Clock::now();
  const auto deadline = start + milliseconds(timeoutMs);
  const auto hardStop = deadline + kOverrunLimit;
  const nanoseconds quiet = milliseconds(quietMillis(lineBaud_));
  const auto expected = static_cast<size_t>(replyLength);
  const Reply& r = reply_;
  bool wokeWindow = false;
  for (;;) {
    if (!current(generation)) {
      aborted = true;
      return false;
    }
    const auto now = Clock::now();
    if (now >= hardStop) break;
    Clock::time_point until;
    if (r.total >= expected && r.last == '\n') {
      const nanoseconds tail =
          tailQuiet(r.lastArrival - r.firstArrival, r.total - r.firstChunk, charTime_);
      until = r.lastArrival + tail;
      if (now >= until) break;
      // The completion follows within the tail: wake the window's thread now,
      // so that it is up when the completion is posted. A thread that has
      // slept through the whole reply takes tens of microseconds to wake, a
      // good part of a character time at high rates.
      if (!wokeWindow && tail >= kEarlyWake) {
        wokeWindow = true;
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(receiver_->thread()))
          d->wakeUp();
      }
    } else if (r.total > 0 && (r.lineEnd || r.total >= expected)) {
      until = r.lastArrival + quiet;
      if (now >= until) break;
    } else {
      until = deadline;
      if (now >= deadline) break;
    }
    until = std::min({until, hardStop, now + kAbortSlice});
    if (awaitInput(until) == Input::Lost) {
      closePort();  // the device went away; later requests time out
      break;
    }
  }
  return r.total > 0;
}

// Input that came after the last reply is not an answer to the next command.
// When some has come, the last reply went on long after its end: drain it until
// the line is quiet.
void Link::discardStaleInput() {
  // Input taken while waiting for a late reply is stale as well.
  const bool waited = reply_.total > 0;
  if (!waited) reply_.last = 0;
  Input got = takeInput();
  if (got == Input::Some || waited) {
    const nanoseconds quiet = milliseconds(quietMillis(lineBaud_));
    const auto limit = Clock::now() + kOverrunLimit;
    for (;;) {
      const auto now = Clock::now();
      if (now >= limit || now - reply_.lastArrival >= quiet) break;
      got = awaitInput(std::min(limit, reply_.lastArrival + quiet));
      if (got == Input::Lost) break;
    }
  }
  if (got == Input::Lost) {
    closePort();
    return;
  }
  if (reply_.total > 0 && reply_.last != '\n' && reply_.last != '\r') {
    // The line went quiet in the middle of a line: the rest of that reply may
    // still come, after the next command has gone out.
    cutLine_ = true;
    cutAt_ = Clock::now();
  }
  reply_.kept = 0;
  reply_.total = 0;
  reply_.lineEnd = false;
  reply_.last = 0;
  reply_.text[0] = '\0';
}

void Link::closePort() {
  fd_ = -1;
  // A port opened again starts with a clean line.
  cutLine_ = false;
  owed_ = false;
  if (port_) {
    port_->close();
    port_.reset();
  }
}

void Link::postCompletion(const Job& job, const ArmRequest& completed) {
  std::lock_guard lock(mutex_);
  if (!current(job.generation)) return;
  QObject* target = completed.window != nullptr ? static_cast<QObject*>(completed.window) : window_;
  if (target == nullptr) return;
  notified_.insert(target);
  QCoreApplication::postEvent(target, new CommNotifyEvent(new ArmRequest(completed)));
}

void Link::deliverControl(Job& job, uint32_t status, const LineParams& params) {
  std::lock_guard lock(mutex_);
  if (!current(job.generation)) return;
  session_ = status == 0 ? Session::Open : Session::Closed;
  const uint64_t generation = job.generation;
  ControlDelivery deliver = std::move(job.deliver);
  QMetaObject::invokeMethod(
      receiver_,
      [this, generation, deliver, status, params] {
        if (!current(generation)) return;
        deliver(status, params);
      },
      Qt::QueuedConnection);
}

}  // namespace kelmcomm
