// The block calibration: the link to the block calibration module, its
// dimension dialog and settings, and the collection of the five passes of
// touches into the module's point buffer.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <array>
#include <functional>

#include "align/current_alignment.h"
#include "calib/block_calibration_api.h"
#include "digitize/hit_list.h"
#include "platform/module.h"
#include "probes/calibration_component.h"

class ArmLink;
struct ButtonTargetRegistry;
struct LinkState;
struct SettingsRecord;

namespace probes {

// Block sizes before any are typed, inches.
inline constexpr double kBlockDefaultSize = 2.0005;

// The program-wide block settings, kept in the registry.
struct BlockSettings {
  double width = kBlockDefaultSize;   // as typed, inches
  double length = kBlockDefaultSize;  // as typed, inches
  bool sendAlignment = false;         // send the block's frame as the current alignment
};
BlockSettings readBlockSettings();
void writeBlockSettings(const BlockSettings& settings);

// One pass of touches: its overview text, the picture of each step and the
// group of the point buffer (the face) each step's touch goes to.
struct BlockPass {
  int overviewText;
  int steps;
  std::array<int, 5> pictures;
  std::array<int, 5> groups;
};
extern const std::array<BlockPass, 5> kBlockPasses;

// Gathers the passes' hits into the point buffer: flange poses in the machine
// frame, inches and degrees. Hits are reported in the current alignment and
// unit; the alignment is taken off, so the block's frame comes out in machine
// coordinates whatever alignment was active.
class BlockCollection {
 public:
  BlockCollection(double unitFactor, const CurrentAlignment& alignment);

  enum class Pass { complete, incomplete, stopped };
  // One pass's dialog result and its hits. A dialog that did not end with 1
  // stops the passes; a pass whose steps did not each get exactly one hit is
  // incomplete (the run then has no calculation) and the next pass follows.
  Pass take(int pass, int dialogResult, const HitList& hits);

  // Every pass so far was complete and all five were taken.
  bool complete() const { return taken_ == 5 && complete_ == 5; }
  int completePasses() const { return complete_; }
  const BlockPointBuffer& buffer() const { return buffer_; }
  int pointsIn(int group) const { return used_[group]; }

 private:
  double unitFactor_;
  CurrentAlignment alignment_;
  BlockPointBuffer buffer_{};
  std::array<int, BLOCK_GROUPS> used_{};
  int taken_ = 0;
  int complete_ = 0;
};

// The block calibration module, loaded for one use.
class BlockCalibrationLink {
 public:
  explicit BlockCalibrationLink(const QString& moduleName = QStringLiteral("BlockCalibration"));
  virtual ~BlockCalibrationLink();
  BlockCalibrationLink(const BlockCalibrationLink&) = delete;
  BlockCalibrationLink& operator=(const BlockCalibrationLink&) = delete;

  // The module is loaded.
  bool available() const { return module_.isLoaded(); }
  // Both calculation entries are there (the second is only looked up).
  bool canCalculate() const { return calibrate_ != nullptr && calibrateFromFile_ != nullptr; }
  platform::Module& module() { return module_; }

  // The module's texts and pictures.
  const ModuleResourceSource& resources() const { return resources_; }
  // The point collection, with the module as its resource module.
  CalibrationDigitizeComponent& component() { return component_; }

  // Runs the calculation from tipOffsets: the error (inches) with the solved
  // offsets in tipOffsets and the block frame in frame, or a negative number
  // with both unchanged. -1 when the entries are missing.
  double calculate(double tipDiameter, const BlockPointBuffer& points, BlockFrame& frame);

  double tipOffsets[3] = {0.0, 0.0, 0.0};  // inches: start values in, result out
  double calibrationError = -1.0;          // inches, of the last successful calculation
  double width = kBlockDefaultSize;
  double length = kBlockDefaultSize;

 private:
  platform::Module module_;
  KelmBlockCalibrateFn calibrate_ = nullptr;
  KelmBlockCalibrateFromFileFn calibrateFromFile_ = nullptr;
  KelmBlockOpenFileFn openFile_ = nullptr;
  KelmBlockCoordinateSystemFn coordinateSystem_ = nullptr;
  ModuleResourceSource resources_;
  CalibrationDigitizeComponent component_;
};

namespace block_dim {
constexpr int kWidth = 1009, kLength = 1010, kSendAlignment = 1011, kPicture = 335, kOk = 1,
              kCancel = 2;
}

// The dimension dialog (IDD_DIALOG_BLOCK_DIM): the block's width and length
// and whether to send its frame. OK (1) stores them in the registry and in the
// link; Cancel ends with 2.
class BlockDimensionDialog : public QDialog {
  Q_OBJECT
 public:
  BlockDimensionDialog(QWidget* owner, BlockCalibrationLink& link);

  const BlockSettings& settings() const { return settings_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override { done(2); }

 private:
  void accept() override;

  BlockCalibrationLink& link_;
  BlockSettings settings_;
};

// What the block run reaches of the program.
struct BlockRunHost {
  SettingsRecord* settings = nullptr;
  LinkState* link = nullptr;
  ArmLink* engine = nullptr;
  ButtonTargetRegistry* buttons = nullptr;
  std::function<void(QWidget* owner, int topic)> showHelp;
  // Whether a calibration error (inches) is taken; refused, the run gives no
  // result and the block's frame is not sent. Empty: every error is taken.
  std::function<bool(QWidget* owner, double error)> accept;
};

// The block run: the dimension dialog, the five passes and the calculation.
// The calibration error in inches (the link then holds the new offsets), or
// -1 when the run produced none. With "send alignment" on, a result also sends
// the block's frame to the controller as the current alignment.
double runBlockCalibration(const BlockRunHost& host, BlockCalibrationLink& link, QWidget* owner,
                           double tipDiameter);

// The "_C2" numbers for a block frame: X, Y, Z in the controller's unit.
std::array<double, 6> blockAlignmentNumbers(const BlockFrame& frame, double unitFactor);

}  // namespace probes
