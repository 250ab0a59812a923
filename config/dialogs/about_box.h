// The About box (template "AboutBox"): the program's version, and on line the
// connected arm's serial number, calibration date and controller version.
// Shift + right click on the icon shows the communications library's version.
#pragma once

#include <QDialog>
#include <memory>

#include "config/settings_record.h"

namespace Ui {
class AboutBox;
}
class CommLibrary;

namespace config {

namespace about_box {
constexpr int kIcon = 1200, kProductLine = 1201, kVersion = 1202, kCharacterSet = 1203,
              kArmSerial = 1204, kArmCalibrated = 1205, kArmVersion = 1206, kOk = 1;
}

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  AboutBox(QWidget* owner, const SettingsRecord& settings, bool online, const CommLibrary& library);
  ~AboutBox() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showLibraryVersion();

  std::unique_ptr<Ui::AboutBox> ui_;
  const CommLibrary& library_;
};

// Runs the box until OK.
void runAboutBox(QWidget* owner, const SettingsRecord& settings, bool online,
                 const CommLibrary& library);

}  // namespace config
