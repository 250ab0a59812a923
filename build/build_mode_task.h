// Build mode as a position task: while the Build dialog is open it is the
// task the link polls for, it steps through the file's lines on FRONT and
// BACK, and it refreshes the dialog every 110 ms from the live sample.
#pragma once

#include <QObject>
#include <QTimer>

#include "build/build_mode.h"
#include "link/position_task.h"

struct LinkState;
struct PositionSample;
struct SettingsRecord;

namespace build {

class BuildModeTask : public QObject, public PositionTask {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 110;

  BuildModeTask(SettingsRecord& settings, const PositionSample& sample, const LinkState& link,
                PositionReaders& readers, BuildDisplay& display);

  BuildSession& session() { return session_; }
  const BuildSession& session() const { return session_; }

  // Starts the periodic refresh; false when the timer could not start.
  bool start();
  // Stops it; no refresh or step happens afterwards.
  void stop();
  bool running() const { return timer_.isActive(); }

  // One refresh from the live sample, without stepping.
  void refresh();

  // Build mode asks for the trigger mode's plain position.
  PositionRequest positionRequest(TriggerMode trigger) override;
  // A FRONT or BACK press: one step and a refresh at once. The pressed flags
  // are cleared here, so nothing steps again for the same press.
  void onArmButtons(PositionSample& sample) override;

 private:
  RefreshInput input() const;

  SettingsRecord& settings_;
  const PositionSample& sample_;
  const LinkState& link_;
  PositionReaders& readers_;
  BuildDisplay& display_;
  BuildSession session_;
  QTimer timer_;
};

}  // namespace build
