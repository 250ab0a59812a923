#include "files/data_file_check.h"

#include <QFile>
#include <QStringList>
#include <set>

#include "files/buffer_text.h"
#include "files/data_compaction.h"
#include "files/data_file_lines.h"
#include "files/data_file_reader.h"

namespace files {

namespace {

bool readFile(const QString& path, QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  bytes = file.readAll();
  return true;
}

// The buffer lines of the text, without its last (empty) line.
QStringList bufferLines(const QString& text) {
  QStringList lines = text.split(u'\n');
  lines.removeLast();
  return lines;
}

}  // namespace

bool compactFileForCli(const QString& in, const QString& out, QString& error) {
  QByteArray bytes;
  if (!readFile(in, bytes)) {
    error = QStringLiteral("Cannot read ") + in + QLatin1Char('.');
    return false;
  }
  const DataFileText parsed = parseDataFileBytes(bytes);
  if (!parsed.hasHeader) {
    error = in + QStringLiteral(": Invalid file! (the first line does not begin with \"Index \")");
    return false;
  }
  const CompactionResult result = compactLines(bufferLines(parsed.text));
  QString text;
  for (const QString& line : result.lines) text += line + u'\n';
  if (!writeFileAtomically(out, dataFileBytes(text))) {
    error = QStringLiteral("Cannot write to ") + out + QLatin1Char('.');
    return false;
  }
  return true;
}

bool checkFile(const QString& in, QString& report) {
  report.clear();
  QByteArray bytes;
  if (!readFile(in, bytes)) {
    report = QStringLiteral("cannot read ") + in + u'\n';
    return false;
  }
  const DataFileText parsed = parseDataFileBytes(bytes);
  if (!parsed.hasHeader) {
    report = QStringLiteral("invalid: the first line does not begin with \"Index \"\n");
    return false;
  }
  // Open refuses what the buffer has no room for.
  if (bytes.size() > kBufferTextLimit || parsed.text.size() > kBufferTextLimit) {
    report =
        QStringLiteral("Memory Error: the file is larger than the buffer holds (%1 characters)\n")
            .arg(kBufferTextLimit);
    return false;
  }
  int lines = 0, longLines = 0;
  for (const QByteArray& line : bytes.split('\n')) {
    const qsizetype length = line.endsWith('\r') ? line.size() - 1 : line.size();
    if (length > kReadPieceLength) ++longLines;
  }
  int points = 0, remarks = 0, deletions = 0, dropped = 0;
  std::set<uint32_t> seen;
  std::set<uint32_t> remeasured;
  const QStringList buffer = bufferLines(parsed.text);
  for (const QString& text : buffer) {
    ++lines;
    const DataFileLine line = classifyLine(text);
    switch (line.kind) {
      case LineKind::Point:
        if (!line.valid) {
          ++dropped;
        } else if (!text.trimmed().isEmpty()) {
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
  const bool changes = compactLines(buffer).changed;
  auto add = [&](const QString& key, const QString& value) {
    report += key + QStringLiteral(": ") + value + u'\n';
  };
  add(QStringLiteral("lines"), QString::number(lines));
  add(QStringLiteral("points"), QString::number(points));
  add(QStringLiteral("remarks"), QString::number(remarks));
  add(QStringLiteral("deletion lines"), QString::number(deletions));
  add(QStringLiteral("re-measured points"), QString::number(remeasured.size()));
  add(QStringLiteral("lines compaction drops"), QString::number(dropped));
  add(QStringLiteral("lines split into pieces"), QString::number(longLines));
  add(QStringLiteral("final line break"),
      bytes.isEmpty() || bytes.endsWith('\n') ? QStringLiteral("yes") : QStringLiteral("no"));
  add(QStringLiteral("next index"), QString::number(parsed.lastPointIndex + 1));
  add(QStringLiteral("compaction changes the file"),
      changes ? QStringLiteral("yes") : QStringLiteral("no"));
  return true;
}

}  // namespace files
