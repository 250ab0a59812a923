#include "platform/run_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "platform/modal_scope.h"

namespace platform {

namespace {

DialogResponder& responderSlot() {
  static DialogResponder responder;
  return responder;
}

// Dynamic properties kept on the dialog by runDialog()/endDialog().
constexpr const char* kInLoop = "moravelInModalLoop";
constexpr const char* kEndResult = "moravelEndResult";

}  // namespace

int runDialog(QDialog& dialog) {
  dialog.setProperty(kInLoop, QVariant());
  QPointer<QDialog> guard(&dialog);

  // Both run queued, once exec() has shown the dialog and entered its loop. A
  // result given before that (while the dialog set itself up) ends it now.
  QTimer::singleShot(0, &dialog, [guard] {
    if (!guard) return;
    guard->setProperty(kInLoop, true);
    const QVariant pending = guard->property(kEndResult);
    if (pending.isValid()) guard->done(pending.toInt());
  });
  if (DialogResponder responder = responderSlot()) {
    QTimer::singleShot(0, &dialog, [guard, responder] {
      if (guard && guard->isVisible() && guard->property(kInLoop).toBool()) responder(*guard);
    });
  }

  {
    const ModalScope scope(dialog);
    dialog.exec();
  }
  dialog.setProperty(kInLoop, QVariant());

  const QVariant ended = dialog.property(kEndResult);
  dialog.setProperty(kEndResult, QVariant());
  if (ended.isValid()) return ended.toInt();
  // Ended by Qt itself: accept() is OK; reject() (Escape, the close box) is
  // Cancel, as the platform delivered it.
  const int result = dialog.result();
  return result == QDialog::Rejected ? 2 : result;
}

void endDialog(QDialog& dialog, int result) {
  dialog.setProperty(kEndResult, result);
  if (dialog.property(kInLoop).toBool()) dialog.done(result);
}

void setDialogResponder(DialogResponder responder) {
  responderSlot() = std::move(responder);
}

}  // namespace platform
