/*
 * Fills the box once, in the constructor, from the settings record it is given; no reference to
 * that record is kept, so later changes to it do not show. The library reference is kept, because
 * its version is asked for only when eventFilter catches the right press on the icon. runAboutBox
 * holds the box on the stack for the whole run, so there the library has to outlive just that
 * call.
 */
#include "config/dialogs/about_box.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "link/comm_library.h"
#include "platform/centre_window.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "resources/main_menu.h"
#include "resources/string_table.h"
#include "ui_AboutBox.h"

namespace config {

namespace {
constexpr int kIconPixels = 32;
}

AboutBox::AboutBox(QWidget* owner, const SettingsRecord& settings, bool online,
                   const CommLibrary& library)
    : QDialog(owner), ui_(std::make_unique<Ui::AboutBox>()), library_(library) {
  ui_->setupUi(this);
  ui_->versionText->setText(QStringLiteral("v2.43 Win32"));
  ui_->characterSet->setText(QStringLiteral("ASCII"));
  if (online) {
    ui_->armSerial->setText(QString::fromLatin1(settings.controller.armSerial.c_str()));
    ui_->armCalibrated->setText(
        QString::asprintf("%s: %s", "Calibrated", settings.controller.calibrationDate.c_str()));
    // The version is held in hundredths: 460 shows as "Version: 4.60".
    ui_->armVersion->setText(
        QString::asprintf("%s: %3.2f", "Version", settings.controller.controllerVersion / 100.0));
  } else {
    ui_->armSerial->setText(QStringLiteral("Off line"));
    ui_->armCalibrated->clear();
    ui_->armVersion->clear();
  }
  ui_->icon->setPixmap(res::programIcon().pixmap(kIconPixels, kIconPixels));
  // A press on the icon goes to that child first, so the box has to filter its events to see it.
  ui_->icon->installEventFilter(this);
  connect(ui_->ok, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, about_box::kOk); });
  adjustSize();
  platform::centreWindow(this);
}

// Defined here, where ui_AboutBox.h makes the type complete, as unique_ptr needs to delete it.
AboutBox::~AboutBox() = default;

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->icon && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Only the Shift bit is tested, so Ctrl + Shift works too; other presses go on to QDialog.
    if (mouse->button() == Qt::RightButton && (mouse->modifiers() & Qt::ShiftModifier)) {
      showLibraryVersion();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AboutBox::showLibraryVersion() {
  // Without the library (or its version entry) there is nothing to ask.
  if (!library_.isBound() || library_.version() == 0) return;
  const int32_t version =
      library_.queryVersion(static_cast<KelmWindow>(static_cast<QObject*>(this)));
  platform::messageBox(
      this, QString::asprintf("Communications DLL version: %d", static_cast<int>(version)),
      res::caption(), platform::MB_OK);
}

void runAboutBox(QWidget* owner, const SettingsRecord& settings, bool online,
                 const CommLibrary& library) {
  AboutBox box(owner, settings, online, library);
  platform::runDialog(box);
}

}  // namespace config
