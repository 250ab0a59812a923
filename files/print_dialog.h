// The print dialog. Tests install a responder that answers it.
#pragma once

#include <cstdint>
#include <functional>

#include "files/printer_selection.h"

class QPrinter;
class QWidget;

namespace files {

enum class PrintDialogKind {
  Print,  // choose the printer of this print
  Setup,  // choose the printer of the next print
};

struct PrintDialogRecord {
  PrintDialogKind kind = PrintDialogKind::Print;
  PrinterSettings offered;  // what the dialog opened with
  bool hasOwner = false;
};

struct PrintDialogAnswer {
  enum Result { Accepted, Cancelled, Failed };
  Result result = Cancelled;
  PrinterSettings chosen;  // with Accepted
  uint32_t error = 0;      // with Failed

  static PrintDialogAnswer accept(const PrinterSettings& settings) {
    return {Accepted, settings, 0};
  }
  static PrintDialogAnswer cancel() { return {Cancelled, {}, 0}; }
  static PrintDialogAnswer fail(uint32_t error) { return {Failed, {}, error}; }
};

// Shows the dialog on printer (modal). With Accepted the printer holds the
// chosen settings. One copy, no selection, no page range.
PrintDialogAnswer showPrintDialog(QWidget* owner, QPrinter& printer, PrintDialogKind kind);

// A responder replaces the real dialog; an empty function restores it.
using PrintDialogResponder = std::function<PrintDialogAnswer(const PrintDialogRecord&)>;
void setPrintDialogResponder(PrintDialogResponder responder);

}  // namespace files
