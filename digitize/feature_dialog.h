// The feature dialog ("FEATURE_DLG"): a measured circle, sphere or distance,
// recorded into the measurement buffer with Save&Close / Save&Next or the arm's
// FRONT / BACK; and the Measure menu commands that run it after the guided
// digitize dialog.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "capture/button_targets.h"
#include "digitize/digitize_dialog.h"
#include "digitize/feature_measure.h"

namespace Ui {
class FEATURE_DLG;
}

struct FeatureResult;
struct SettingsRecord;

namespace feature_box {
inline constexpr int kX = 1401, kY = 1402, kZ = 1403, kX2 = 1404, kY2 = 1405, kZ2 = 1406, kR = 1407,
                     kRLabel = 1408, kE = 1409, kELabel = 1410, kX2Label = 1411, kY2Label = 1412,
                     kZ2Label = 1413, kSaveClose = 1420, kSaveNext = 1421, kHits = 1430,
                     kForm = 1431, kHitsLabel = 1432, kFormLabel = 1433, kClose = 2, kHelp = 9;
}

// What the Measure commands need from the program around them.
struct FeatureHost {
  const SettingsRecord* settings = nullptr;
  // The guided digitize dialog's host (button registry, help opener).
  DigitizeHost digitize;
  // True while the measurement buffer is open: only then can a feature be saved.
  std::function<bool()> bufferOpen;
  // Records the remark line and the point line of a feature into the buffer.
  std::function<void(const std::string& remark, const std::array<float, 8>& point)> record;
  // Told of a feature just before it is recorded (optional).
  std::function<void(const FeatureResult& result)> measured;
};

// The measured feature as the dialog shows it.
struct FeatureResult {
  ResultKind kind = ResultKind::circle;
  FeatureRecord feature;
  DistanceRecord distance;
  // Hits the fit used and their spread about the fitted form (circle, sphere).
  FeatureQuality quality;
};

class FeatureDialog : public QDialog, public ButtonTarget {
  Q_OBJECT
 public:
  FeatureDialog(QWidget* owner, const FeatureHost& host, const FeatureResult& result,
                int helpContext);
  ~FeatureDialog() override;

  void onArmButtons(PositionSample& sample) override;
  void done(int result) override;

 private:
  // Records the feature and ends with `result` (1 next, 0 close).
  void save(int result);
  void leaveButtonTargets();

  std::unique_ptr<Ui::FEATURE_DLG> ui_;
  FeatureHost host_;
  FeatureResult result_;
  bool registered_ = false;
  bool ended_ = false;
};

// Help topics of the commands.
namespace measure_help {
inline constexpr int kCircle = 1009, kSphere = 1010, kDistance = 1011;
}

// The Measure menu: each command repeats until the operator stops.
void measureCircle(const FeatureHost& host, QWidget* owner);
void measureSphere(const FeatureHost& host, QWidget* owner);
void measureDistance(const FeatureHost& host, QWidget* owner);
