// The request engine: the only path by which the program talks to the arm
// controller. It builds each request, hands it to the communications library,
// takes the completion on the user-interface thread and runs the request's
// reply handler. A request that got no reply or whose reply its handler
// refused goes to the failure handler (session control); the engine keeps it
// for a re-send.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <QObject>
#include <QPointer>

#include "comm/kelmcomm_api.h"
#include "link/command_set.h"
#include "link/comm_library.h"
#include "link/completed_request.h"
#include "link/link_hooks.h"
#include "link/link_state.h"

class QEvent;
struct SettingsRecord;

// Why a request failed.
enum class RequestFailure {
  noReply,   // the library's time-out: the link is closed
  rejected,  // the reply handler refused the reply
};

// Who answers a failed request: closes the link and asks the operator.
class RequestFailureHandler {
 public:
  virtual ~RequestFailureHandler() = default;
  virtual void closeLink() = 0;
  virtual void askTimeoutQuestion(RequestFailure failure) = 0;
};

class RequestEngine {
 public:
  RequestEngine(CommLibrary& library, const SettingsRecord& settings, LinkState& link,
                LinkHooks& hooks, RequestFailureHandler& failures);
  RequestEngine(const RequestEngine&) = delete;
  RequestEngine& operator=(const RequestEngine&) = delete;

  // The window that receives the completions; records carry its handle.
  void setWindow(QObject* window);
  QObject* window() const { return window_; }

  // Sending. Returns 1 when sent or when off line (nothing is sent then), 0
  // when the library refused. A time-out of 0 with a reply length is derived
  // from the length and BAUD. Safe to call from another thread.
  int sendRequest(QObject* owner, const char* command, ReplyHandler handler, uint32_t replyLength,
                  uint32_t timeoutMs, uint32_t retries);
  int sendRequest(QObject* owner, const CommandSpec& command, ReplyHandler handler);
  int sendRequest(QObject* owner, const FormattedCommand& command, ReplyHandler handler);
  // A command typed by the operator: sent once, with no retry, and never sent
  // again by a Retry after its failure (a typed reset must not run twice).
  int sendTypedCommand(QObject* owner, const char* command, ReplyHandler handler,
                       uint32_t replyLength, uint32_t timeoutMs);
  // A position request of the polling chain; its time-out follows from the
  // reply length.
  int sendPosition(QObject* owner, const CommandSpec& command, ReplyHandler handler);
  // A request of the program's own background work (the fault-log
  // collection): the engine, not the library, sends it again after a missing
  // reply, so that requests waiting meanwhile (the polling) go first.
  int sendBackground(QObject* owner, const CommandSpec& command, ReplyHandler handler);

  // A reply handler that takes any reply.
  static int acceptReply(CompletedRequest&) { return 0; }
  static ReplyHandler acceptHandler();

  // True when the event was a completion (and was handled).
  bool handleEvent(QEvent* event);
  void onRequestComplete(ArmRequest* libraryRecord);
  // A completion is being handled (a box opened by its handler may be up).
  bool inCompletion() const { return completionDepth_ > 0; }

  // Requests still awaiting their completion; position requests among them.
  int outstandingRequests() const;
  int outstandingPositionRequests() const;
  // The link was closed: no completion of what is in flight is taken any more.
  void dropOutstanding();

  // The request that failed last, sent again after control came back (once,
  // with no retry, unless it was a typed command). True when it was a
  // position request and went again, so it carries the polling chain.
  bool resendFailed(QObject* owner);

  // Writes the fault log's line for the silent retries not yet counted there.
  void writeRetryLine();

 private:
  struct Pending {
    QPointer<QObject> owner;
    ReplyHandler handler;
    bool position = false;
    bool resendable = true;
    // A background request is sent once by the library; its retries are the
    // engine's.
    uint32_t retries = 0;
  };
  // A request taken for the re-send of a Retry.
  struct Snapshot {
    ArmRequest record{};
    ReplyHandler handler;
    bool position = false;
    bool resendable = true;
  };

  int send(QObject* owner, const char* command, ReplyHandler handler, uint32_t replyLength,
           uint32_t timeoutMs, uint32_t retries, bool position, bool resendable = true,
           bool background = false);
  void handleCompletion(ArmRequest* libraryRecord);
  void dispatchButtons();
  // A position reply its handler rejected: true when it was taken as a failed
  // attempt and the chain goes on (sent again when nothing else is in flight).
  bool retryRejectedPosition(const CompletedRequest& done, const ReplyHandler& handler);
  // Counts silent retries of position requests, of missing replies (the
  // library's) or of unreadable ones (ours); the fault log gets a line for them
  // once a minute at most.
  enum class Failure { missing, unreadable };
  void noteSilentRetries(Failure failure, uint32_t count = 1);

  CommLibrary& library_;
  const SettingsRecord& settings_;
  LinkState& link_;
  LinkHooks& hooks_;
  RequestFailureHandler& failures_;

  QPointer<QObject> window_;
  KelmWindow windowHandle_ = nullptr;  // the same, for records built on any thread

  mutable std::mutex pendingMutex_;
  std::unordered_map<uintptr_t, Pending> pending_;
  uintptr_t nextKey_ = 1;
  int positionsInFlight_ = 0;

  Snapshot snapshot_;
  // Completions being handled (more than one when a box opened by one lets
  // others through).
  int completionDepth_ = 0;
  // Position replies rejected in a row; more than the request's retries ask
  // the operator.
  uint32_t rejectedPositions_ = 0;
  // Silent retries not yet in the fault log, and when its last such line was written.
  uint32_t silentMissing_ = 0;
  uint32_t silentUnreadable_ = 0;
  std::optional<std::chrono::steady_clock::time_point> retryLineWritten_;
};
