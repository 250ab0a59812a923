/*
 * Serves command-line use without a buffer window: one function writes a compacted copy of a
 * measurement file, the other reports what a file contains and what compaction and translation
 * would do to it. Both start with readAsOpen, which applies the limits and the header test of the
 * Open flow, so a file refused there is refused here too. Results and error texts go back through
 * reference parameters, and no message box is shown.
 */
#include "files/data_file_check.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>
#include <set>

#include "files/buffer_text.h"
#include "files/data_compaction.h"
#include "files/data_file_lines.h"
#include "files/data_file_reader.h"
#include "files/translate_input.h"

namespace files {

namespace {

// The reason a file cannot be read, in the words Open uses.
QString readError(const QString& path, ReadFailure failure) {
  switch (failure) {
    case ReadFailure::None:
      break;
    case ReadFailure::CannotOpen: {
      // The read failure does not say why, so the file is looked at again to tell a missing path
      // from a folder or a file that cannot be opened.
      const QFileInfo info(path);
      const char* why = !info.exists()   ? "there is no such file"
                        : !info.isFile() ? "it is not a regular file"
                                         : "it cannot be opened for reading";
      return path + QStringLiteral(": Invalid file! (") + QLatin1String(why) + u')';
    }
    case ReadFailure::TooLarge:
      return path + QStringLiteral(
                        ": Memory Error (the file is larger than the buffer holds, "
                        "%1 characters)")
                        .arg(kBufferTextLimit);
    case ReadFailure::ReadError:
      return QStringLiteral("Error reading ") + path + u'.';
  }
  return QString();
}

QString noHeaderError(const QString& path) {
  return path + QStringLiteral(": Invalid file! (the first line does not begin with \"Index \")");
}

// Reads and parses the file as Open does; false with error set.
bool readAsOpen(const QString& path, QByteArray& bytes, DataFileText& parsed, QString& error) {
  const ReadFailure failure = readDataFileBytes(path, kBufferTextLimit, bytes);
  if (failure != ReadFailure::None) {
    error = readError(path, failure);
    return false;
  }
  parsed = parseDataFileBytes(bytes);
  if (!parsed.hasHeader) {
    error = noHeaderError(path);
    return false;
  }
  if (parsed.text.size() > kBufferTextLimit) {
    // The parsed text can exceed the limit although the bytes passed it, so the same wording is
    // used for both cases.
    error = readError(path, ReadFailure::TooLarge);
    return false;
  }
  return true;
}

// The buffer lines of the text, without its last (empty) line.
QStringList bufferLines(const QString& text) {
  // Needs text that ends with a line break: "a\nb\n" splits into "a", "b" and an empty piece, and
  // the empty piece is removed.
  QStringList lines = text.split(u'\n');
  lines.removeLast();
  return lines;
}

// Compares the files themselves, not the spelling of the paths, so a relative path or a link to
// the same file is recognised. The error argument keeps a missing output file from throwing; the
// answer is then false.
bool sameFile(const QString& a, const QString& b) {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                     std::filesystem::path(QFile::encodeName(b).toStdString()),
                                     error);
}

// The lines after the header that translation leaves out as neither points,
// remarks nor blank.
int linesTranslationLeavesOut(const QByteArray& bytes) {
  // Counts from the raw bytes with the translation's own reader, not from the parsed text, whose
  // lines may have been split. The first line is used up as the header, which tells the parser
  // whether option voltages are expected.
  QByteArray copy = bytes;
  QBuffer device(&copy);
  device.open(QIODevice::ReadOnly);
  LineReader reader(device);
  std::string_view line;
  if (!reader.next(line)) return 0;
  const TranslateHeader header = parseTranslateHeader(line);
  int count = 0;
  TranslatePoint point;
  while (reader.next(line))
    if (parseTranslateLine(line, header.optionVoltages, point) == TranslateLineKind::Unreadable)
      ++count;
  return count;
}

}  // namespace

