/*
 * Pairs a port number with a device and keeps the two widgets in step, in both directions.
 * Changing the number looks up its device through deviceForPort and selects that row, while
 * clicking a row searches the numbers for one that maps to it. Nothing is stored here: the caller
 * reads chosenPort and chosenDevice once the dialog is accepted.
 */
#include "comm/comm_settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include "comm/port_mapping.h"

namespace kelmcomm {

namespace {

constexpr int kHighestPort = 32;

}  // namespace

QList<CommSettingsDialog::Entry> CommSettingsDialog::availableEntries() {
  QList<Entry> entries;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    QString text = info.systemLocation();
    QString detail = info.description();
    if (!info.manufacturer().isEmpty()) {
      detail = detail.isEmpty() ? info.manufacturer() : detail + ", " + info.manufacturer();
    }
    if (!detail.isEmpty()) text += " - " + detail;
    entries.push_back({info.systemLocation(), text});
  }
  entries.push_back({QString::fromLatin1(kSimulatedDevice), tr("Simulated arm")});
  return entries;
}

CommSettingsDialog::CommSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Communications Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  port_ = new QSpinBox(this);
  port_->setObjectName("port");
  port_->setRange(1, kHighestPort);
  form->addRow(tr("Port number:"), port_);
  layout->addLayout(form);

  layout->addWidget(new QLabel(tr("Device:"), this));
  devices_ = new QListWidget(this);
  devices_->setObjectName("devices");
  for (const Entry& entry : availableEntries()) {
    auto* item = new QListWidgetItem(entry.text, devices_);
    item->setData(Qt::UserRole, entry.device);
  }
  layout->addWidget(devices_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // The list must be filled and the range set by now. A stored port above 32 is clamped to 32, so
  // the selection uses the spin box's value, not lastPort(). valueChanged is not connected yet,
  // hence the explicit call.
  port_->setValue(lastPort());
  selectDeviceOfPort(port_->value());
  connect(port_, &QSpinBox::valueChanged, this, [this](int port) { selectDeviceOfPort(port); });
  // itemClicked comes from the mouse only, so setCurrentRow in selectDeviceOfPort cannot loop back
  // here.
  connect(devices_, &QListWidget::itemClicked, this, [this] { takePortOfDevice(); });
}

int CommSettingsDialog::chosenPort() const {
  return port_->value();
}

QString CommSettingsDialog::chosenDevice() const {
  const QListWidgetItem* item = devices_->currentItem();
  return item != nullptr ? item->data(Qt::UserRole).toString() : QString();
}

void CommSettingsDialog::selectDeviceOfPort(int port) {
  const QString device = deviceForPort(port);
  for (int row = 0; row < devices_->count(); ++row) {
    if (devices_->item(row)->data(Qt::UserRole).toString() == device) {
      devices_->setCurrentRow(row);
      return;
    }
  }
  // With no row selected chosenDevice() is empty, and KelmCommDialogBox then leaves the port's
  // mapping as it was.
  devices_->setCurrentRow(-1);
}

// Picking a device that already stands for a port number shows that number.
void CommSettingsDialog::takePortOfDevice() {
  // The lowest matching number wins. Without a match the number stays, so accepting pairs the
  // clicked device with the number shown.
  const QString device = chosenDevice();
  for (int port = 1; port <= kHighestPort; ++port) {
    if (deviceForPort(port) == device) {
      // Keeps setValue from running selectDeviceOfPort, which would search the rows again.
      const QSignalBlocker block(port_);
      port_->setValue(port);
      return;
    }
  }
}

}  // namespace kelmcomm
