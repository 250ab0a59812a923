// The library's communications settings dialog: a port number and the device
// it stands for, chosen from the serial ports found and the simulated arm.
#pragma once

#include <QDialog>

class QListWidget;
class QSpinBox;

namespace kelmcomm {

class CommSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CommSettingsDialog(QWidget* parent = nullptr);

  int chosenPort() const;
  QString chosenDevice() const;  // a device path, "sim", or empty when none is selected

  // The list's entries: device path and the text shown for it.
  struct Entry {
    QString device;
    QString text;
  };
  static QList<Entry> availableEntries();

 private:
  void selectDeviceOfPort(int port);
  void takePortOfDevice();

  QSpinBox* port_ = nullptr;
  QListWidget* devices_ = nullptr;
};

}  // namespace kelmcomm
