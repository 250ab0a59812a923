/*
 * Copies print settings between QPrinter objects and a plain value, and keeps the Print Setup
 * choice from one dialog to the next. printSetup() stores a snapshot in the selection;
 * choosePrinter() builds a new printer from it, shows the dialog and gives the caller ownership of
 * the result. The QPrinter itself is not kept between dialogs.
 */
#include "files/printer_selection.h"

#include "files/print_dialog.h"

namespace files {

PrinterSettings PrinterSettings::pdf(const QString& fileName) {
  PrinterSettings settings;
  settings.outputFormat = QPrinter::PdfFormat;
  settings.outputFileName = fileName;
  return settings;
}

PrinterSettings settingsOf(const QPrinter& printer) {
  PrinterSettings settings;
  settings.outputFormat = printer.outputFormat();
  if (settings.outputFormat == QPrinter::NativeFormat) settings.printerName = printer.printerName();
  settings.outputFileName = printer.outputFileName();
  settings.pageLayout = printer.pageLayout();
  settings.resolution = printer.resolution();
  settings.colorMode = printer.colorMode();
  settings.duplex = printer.duplex();
  settings.copyCount = printer.copyCount();
  return settings;
}

void applyPrinterSettings(QPrinter& printer, const PrinterSettings& settings) {
  if (settings.outputFormat == QPrinter::PdfFormat) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(settings.outputFileName);
  } else {
    // The file name is cleared first: a name left in place would send the output to a file, and
    // QPrinter can change its format when the name changes, so the native format is set after it.
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (!settings.printerName.isEmpty()) printer.setPrinterName(settings.printerName);
  }
  // An unset value leaves the printer's own setting alone, while a copy count of 0 or less becomes
  // 1.
  if (settings.pageLayout.isValid()) printer.setPageLayout(settings.pageLayout);
  if (settings.resolution > 0) printer.setResolution(settings.resolution);
  if (settings.colorMode) printer.setColorMode(*settings.colorMode);
  if (settings.duplex) printer.setDuplex(*settings.duplex);
  printer.setCopyCount(settings.copyCount > 0 ? settings.copyCount : 1);
}

namespace {

// A printer on the selection's device, or the system's default printer.
std::unique_ptr<QPrinter> offeredPrinter(const PrinterSelection& selection) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (selection.chosen) applyPrinterSettings(*printer, *selection.chosen);
  return printer;
}

// A PDF printer also needs a file to write to, so an empty name is refused.
bool usable(const QPrinter& printer) {
  if (!printer.isValid()) return false;
  if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
  return true;
}

}  // namespace

std::unique_ptr<QPrinter> choosePrinter(PrinterSelection& selection) {
  std::unique_ptr<QPrinter> printer = offeredPrinter(selection);
  const PrintDialogAnswer answer =
      showPrintDialog(selection.owner, *printer, PrintDialogKind::Print);
  if (answer.result != PrintDialogAnswer::Accepted) {
    // A cancel stores 0, which clears the error of an earlier dialog.
    selection.lastPrintError = answer.result == PrintDialogAnswer::Failed ? answer.error : 0;
    return nullptr;
  }
  // The device chosen with Print Setup has served its print.
  selection.chosen.reset();
  if (!usable(*printer)) {
    selection.lastPrintError = kNoPrinterError;
    return nullptr;
  }
  return printer;
}

bool printSetup(PrinterSelection& selection) {
  std::unique_ptr<QPrinter> printer = offeredPrinter(selection);
  const PrintDialogAnswer answer =
      showPrintDialog(selection.owner, *printer, PrintDialogKind::Setup);
  // A cancelled or failed setup keeps the earlier choice and leaves lastPrintError as it was.
  if (answer.result != PrintDialogAnswer::Accepted) return false;
  selection.chosen = settingsOf(*printer);
  return true;
}

}  // namespace files
