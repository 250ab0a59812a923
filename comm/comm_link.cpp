#include "comm/comm_link.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "comm/port_mapping.h"
#include "comm/sim_arm.h"

namespace kelmcomm {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
  bool justCompleted = false;
  for (;;) {
    Job job;
    // The next request of a polling chain is sent from the completion handler
    // a few tens of microseconds later: look out for it briefly before going
    // to sleep, which saves a thread wake-up on every round trip.
    if (justCompleted) {
      const auto until = Clock::now() + kFollowUpWindow;
      while (!queued_.load(std::memory_order_acquire) && Clock::now() < until) {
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
  lineBaud_ = params.baud;

  const uint32_t checkTimeout =
      static_cast<uint32_t>(kCheckLength * 10000 / static_cast<uint32_t>(params.baud)) + 300;
  bool answered = false;
  for (uint32_t attempt = 0; attempt < kCheckAttempts && !answered; ++attempt) {
    bool aborted = false;
    QByteArray reply;
    const bool got =
        exchange(kCheckCommand, kCheckLength, checkTimeout, job.generation, aborted, reply);
    if (aborted) {
      closePort();
      return;
    }
    answered = got && !reply.isEmpty();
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
  const QByteArray command(completed.command, static_cast<qsizetype>(strnlen(
                                                  completed.command, sizeof completed.command)));
  const uint32_t length = completed.replyLength;
  uint32_t timeout = completed.timeoutMs;
  if (timeout == 0 && length != 0) {
    timeout = length * 8000 / static_cast<uint32_t>(std::max(lineBaud_, 1)) + 50;
  }
  const uint32_t attempts = std::min<uint32_t>(completed.retries, 99) + 1;
  bool got = false;
  QByteArray reply;
  for (uint32_t attempt = 0; attempt < attempts && !got; ++attempt) {
    bool aborted = false;
    got = exchange(command, length, timeout, job.generation, aborted, reply);
    if (aborted) return;
    if (!port_) break;
  }
  if (!got) completed.status |= KELM_STATUS_TIMEOUT;
  const size_t n = std::min<size_t>(static_cast<size_t>(reply.size()), sizeof(completed.reply) - 1);
  std::memcpy(completed.reply, reply.constData(), n);
  postCompletion(job, completed);
}

bool Link::exchange(const QByteArray& command, uint32_t replyLength, uint32_t timeoutMs,
                    uint64_t generation, bool& aborted, QByteArray& reply) {
  reply.clear();
  if (Clock::now() < lineFreeAt_) std::this_thread::sleep_until(lineFreeAt_);
  discardStaleInput();
  if (!command.isEmpty()) {
    port_->write(command);
    while (port_->bytesToWrite() > 0) {
      if (!port_->waitForBytesWritten(static_cast<int>(std::max<uint32_t>(timeoutMs, 100)))) break;
    }
  }
  if (replyLength == 0) {
    // Complete now; the controller tells commands apart by the pause after
    // them, so the next one starts only once this one is through and the line
    // has rested.
    const int64_t wireMicros = command.size() * characterMicros(lineBaud_);
    lineFreeAt_ = Clock::now() + std::chrono::microseconds(wireMicros) + kCommandGap;
    return true;
  }
  return readReply(replyLength, timeoutMs, generation, aborted, reply);
}

// A reply is complete when the expected number of characters has come and the
// last one ends a line; or, once a line end has come (or the expected count),
// when the line has been quiet for quietMillis. So a short reply is delivered
// as it came, and a longer one is read to its end instead of spilling into the
// next request. With nothing usable by the time-out, what came (if anything) is
// the reply; nothing at all is a time-out.
bool Link::readReply(uint32_t replyLength, uint32_t timeoutMs, uint64_t generation, bool& aborted,
                     QByteArray& reply) {
  const auto start = Clock::now();
  const auto deadline = start + milliseconds(timeoutMs);
  const auto hardStop = deadline + kOverrunLimit;
  const auto quiet = milliseconds(quietMillis(lineBaud_));
  auto lastArrival = start;
  bool lineEnd = false;
  const auto expected = static_cast<qsizetype>(replyLength);
  for (;;) {
    if (!current(generation)) {
      aborted = true;
      return false;
    }
    const auto now = Clock::now();
    if (reply.size() >= expected && reply.endsWith('\n')) break;
    const bool mayEnd = !reply.isEmpty() && (lineEnd || reply.size() >= expected);
    if (mayEnd && now - lastArrival >= quiet) break;
    if (!mayEnd && now >= deadline) break;
    if (now >= hardStop) break;
    auto until = mayEnd ? std::min(lastArrival + quiet, hardStop) : deadline;
    until = std::min(until, now + kAbortSlice);
    const auto waitMicros = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
    const int waitMs = static_cast<int>(std::max<int64_t>(1, (waitMicros.count() + 999) / 1000));
    if (port_->waitForReadyRead(waitMs) || port_->bytesAvailable() > 0) {
      const QByteArray chunk = port_->readAll();
      if (!chunk.isEmpty()) {
        lineEnd = lineEnd || chunk.contains('\n');
        reply += chunk;
        lastArrival = Clock::now();
      }
    } else if (port_->error() == QSerialPort::ResourceError) {
      closePort();  // the device went away; later requests time out
      break;
    }
  }
  return !reply.isEmpty();
}

// Input that came after the last reply is not an answer to the next command.
// When some has come, the last reply went on past its expected end (a further
// line right behind it): drain it until the line is quiet.
void Link::discardStaleInput() {
  if (port_->bytesAvailable() > 0 || port_->waitForReadyRead(0)) {
    const int quiet = quietMillis(lineBaud_);
    const auto limit = Clock::now() + kOverrunLimit;
    port_->readAll();
    while (Clock::now() < limit && port_->waitForReadyRead(quiet)) port_->readAll();
  }
  port_->clear(QSerialPort::Input);
}

void Link::closePort() {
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
