/*
 * Formats the report lines the tests share and puts a finished report around the text of a buffer.
 * reportContext first copies the settings, temperature and time into a ReportContext, and the line
 * functions read only that copy, so the lines of one report agree with each other. insertReport
 * can save the earlier text in a ReportUndo, from which takeBackReport restores it.
 */
#include "cert/report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "config/settings_record.h"
#include "files/buffer_text.h"

namespace cert {

// Runs vsnprintf twice, first to measure and then to write. The measuring pass uses a copy because
// it consumes the argument list. A format error gives a negative length and so an empty string.
// The result is read as Latin-1, so string arguments should be passed as Latin-1 bytes.
QString formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(static_cast<size_t>(std::max(n, 0)) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return QString::fromLatin1(text.data());
}

// Scaling by 1e4 tests the fourth decimal: -0.00004 becomes -0.4, rounds to zero and returns 0.0,
// while -0.00006 rounds to -1 and is returned unrounded.
double shown(double error) {
  return std::round(error * 1e4) == 0 ? 0.0 : error;
}

ReportContext reportContext(const SettingsRecord& s, float temperature, const QDateTime& when) {
  ReportContext c;
  c.unitLabel = QString::fromLatin1(s.controller.unitLabel.c_str());
  const TipTable& tips = s.controller.tipTable;
  c.probeName = QString::fromLatin1(tips.probeName.c_str());
  // Keeps the index within the four tips read here: 7 gives tip 3 and -1 gives tip 0.
  const int tip = std::clamp(tips.currentTip, 0, 3);
  c.tipX = tips.tipOffsets[tip][0];
  c.tipY = tips.tipOffsets[tip][1];
  c.tipZ = tips.tipOffsets[tip][2];
  c.tipError = tips.currentTipError;
  c.armSerial = QString::fromLatin1(s.controller.armSerial.c_str());
  c.controllerVersion = s.controller.controllerVersion;
  c.calibrationDate = QString::fromLatin1(s.controller.calibrationDate.c_str());
  c.temperature = temperature;
  c.when = when;
  return c;
}

QString tipErrorLine(const ReportContext& c) {
  if (c.tipError > 0)
    return formatted("Tip Calibration Error:%06.4f%s\r\n", static_cast<double>(c.tipError),
                     c.unitLabel.toLatin1().constData());
  return QStringLiteral("Tip Calibration Error: Not Availible\r\n");
}

QString dateLine(const ReportContext& c) {
  return formatted("Date of Test:%s, Time:%s\r\n",
                   c.when.date().toString(QStringLiteral("MM/dd/yy")).toLatin1().constData(),
                   c.when.time().toString(QStringLiteral("HH:mm:ss")).toLatin1().constData());
}

QString serialLine(const ReportContext& c) {
  return formatted("KelmARM  Serial Number:     %s\r\n", c.armSerial.toLatin1().constData());
}

QString versionLine(const ReportContext& c) {
  return formatted("Software Version:           %d\r\n", c.controllerVersion);
}

QString calibrationDateLine(const ReportContext& c) {
  return formatted("Calibration Date:           %s\r\n", c.calibrationDate.toLatin1().constData());
}

QString temperatureLine(const ReportContext& c) {
  return formatted("Arm Temperature:           %+8.4f(deg C)\r\n\r\n",
                   static_cast<double>(c.temperature));
}

// Only undo->before is filled in here. The caller has to point undo->written at its flag and set
// it, or takeBackReport does nothing.
bool insertReport(files::BufferText* text, const QStringList& header, const QStringList& footer,
                  ReportUndo* undo) {
  if (!text) return false;
  // The buffer keeps '\n' line ends; the footer goes after the last line
  // break, the header lines above the first line, in the order written.
  QString body = text->text();
  if (undo) undo->before = body;
  QString end = footer.join(QString());
  QString start = header.join(QString());
  text->setText(files::withNewlines(start) + body + files::withNewlines(end));
  return true;
}

void takeBackReport(files::BufferText* text, ReportUndo& undo) {
  if (!text || !undo.written || !*undo.written) return;
  // The whole text is replaced, so whatever was added after the report went in is lost with it.
  text->setText(undo.before);
  *undo.written = false;
  // Comes after the flag is cleared, since it drops the pointer to it; a second call then returns
  // at once.
  undo = {};
}

}  // namespace cert
