// Session control: getting and releasing control of the arm, the title, the
// link timer, the control retries, the window's focus, modal tasks that take
// the arm, and the serial time-out question. The state it moves through is
// the session state of link/link_session.h.
#pragma once

#include <cstdint>
#include <mutex>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "comm/kelmcomm_api.h"
#include "link/comm_library.h"
#include "link/link_hooks.h"
#include "link/link_state.h"
#include "link/position_sample.h"
#include "link/request_engine.h"

class FaultReporter;
class PositionPolling;
class QWidget;
class StatusReplies;
struct SettingsRecord;

class SessionControl : public QObject, public RequestFailureHandler {
  Q_OBJECT

 public:
  SessionControl(CommLibrary& library, SettingsRecord& settings, LinkState& link,
                 UnitChangeFlags& units, LinkHooks& hooks, RequestEngine& requests,
                 PositionPolling& polling, StatusReplies& replies, FaultReporter& faults,
                 QObject* parent = nullptr);
  ~SessionControl() override;

  // The main window exists: it owns the boxes, and the title follows from now
  // on.
  void setWindow(QObject* window, QWidget* ownerWidget);

  int requestControl();
  // The library's control outcome: the status (plain form) or the record (Ex).
  void onControlResult(uint32_t status, const CommSettings* settings);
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
  // (inside a completion only unbound).
  void shutdown();

  // RequestFailureHandler: the library's link is closed and everything in
  // flight dropped; the question after a failed request.
  void closeLink() override;
  void askTimeoutQuestion(RequestFailure failure) override;

  QTimer& linkTimer() { return linkTimer_; }
  // How long Reset Controller waits between "_M" and closing the link.
  void setResetWait(int ms) { resetWaitMs_ = ms; }

 signals:
  // A control result gave the arm back (the link is on line again); emitted
  // after the session's own requests were sent.
  void controlGained();

 private:
  void setCaption(const QString& caption);
  void startLinkTimer(int ms);
  void dispatchButtons();

  CommLibrary& library_;
  SettingsRecord& settings_;
  LinkState& link_;
  UnitChangeFlags& units_;
  LinkHooks& hooks_;
  RequestEngine& requests_;
  PositionPolling& polling_;
  StatusReplies& replies_;
  FaultReporter& faults_;

  QPointer<QObject> window_;
  QWidget* ownerWidget_ = nullptr;
  QTimer linkTimer_;
  CommSettings commSettings_{};
  std::mutex titleMutex_;
  int resetWaitMs_ = 1000;
};
