// Turns SIGTERM and SIGINT into a call on the UI thread, so that a session end
// or a Ctrl+C takes the same path as the end of a desktop session: the closing
// checks first, then a normal destruction.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class SessionEndWatcher : public QObject {
  Q_OBJECT
 public:
  explicit SessionEndWatcher(std::function<void()> onSessionEnd, QObject* parent = nullptr);
  ~SessionEndWatcher() override;

 private:
  void readSignal();

  std::function<void()> onSessionEnd_;
  QSocketNotifier* notifier_ = nullptr;
};
