/*
 * Runs the print dialog for printing and for Print Setup, or lets an installed responder answer in
 * its place. Both ways start with one copy, and on acceptance both leave the chosen settings in
 * the caller's printer as well as in the returned answer.
 */
#include "files/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/modal_scope.h"

namespace files {

namespace {

// A function-local static is built on first use, so a responder may be installed during the static
// initialisation of another source file.
PrintDialogResponder& responderSlot() {
  static PrintDialogResponder responder;
  return responder;
}

}  // namespace

PrintDialogAnswer showPrintDialog(QWidget* owner, QPrinter& printer, PrintDialogKind kind) {
  printer.setCopyCount(1);
  // The responder is copied, so it may replace itself through setPrintDialogResponder() while it
  // runs.
  if (PrintDialogResponder responder = responderSlot()) {
    PrintDialogRecord record;
    record.kind = kind;
    record.offered = settingsOf(printer);
    record.hasOwner = owner != nullptr;
    PrintDialogAnswer answer = responder(record);
    if (answer.result == PrintDialogAnswer::Accepted) applyPrinterSettings(printer, answer.chosen);
    return answer;
  }

  QPrintDialog dialog(&printer, owner);
  if (kind == PrintDialogKind::Setup) dialog.setWindowTitle(QStringLiteral("Print Setup"));
  // Whole documents only. Printing to a PDF file stays offered: on many
  // desktops it is the only printer there is.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
  const platform::ModalScope scope(dialog);
  if (dialog.exec() != QDialog::Accepted) return PrintDialogAnswer::cancel();
  return PrintDialogAnswer::accept(settingsOf(printer));
}

void setPrintDialogResponder(PrintDialogResponder responder) {
  responderSlot() = std::move(responder);
}

}  // namespace files
