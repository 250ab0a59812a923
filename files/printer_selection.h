// The program's one printer selection and the choice of a printer.
//
// The printer chosen with Print Setup stays in the selection and is offered by
// the next print dialog; a print dialog that returns a printer empties it, so
// the dialog after that starts from the system's default printer again.
#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace files {

// What a print dialog hands back: the device and how it prints.
struct PrinterSettings {
  QString printerName;  // empty: the system's default printer
  QPrinter::OutputFormat outputFormat = QPrinter::NativeFormat;
  QString outputFileName;  // the PDF file when outputFormat is PdfFormat
  QPageLayout pageLayout;  // not valid: the printer's own
  int resolution = 0;      // dots per inch; 0: the printer's own
  std::optional<QPrinter::ColorMode> colorMode;
  std::optional<QPrinter::DuplexMode> duplex;
  int copyCount = 1;

  // A PDF file as the printer.
  static PrinterSettings pdf(const QString& fileName);
};

PrinterSettings settingsOf(const QPrinter& printer);
void applyPrinterSettings(QPrinter& printer, const PrinterSettings& settings);

struct PrinterSelection {
  QWidget* owner = nullptr;  // the main window; it outlives the selection
  // Chosen with Print Setup and not yet used by a print.
  std::optional<PrinterSettings> chosen;
  // The error of the last print dialog that returned no printer; 0 when the
  // operator cancelled it.
  uint32_t lastPrintError = 0;
};

// The error kept when a dialog's answer names no usable printer.
constexpr uint32_t kNoPrinterError = 0x1007;

// Shows the print dialog on the selection; the chosen printer, or null when
// the dialog was cancelled or failed (its error kept in lastPrintError).
std::unique_ptr<QPrinter> choosePrinter(PrinterSelection& selection);

// Print Setup: shows the print dialog to choose the printer of the next print.
// True when a printer was chosen.
bool printSetup(PrinterSelection& selection);

}  // namespace files
