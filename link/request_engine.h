// The request engine: the only path by which the program talks to the arm
// controller. It builds each request, hands it to the communications library,
// takes the completion on the user-interface thread and runs the request's
// reply handler. Session control (getting and releasing control of the arm,
// the title, the link timer, retries, the serial time-out question) and the
// polling chain (exactly one position request in flight while on line) live
// here too, with the link's own reply handlers and the controller faults.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "link/position_sample.h"
#include "comm/kelmcomm_api.h"
#include "link/command_set.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/completed_request.h"
#include "link/link_state.h"
#include "link/position_tasks.h"
#include "link/reply_parsers.h"

class QEvent;
class QWidget;
struct SettingsRecord;

// What the link needs of the window it serves, reached through small
// callbacks. Each may stay empty.
struct LinkHooks {
  // The measurement file name shown in the title; empty when none is known.
  std::function<QString()> dataFileName;
  // The button dispatch after every completion and link-timer tick.
  std::function<void()> dispatchButtons;
  // The buffer header refresh after a unit change (runs every on-line tick).
  std::function<void()> refreshBufferHeader;
  // The readout refresh; false when no readout window exists.
  std::function<bool()> refreshReadout;
  // The buffer window repainted with erasing after a unit change.
  std::function<void()> repaintBuffer;
  // The unit changed while the program runs and the capture lengths of the
  // settings were converted: whatever holds lengths of its own converts them.
  std::function<void(bool toMillimetres)> lengthsConverted;
};

// The probe library's side of the status and tip replies, implemented by the
// probe subsystem.
class ProbeReplies {
 public:
  virtual ~ProbeReplies() = default;
  // The library's name for its current probe, when it answers for the current tip.
  virtual std::optional<std::string> libraryProbeName() = 0;
  // A status reply of the probe preparation or a tip reply has been read.
  virtual void probeReplyArrived() = 0;
};

class RequestEngine : public QObject, public PositionReaders {
  Q_OBJECT

 public:
  RequestEngine(CommLibrary& library, SettingsRecord& settings, LinkState& link,
                PositionSample& sample, UnitChangeFlags& units, FaultLog& faultLog,
                QObject* parent = nullptr);
  ~RequestEngine() override;

  // The main window exists: it receives completions and owns the boxes; the
  // title follows from now on. Loads the three title texts.
  void setWindow(QObject* window, QWidget* ownerWidget);
  QObject* window() const { return window_; }
  LinkHooks& hooks() { return hooks_; }
  // The position tasks; pollNext asks the current one.
  PositionTasks& tasks() { return tasks_; }
  // Set by the probe subsystem while it exists (nullptr: none).
  void setProbeReplies(ProbeReplies* probe) { probe_ = probe; }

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
  // Arms the next position request (at most one is ever outstanding): the
  // current position task's, or the trigger mode's plain one without a task.
  void pollNext(QObject* owner);

  // Session control.
  int requestControl();
  // The library's control outcome: the status (plain form) or the record (Ex).
  void onControlResult(uint32_t status, const CommSettings* settings);
  // True when the event was a completion (and was handled).
  bool handleEvent(QEvent* event);
  void onRequestComplete(ArmRequest* libraryRecord);
  void onLinkTimer();
  void onActivateApp(bool active);
  // Connects the application's activation changes to onActivateApp (active
  // when the application state becomes active, inactive for every other state).
  void followApplicationState();
  // Around modal tasks; releaseArm returns whether the arm was on line.
  bool releaseArm();
  void retakeArm(bool wasOnline);
  // Settings menu commands.
  void resetController();
  void openCommSettings();
  void updateTitle(const QString& reason = QString());
  // The link goes off line at once (the "Run OFFLINE?" answer).
  void goOffline();
  // Communications > Connect: control is requested at once, also after the
  // operator chose to run off line.
  void connectNow();
  // Main window destruction: the link timer stops and the library is unloaded
  // (inside a completion only unbound: see shutdown()).
  void shutdown();

  // Faults.
  void reportFault(QWidget* owner, int32_t status);
  void pollFaultLog();
  // The replies of a collection ("_Y1" and "_G STATS").
  int onFaultRecordReply(CompletedRequest& reply);
  int onFaultStatsReply(CompletedRequest& reply);

