// Diagnostic > Display: the controller's diagnostic sample shown as fast as
// the controller answers. Normal position polling pauses while it is open.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "diag/diagnostic_sample.h"
#include "link/position_task.h"

class ArmLink;
struct CompletedRequest;
struct LinkState;
struct SettingsRecord;
namespace Ui {
class DIAGDISPLAY_BOX;
}

namespace diag {

// While it is open the display is the position task that polls: each of its
// replies arms the next sample, so exactly one request is out, and when
// control is obtained again it restarts itself.
class DiagnosticDisplay : public QDialog, public PositionTask {
  Q_OBJECT
 public:
  enum Control {
    kAngle1 = 1146,
    kX = 1152,
    kY = 1153,
    kZ = 1154,
    kFront = 1156,
    kBack = 1157,
    kTemperature = 1158,
    kAngle7 = 1330,
    kAngle7Label = 1331,
    kClose = 2,
    kHelp = 9
  };
  static constexpr int kHelpTopic = 1029;

  DiagnosticDisplay(ArmLink& engine, LinkState& link, const SettingsRecord& settings,
                    QWidget* owner = nullptr);
  ~DiagnosticDisplay() override;

  SampleKind kind() const { return kind_; }

  // PositionTask: the probe for the kind until it is known, then the sample
  // of that kind.
  PositionRequest positionRequest(TriggerMode trigger) override;
  bool restartsOnControl() const override { return true; }

  // Closing by any way: the controller leaves its diagnostic mode and normal
  // polling starts again.
  void done(int result) override;

  // Reply handlers.
  int onKindReply(std::string_view reply);
  int onSampleReply(std::string_view reply);

 private:
  void help();
  void holdWaitCursor(int ms);
  void finishPolling();
  void show(const DiagnosticSample& sample);

  ArmLink& engine_;
  LinkState& link_;
  const SettingsRecord& settings_;
  std::unique_ptr<Ui::DIAGDISPLAY_BOX> ui_;
  SampleKind kind_ = SampleKind::unknown;
  DiagnosticView view_;
  bool finished_ = false;
};

// Runs the display (modal) from the Diagnostic menu.
void runDiagnosticDisplay(QWidget* owner, ArmLink& engine, LinkState& link,
                          const SettingsRecord& settings);

}  // namespace diag