bool compactFileForCli(const QString& in, const QString& out, QString& error, QString& warning) {
  warning.clear();
  QByteArray bytes;
  DataFileText parsed;
  if (!readAsOpen(in, bytes, parsed, error)) return false;
  // IN is only read: writing OUT over it would replace the measurement.
  if (sameFile(in, out)) {
    error = QStringLiteral("Cannot write to ") + out +
            QStringLiteral(".\nThe output file is the input file.");
    return false;
  }
  const CompactionResult result = compactLines(bufferLines(parsed.text));
  QString text;
  // Every line gets a line break, so the output ends with one even if the input did not.
  for (const QString& line : result.lines) text += line + u'\n';
  if (!writeFileAtomically(out, dataFileBytes(text))) {
    error = QStringLiteral("Cannot write to ") + out + QLatin1Char('.');
    return false;
  }
  const QString reading = readingWarning(parsed);
  if (!reading.isEmpty()) warning = in + QStringLiteral(": ") + reading;
  // Joins a warning of several lines into one line for the command line.
  warning.replace(u'\n', u' ');
  return true;
}

bool checkFile(const QString& in, QString& report, QString& error) {
  report.clear();
  error.clear();
  QByteArray bytes;
  DataFileText parsed;
  if (!readAsOpen(in, bytes, parsed, error)) return false;
  int points = 0, remarks = 0, deletions = 0;
  // A point measured three times adds three to points but one to remeasured, since a set holds
  // each index once. Deletion lines do not clear seen, so a point deleted and then taken again
  // counts as re-measured.
  std::set<uint32_t> seen;
  std::set<uint32_t> remeasured;
  const QStringList buffer = bufferLines(parsed.text);
  for (const QString& text : buffer) {
    const DataFileLine line = classifyLine(text);
    switch (line.kind) {
      case LineKind::Point:
        // Blank lines are kept out of the point count even when they are classified as points.
        if (line.valid && !text.trimmed().isEmpty()) {
          ++points;
          if (!seen.insert(line.index).second) remeasured.insert(line.index);
        }
        break;
      case LineKind::Remark:
        ++remarks;
        break;
      case LineKind::Delete:
        ++deletions;
        break;
      case LineKind::Header:
        break;
    }
  }
  const CompactionResult compacted = compactLines(buffer);
  // When nothing changed, the count comes from the buffer, so the report shows 0 dropped lines.
  // Compaction can also change a file while dropping 0 lines, when it only moves some.
  const qsizetype kept = compacted.changed ? compacted.lines.size() : buffer.size();
  auto add = [&](const QString& key, const QString& value) {
    report += key + QStringLiteral(": ") + value + u'\n';
  };
  add(QStringLiteral("lines"), QString::number(buffer.size()));
  add(QStringLiteral("points"), QString::number(points));
  add(QStringLiteral("remarks"), QString::number(remarks));
  add(QStringLiteral("deletion lines"), QString::number(deletions));
  add(QStringLiteral("re-measured points"), QString::number(remeasured.size()));
  add(QStringLiteral("lines split into pieces"), QString::number(parsed.splitLines));
  add(QStringLiteral("unreadable lines (neither points nor remarks)"),
      QString::number(parsed.droppedLines));
  add(QStringLiteral("lines compaction drops"), QString::number(buffer.size() - kept));
  add(QStringLiteral("lines translation leaves out"),
      QString::number(linesTranslationLeavesOut(bytes)));
  add(QStringLiteral("final line break"),
      bytes.isEmpty() || bytes.endsWith('\n') ? QStringLiteral("yes") : QStringLiteral("no"));
  add(QStringLiteral("next index"), QString::number(parsed.lastPointIndex + 1));
  add(QStringLiteral("compaction changes the file"),
      compacted.changed ? QStringLiteral("yes") : QStringLiteral("no"));
  return true;
}

}  // namespace files