  // The link's reply handlers.
  int onPositionReply(CompletedRequest& reply, PositionCommand command);
  int onCertificationPositionReply(CompletedRequest& reply,
                                   const std::function<std::optional<float>()>& startX = {});
  int onBallBarReply(CompletedRequest& reply);
  int onStatusReply(CompletedRequest& reply);
  int onProbeThreadStatusReply(CompletedRequest& reply);
  int onPortParameterReply(CompletedRequest& reply);
  int onStatusOnlyReply(CompletedRequest& reply);
  int onLinkClosingReply(CompletedRequest& reply);
  int onFirstStatusReply(CompletedRequest& reply);
  int onTipQueryReply(CompletedRequest& reply);
  static int acceptReply(CompletedRequest&) { return 0; }
  // The same as handler objects, for senders elsewhere.
  ReplyHandler statusHandler();
  ReplyHandler statusOnlyHandler();
  ReplyHandler linkClosingHandler();
  ReplyHandler tipQueryHandler();
  static ReplyHandler acceptHandler();

  // PositionReaders.
  ReplyHandler positionReader(PositionCommand command) override;
  ReplyHandler certificationReader(std::function<std::optional<float>()> startX) override;
  ReplyHandler ballBarReader() override;

  // The button states and probe direction that every position reply sets.
  void applyButtonsAndDirection();

  QTimer& linkTimer() { return linkTimer_; }
  // Requests still awaiting their completion; position requests among them.
  int outstandingRequests() const;
  int outstandingPositionRequests() const;
  // How long Reset Controller waits between "_M" and closing the link.
  void setResetWait(int ms) { resetWaitMs_ = ms; }

 private:
  void handleCompletion(ArmRequest* libraryRecord);
  struct Pending {
    QPointer<QObject> owner;
    ReplyHandler handler;
    bool position = false;
    bool resendable = true;
  };
  // A request taken for the re-send of a Retry.
  struct Snapshot {
    ArmRequest record{};
    ReplyHandler handler;
    bool position = false;
    bool resendable = true;
  };
  enum class QuestionVariant { timeout, handler };

  int send(QObject* owner, const char* command, ReplyHandler handler, uint32_t replyLength,
           uint32_t timeoutMs, uint32_t retries, bool position, bool resendable = true);
  void closeLink();
  void askTimeoutQuestion(QuestionVariant variant);
  void setCaption(const QString& caption);
  void startLinkTimer(int ms);
  void dispatchButtons();
  void startFaultCollection();
  void sendCollectionRequest(uint32_t number, int step);
  void writeFaultLogEntry();
  // A position reply its handler rejected: true when it was taken as a failed
  // attempt and the chain goes on (sent again when nothing else is in flight).
  bool retryRejectedPosition(const CompletedRequest& done, const ReplyHandler& handler);
  // Counts a silent retry; the fault log gets a line for them once a minute at most.
  void noteSilentRetry();
  void writeRetryLine();

  CommLibrary& library_;
  SettingsRecord& settings_;
  LinkState& link_;
  PositionSample& sample_;
  UnitChangeFlags& units_;
  FaultLog& faultLog_;
  LinkHooks hooks_;
  PositionTasks tasks_;
  ProbeReplies* probe_ = nullptr;

  QPointer<QObject> window_;
  KelmWindow windowHandle_ = nullptr;  // the same, for records built on any thread
  QWidget* ownerWidget_ = nullptr;
  QTimer linkTimer_;
  CommSettings commSettings_{};

  mutable std::mutex pendingMutex_;
  std::unordered_map<uintptr_t, Pending> pending_;
  uintptr_t nextKey_ = 1;
  int positionsInFlight_ = 0;

  Snapshot snapshot_;
  std::mutex titleMutex_;
  bool faultShown_ = false;
  int resetWaitMs_ = 1000;
  // Completions being handled (more than one when a box opened by one lets
  // others through).
  int completionDepth_ = 0;
  // Position replies rejected in a row; more than the request's retries ask
  // the operator.
  uint32_t rejectedPositions_ = 0;
  // Silent retries not yet in the fault log, and when its last such line was written.
  uint32_t silentRetries_ = 0;
  std::optional<std::chrono::steady_clock::time_point> retryLineWritten_;
};
