// One link: the serial line of one window, served by its own worker thread.
//
// Requests and control operations are queued to the worker, which owns the
// serial port. A completed request is posted to the request's window as a
// CommNotifyEvent; the control outcome is delivered on the window's thread.
// close() bumps the link's generation: nothing that belongs to an earlier
// generation is ever delivered, even when it was already on its way.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "comm/kelmcomm_api.h"
#include "comm/line_params.h"

class QSerialPort;
class QThread;

namespace kelmcomm {

// Called on the window's thread with the control outcome (0, 0x20 or 0x40) and
// the parameters in use.
using ControlDelivery = std::function<void(uint32_t status, const LineParams& params)>;

class Link {
 public:
  explicit Link(QObject* window);
  ~Link();  // stops the worker and joins it
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Starts getting control; the outcome comes through deliver. Returns false
  // when the request could not be started.
  bool requestControl(const LineParams& params, ControlDelivery deliver);
  // Takes a copy of the record; false when the link has no session.
  bool send(const ArmRequest& request);
  // Drops queued requests, cancels every pending delivery and returns once the
  // worker has closed the port.
  void close();
  // The parameters of the last control request (for the plain control form).
  LineParams lastParams() const;
  // An object on the window's thread that lives as long as the link.
  QObject* context() const { return receiver_; }

 private:
  struct Job {
    enum Kind { Control, Send, ClosePort } kind = Send;
    uint64_t generation = 0;
    ArmRequest record{};
    LineParams params;
    ControlDelivery deliver;
  };
  enum class Session { Closed, Opening, Open };

  void run();
  void runControl(Job& job);
  void runSend(Job& job);
  // One exchange on the open port: discard stale input, write, read the reply.
  // True when it completed (a reply came, or none is expected); aborted is set
  // when the link's generation changed meanwhile.
  bool exchange(const QByteArray& command, uint32_t replyLength, uint32_t timeoutMs,
                uint64_t generation, bool& aborted, QByteArray& reply);
  bool readReply(uint32_t replyLength, uint32_t timeoutMs, uint64_t generation, bool& aborted,
                 QByteArray& reply);
  void discardStaleInput();
  void closePort();
  void postCompletion(const Job& job, const ArmRequest& completed);
  void deliverControl(Job& job, uint32_t status, const LineParams& params);
  bool current(uint64_t generation) const { return generation == generation_.load(); }

  QObject* window_;              // a destroyed window closes its link first, so no post reaches it
  QObject* receiver_ = nullptr;  // lives on the window's thread; context of control deliveries

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable closed_;
  uint64_t closedGeneration_ = 0;  // the port is closed for this and earlier generations
  std::deque<Job> jobs_;
  std::atomic<bool> queued_{false};  // jobs_ is not empty (read without the lock)
  std::atomic<uint64_t> generation_{1};
  Session session_ = Session::Closed;
  LineParams lastParams_;
  std::set<QObject*> notified_;  // windows that may hold posted completions
  bool stopping_ = false;

  // Worker-thread state.
  std::unique_ptr<QSerialPort> port_;
  int32_t lineBaud_ = 9600;
  // A command without reply is still on the wire for a while after it was
  // handed over; the next command waits for it so the two stay apart.
  std::chrono::steady_clock::time_point lineFreeAt_{};

  // A QThread, not a bare thread: the serial port needs Qt's per-thread
  // event dispatcher for its notifiers, even though the worker only blocks.
  std::unique_ptr<QThread> worker_;
};

// Quiet time that ends a reply at the given rate: a few character times, but
// never less than the scheduling noise of a pseudo-terminal.
int quietMillis(int32_t baud);

}  // namespace kelmcomm
