/*
 * Turns point values, remarks and deletion requests into the text lines of a measurement file, and
 * reads such lines back into kind, index and validity. Writing takes unit label, number format and
 * option-port columns from its arguments or the settings record; reading goes by a line's prefix
 * and the number after it. The functions share no changing state and can be called in any order.
 * droppedByCompaction and classifyLine apply the same tests, so a change to one has to be made in
 * the other.
 */
#include "files/data_file_lines.h"

#include <cstdio>

#include "config/settings_record.h"

namespace files {

namespace {

QString unitLabelOf(const SettingsRecord& settings) {
  return QString::fromLatin1(settings.controller.unitLabel.c_str());
}

// White space as the C locale sees it.
bool isCSpace(QChar c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isBlank(QStringView text) {
  for (QChar c : text)
    if (!isCSpace(c)) return false;
  return true;
}

}  // namespace

QString headerLine(const QString& unitLabel, bool optionPort) {
  // Eight blanks, an axis letter and a two-character label fill 11 columns, as a separator and a
  // ten-character coordinate do in pointLine; this keeps the headings above their numbers.
  QString line = QStringLiteral("Index     X") + unitLabel + QStringLiteral("        Y") +
                 unitLabel + QStringLiteral("        Z") + unitLabel +
                 QStringLiteral("     A(deg)     B(deg)     C(deg)");
  if (optionPort) line += QStringLiteral("   Opt1(V) Opt2(V)");
  return line;
}

QString headerLineFor(const SettingsRecord& settings) {
  switch (settings.modes.certificationMode) {
    case CertificationMode::ballBar:
    case CertificationMode::sphereToSphere:
      return QString();
    case CertificationMode::stepGauge:
      return QStringLiteral("Index     X") + unitLabelOf(settings) +
             QStringLiteral("    Accumulated Error  Increment Error");
    default:
      return headerLine(unitLabelOf(settings), settings.user.optionPort != 0);
  }
}

QString pointLine(uint32_t index, const PointValues& v, bool millimetres, bool optionPort) {
  char text[256];
  const char* format;
  // Both sets keep coordinates at least ten characters wide: 12.5 becomes +00012.500 in
  // millimetres and +0012.5000 otherwise. Without the option port the last two arguments are
  // surplus, which printf ignores.
  if (millimetres)
    format = optionPort
                 ? "%04u %+010.3f %+010.3f %+010.3f %+010.4f %+010.4f %+010.4f %+06.4f %+06.4f\r\n"
                 : "%04u %+010.3f %+010.3f %+010.3f %+010.4f %+010.4f %+010.4f\r\n";
  else
    format = optionPort
                 ? "%04u %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+06.4f %+06.4f\r\n"
                 : "%04u %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f\r\n";
  // Single precision widened to double, as the formats expect.
  std::snprintf(text, sizeof text, format, index, double(v.x), double(v.y), double(v.z),
                double(v.a), double(v.b), double(v.c), double(v.opt1), double(v.opt2));
  return QString::fromLatin1(text);
}

QString pointLineFor(uint32_t index, const PointValues& values, const SettingsRecord& settings) {
  return pointLine(index, values, isMillimetres(settings.controller.unitFactor),
                   settings.user.optionPort != 0);
}

QString remarkLine(uint32_t index, const QString& text) {
  char head[32];
  std::snprintf(head, sizeof head, "REM  FOR_%04u ", index);
  return QString::fromLatin1(head) + text + QStringLiteral("\r\n");
}

QString deletionLine(uint32_t index) {
  char text[40];
  std::snprintf(text, sizeof text, "REM  DELETE_POINT %u\r\n", index);
  return QString::fromLatin1(text);
}

// On false, value is left untouched. A sign is no digit, so "-5" fails. Leading blanks do not
// count towards maxDigits: with 4, "  12345" gives 1234.
bool readUnsigned(QStringView text, uint32_t& value, int maxDigits) {
  qsizetype at = 0;
  while (at < text.size() && isCSpace(text[at])) ++at;
  uint64_t number = 0;
  int digits = 0;
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' &&
         (maxDigits == 0 || digits < maxDigits)) {
    number = number * 10 + uint64_t(text[at].unicode() - u'0');
    // The cap of 2^32, times ten plus nine, still fits 64 bits, so a digit string of any length
    // cannot wrap round to a small index.
    if (number > UINT32_MAX) number = uint64_t(UINT32_MAX) + 1;  // saturate, keep reading
    ++at;
    ++digits;
  }
  if (digits == 0) return false;
  value = number > UINT32_MAX ? UINT32_MAX : uint32_t(number);
  return true;
}

bool droppedByCompaction(QStringView line) {
  line = line.left(kMaxLineLength);
  if (line.startsWith(u"Index")) return false;
  static const QString deletePrefix = QStringLiteral("REM  DELETE_POINT");
  uint32_t index = 0;
  // Tested before the plain REM prefix, which a deletion line has as well. "REM  DELETE_POINT 12"
  // is kept, "REM  DELETE_POINT12" is dropped.
  if (line.startsWith(deletePrefix))
    return !line.mid(deletePrefix.size()).startsWith(u' ') ||
           !readUnsigned(line.mid(deletePrefix.size() + 1), index);
  if (line.startsWith(u"REM")) return false;
  return !isBlank(line) && !readUnsigned(line, index);
}

DataFileLine classifyLine(QStringView line) {
  DataFileLine out;
  out.text = line.left(kMaxLineLength).toString();
  // The view points into out.text, so that string must not change while the tests below use it.
  const QStringView text(out.text);
  static const QString deletePrefix = QStringLiteral("REM  DELETE_POINT");
  static const QString remarkPrefix = QStringLiteral("REM  FOR_");
  if (text.startsWith(u"Index")) {
    out.kind = LineKind::Header;
    out.index = 0;
  } else if (text.startsWith(deletePrefix)) {
    out.kind = LineKind::Delete;
    // A deletion line without a number deletes nothing.
    if (!text.mid(deletePrefix.size()).startsWith(u' ') ||
        !readUnsigned(text.mid(deletePrefix.size() + 1), out.index))
      out.valid = false;
  } else if (text.startsWith(u"REM")) {
    out.kind = LineKind::Remark;
    // "REM  FOR_0012 hole" gets index 12. A remark without a number there stays valid and only
    // gets the free index.
    if (!text.startsWith(remarkPrefix) ||
        !readUnsigned(text.mid(remarkPrefix.size()), out.index, 4))
      out.index = kFreeRemarkIndex;
  } else {
    out.kind = LineKind::Point;
    // A blank line is a valid point line with index 0, while "abc" is marked invalid.
    if (isBlank(text))
      out.index = 0;
    else if (!readUnsigned(text, out.index))
      out.valid = false;
  }
  return out;
}

}  // namespace files
