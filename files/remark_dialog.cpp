/*
 * Builds the one-line text dialog and runs it. askText() creates it, waits for its end and reads
 * the field while the dialog still exists; the buttons pass the end codes that askText() tells
 * apart.
 */
#include "files/remark_dialog.h"

#include "platform/centre_window.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"
#include "ui_REMARK_BOX.h"

namespace files {

RemarkDialog::RemarkDialog(QWidget* owner, const QString& caption, int maxLength, int helpTopic)
    : QDialog(owner), ui_(std::make_unique<Ui::REMARK_BOX>()) {
  ui_->setupUi(this);
  // A null caption is the signal to keep the template's title; an empty but non-null one would
  // blank it.
  if (!caption.isNull()) setWindowTitle(caption);
  // The template serves three entries; the field's tooltip says which.
  if (caption == QLatin1String("Delete Point")) {
    ui_->text->setToolTip(
        QStringLiteral("Numbers of the points to delete: 4, a range 3-7, or a list 2, 5;9"));
  } else if (caption == QLatin1String("Part Number")) {
    ui_->text->setToolTip(QStringLiteral("Part number written into the translated file"));
  }
  ui_->text->setMaxLength(maxLength);
  ui_->text->setFocus();
  // Without a manual reader installed Help stays greyed.
  ui_->help->setEnabled(platform::helpAvailable());
  adjustSize();
  platform::centreWindow(this);
  connect(ui_->ok, &QPushButton::clicked, this, [this] { platform::endDialog(*this, 1); });
  connect(ui_->cancel, &QPushButton::clicked, this, [this] { platform::endDialog(*this, 2); });
  connect(ui_->help, &QPushButton::clicked, this,
          [this, helpTopic] { platform::showHelp(this, helpTopic); });
}

RemarkDialog::~RemarkDialog() = default;

QString RemarkDialog::text() const {
  return ui_->text->text();
}

std::optional<QString> askText(QWidget* owner, const QString& caption, int maxLength,
                               int helpTopic) {
  RemarkDialog dialog(owner, caption, maxLength, helpTopic);
  // Ending other than through OK gives nullopt, while OK on an empty field gives an empty string,
  // so callers can tell the two apart.
  if (platform::runDialog(dialog) != 1) return std::nullopt;
  return dialog.text();
}

}  // namespace files
