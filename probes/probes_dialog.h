// The built-in Probes dialog (the PROBES_BOX form): chooses the active tip, its ball
// diameter and its length, and starts the tip calibrations. It edits a private
// copy of the settings; OK hands only the probe fields back.
#pragma once

#include <QDialog>
#include <memory>

#include "config/settings_record.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class PROBES_BOX;
}

namespace probes {

class ProbeFrontEnd;

namespace probes_box {
inline constexpr int kTipFirst = 1061;  // radio buttons 1061..1064: tips 0..3
inline constexpr int kX = 1072, kY = 1073, kZ = 1074;
inline constexpr int kDiameter = 1055;
inline constexpr int kSingleHole = 1048;
inline constexpr int kOneInchBall = 1047;
inline constexpr int kEnterLength = 1071;
inline constexpr int kErrorGroup = 1326, kErrorValue = 1070;
inline constexpr int kStemMounted = 1032;
inline constexpr int kSphereDiameter = 1341;
inline constexpr int kOk = 1, kCancel = 2, kHelp = 9;
}  // namespace probes_box

class ProbesDialog : public QDialog {
  Q_OBJECT

 public:
  ProbesDialog(QWidget* owner, ProbeFrontEnd& front);
  ~ProbesDialog() override;

  SettingsRecord& working() { return working_; }
  // The Sphere Diameter edit as typed.
  QString sphereDiameterText() const;

  // A status reply asked for by this dialog has been read.
  void refreshFromStatus();
  // From sending a calibration until its reply: the controls stay off.
  void setCalibrating(bool on);
  void calibrationEnded() {
    setCalibrating(false);
    showCurrentTip();
  }

 private:
  void chooseTip(int tip);
  bool takeDiameter();
  void makeWorkingTipCurrent();
  void calibrate(int kind);
  void enterLength();
  void stemMounted();
  void accept() override;
  void showCurrentTip();
  void showOffsets(int tip);
  void sendStatus();

  std::unique_ptr<Ui::PROBES_BOX> ui_;
  ProbeFrontEnd& front_;
  SettingsRecord working_;
  QRadioButton* tips_[4]{};
  QLabel* x_ = nullptr;
  QLabel* y_ = nullptr;
  QLabel* z_ = nullptr;
  QLineEdit* diameter_ = nullptr;
  QPushButton* singleHole_ = nullptr;
  QPushButton* ball_ = nullptr;
  QPushButton* length_ = nullptr;
  QGroupBox* errorGroup_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* stem_ = nullptr;
  QLineEdit* sphere_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* help_ = nullptr;
};

}  // namespace probes
