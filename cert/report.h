// The report a certification test writes into the buffer around its listing:
// the footer follows the listing, the header goes above it. The lines shared
// by the three tests are formatted here.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct SettingsRecord;

namespace files {
class BufferText;
}

namespace cert {

// What the report says about the arm and its probe, taken when it is written.
struct ReportContext {
  QString unitLabel;
  QString probeName;
  float tipX = 0, tipY = 0, tipZ = 0;
  float tipError = 0;
  QString armSerial;
  int controllerVersion = 0;
  QString calibrationDate;
  float temperature = 0;
  QDateTime when;
};

// The context of the current settings and the latest arm temperature.
ReportContext reportContext(const SettingsRecord& settings, float temperature,
                            const QDateTime& when = QDateTime::currentDateTime());

// The shared lines, each ended by CR LF as written into the file.
QString tipErrorLine(const ReportContext& c);
QString dateLine(const ReportContext& c);
QString serialLine(const ReportContext& c);
QString versionLine(const ReportContext& c);
QString calibrationDateLine(const ReportContext& c);
QString temperatureLine(const ReportContext& c);

// A signed error as the figures show it to four decimals: one that rounds to
// nothing reads +0.0000, never -0.0000.
double shown(double error);

// printf-style formatting of a report or listing line.
QString formatted(const char* format, ...);

// The buffer as it stood before a report went in: a Save or Print that did not
// happen takes the report out again, so the buffer is as it was and the next
// try writes the report once, with what the test holds then.
struct ReportUndo {
  QString before;
  bool* written = nullptr;  // the test's report flag, set when the report went in
};
// Puts the footer lines after the text and the header lines before it. False
// (nothing written) without a buffer text.
bool insertReport(files::BufferText* text, const QStringList& header, const QStringList& footer,
                  ReportUndo* undo = nullptr);

void takeBackReport(files::BufferText* text, ReportUndo& undo);

}  // namespace cert
