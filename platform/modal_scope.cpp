#include "platform/modal_scope.h"

namespace platform {

namespace {

QPointer<QWidget>& programWindowSlot() {
  static QPointer<QWidget> window;
  return window;
}

}  // namespace

void setProgramWindow(QWidget* window) {
  programWindowSlot() = window;
}

QWidget* programWindow() {
  return programWindowSlot().data();
}

ModalScope::ModalScope(QDialog& dialog) : dialog_(&dialog) {
  // A dialog's title bar carries the title, the system menu and the close box;
  // a box that cannot be minimised cannot be lost behind the main window while
  // it holds the program.
  Qt::WindowFlags flags = dialog.windowFlags();
  flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
  if (dialog.parentWidget() == nullptr && programWindow() != nullptr &&
      programWindow() != &dialog) {
    dialog.setParent(programWindow(), flags);
    lentOwner_ = true;
  } else {
    dialog.setWindowFlags(flags);
  }
  // Window-modal blocks the owner's window and what that window owns; a dialog
  // owned by another dialog blocks that dialog and, through it, the main window.
  dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal
                                                            : Qt::ApplicationModal);
}

ModalScope::~ModalScope() {
  if (lentOwner_ && dialog_ && dialog_->parentWidget() == programWindow()) {
    dialog_->setParent(nullptr, dialog_->windowFlags());
  }
}

}  // namespace platform
