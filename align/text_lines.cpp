/*
 * Reads a small text file into lines and writes lines back in one piece. Both directions hold the
 * whole content in memory, and the old file is replaced only by the final commit.
 */
#include "align/text_lines.h"

#include <QFile>
#include <QSaveFile>

std::optional<std::vector<std::string>> readTextLines(const QString& path, std::size_t maxLength) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  std::vector<std::string> lines;
  qsizetype start = 0;
  // A final LF starts no extra empty line: "a\nb\n" and "a\nb" both give two lines, and an empty
  // file gives none.
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    const bool lastWithoutEnd = end < 0;
    if (lastWithoutEnd) end = bytes.size();
    std::string line(bytes.constData() + start, static_cast<std::size_t>(end - start));
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxLength) line.resize(maxLength);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool writeTextLines(const QString& path, const std::vector<std::string>& lines) {
  QByteArray text;
  for (const std::string& line : lines) {
    text.append(line.data(), static_cast<qsizetype>(line.size()));
    text.append("\r\n");
  }
  // Unbuffered, so a failing write is seen here and not lost in the final flush.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  // A short write counts as a failure; cancelling discards the temporary file.
  if (file.write(text) != text.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool fileReadable(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly);
}
