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
#include <string>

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
  // What came back from the line for one exchange: the first characters (as
  // many as the record holds) and what is known of the whole reply.
  struct Reply {
    char text[sizeof(ArmRequest::reply)] = {};
    size_t kept = 0;   // characters in text (at most sizeof text - 1)
    size_t total = 0;  // characters received, kept or not
    char last = 0;     // the last character received
    bool lineEnd = false;
    std::chrono::steady_clock::time_point firstArrival{};
    std::chrono::steady_clock::time_point lastArrival{};
    size_t firstChunk = 0;  // characters that came with the first arrival
  };
  enum class Input { Some, None, Lost };

  // One exchange on the open port: discard stale input, write, read the reply
  // into reply_. True when it completed (a reply came, or none is expected);
  // aborted is set when the link's generation changed meanwhile.
  bool exchange(const char* command, size_t commandLength, uint32_t replyLength, uint32_t timeoutMs,
                uint64_t generation, bool& aborted);
  bool readReply(uint32_t replyLength, uint32_t timeoutMs, uint64_t generation, bool& aborted);
  // Takes what the line has now (without waiting) into reply_. The rest of a
  // reply that was cut short (cutLine_) is dropped up to its line end first.
  Input takeInput();
  // Before a command other than the one whose reply did not come in time: that
  // reply may still be on its way; waits a little for it, so that it is taken
  // as stale input and not as the answer to this command.
  void awaitOwedReply();
  // Waits for input until `until` at the longest.
  Input awaitInput(std::chrono::steady_clock::time_point until);
  bool writeCommand(const char* command, size_t length, uint32_t timeoutMs);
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
  std::unique_ptr<QSerialPort> port_;  // opens and configures the device
  int fd_ = -1;                        // the port's descriptor, read and written directly
  int32_t lineBaud_ = 9600;
  std::chrono::nanoseconds charTime_{1041667};
  Reply reply_;
  // A command without reply is still on the wire for a while after it was
  // handed over; the next command waits for it so the two stay apart.
  std::chrono::steady_clock::time_point lineFreeAt_{};
  // A reply was cut short (the time-out came in its middle, or its first part
  // was discarded): what follows up to the next line end is its rest, until
  // cutAt_ plus the overrun limit.
  bool cutLine_ = false;
  std::chrono::steady_clock::time_point cutAt_{};
  // An attempt got no reply in time: the controller may still send it. While
  // the same command goes on being sent (a polling chain), each completion may
  // be the answer to the one before, so the debt stays until another command
  // comes; that one first waits up to owedWait_ after owedAt_ for it.
  bool owed_ = false;
  std::string owedCommand_;
  std::chrono::steady_clock::time_point owedAt_{};
  std::chrono::milliseconds owedWait_{0};

  // A QThread, not a bare thread: the serial port needs Qt's per-thread
  // event dispatcher for its notifiers, even though the worker only blocks.
  std::unique_ptr<QThread> worker_;
};

// Quiet time that ends a reply at the given rate: a few character times, but
// never less than the scheduling noise of a pseudo-terminal.
int quietMillis(int32_t baud);

// How long the line must stay quiet after a reply that has its full length and
// ends a line, before it counts as complete: one and a half times the interval
// at which its characters came (the first character of a further line right
// behind it would come one such interval after the last), at most two
// character times of the line. A reply that came in one piece gets a look at
// what is already there and no wait.
std::chrono::nanoseconds tailQuiet(std::chrono::nanoseconds arrivalSpan, size_t laterCharacters,
                                   std::chrono::nanoseconds charTime);

}  // namespace kelmcomm
