/*
 * Converts between the bytes of a measurement file and the '\n'-ended text of a buffer, counting
 * on the way in what the user has to be told. The bytes from readDataFileBytes are the input of
 * parseDataFileBytes, whose counts feed readingWarning; on the way out dataFileBytes makes the
 * bytes that writeFileAtomically stores. Disk access goes through the platform layer, so the
 * conversions themselves touch no file.
 */
#include "files/data_file_reader.h"

#include "files/data_file_lines.h"
#include "platform/file_io.h"

namespace files {

namespace {

bool isRemarkOrHeader(QStringView piece) {
  return piece.startsWith(u"Index") || piece.startsWith(u"REM");
}

}  // namespace

DataFileText parseDataFileBytes(const QByteArray& bytes) {
  DataFileText out;
  const QString all = QString::fromLatin1(bytes);
  out.text.reserve(all.size() + all.size() / kReadPieceLength + 16);
  qsizetype start = 0;
  bool first = true;
  while (start < all.size()) {
    qsizetype end = all.indexOf(u'\n', start);
    const bool hasBreak = end >= 0;
    if (!hasBreak) end = all.size();
    qsizetype contentEnd = end;
    // A CR is dropped only in front of an LF; on a last line without LF it stays in the text.
    if (hasBreak && contentEnd > start && all[contentEnd - 1] == u'\r') --contentEnd;
    const QStringView line = QStringView(all).mid(start, contentEnd - start);
    qsizetype at = 0;
    if (line.size() > kReadPieceLength) ++out.splitLines;
    // The body runs at least once, so an empty line still yields one empty piece. A line of 250
    // characters gives pieces of 99, 99 and 52 and counts once in splitLines.
    do {
      const QStringView piece = line.mid(at, kReadPieceLength);
      if (first) {
        out.hasHeader = piece.startsWith(u"Index ");
        first = false;
      }
      uint32_t index = 0;
      // Each piece is judged alone, so the tail of a split remark can be taken for a point line.
      // 12345 is read as 1234 here.
      if (!isRemarkOrHeader(piece) && readUnsigned(piece, index, 4) && index > out.lastPointIndex)
        out.lastPointIndex = index;
      if (droppedByCompaction(piece)) ++out.droppedLines;
      out.text += piece;
      out.text += u'\n';
      at += kReadPieceLength;
    } while (at < line.size());
    start = hasBreak ? end + 1 : end;
  }
  // Latin-1 has one character per byte, so a position in the text is also a byte count.
  out.bytesTaken = start;
  return out;
}

QByteArray dataFileBytes(const QString& bufferText) {
  QByteArray out;
  out.reserve(bufferText.size() + bufferText.size() / 32 + 2);
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = bufferText.indexOf(u'\n', start);
    // Text from parseDataFileBytes ends in '\n', so only an empty rest is left out; of "a\nb" just
    // the a is written.
    if (end < 0) break;  // the last line is not written
    QStringView line = QStringView(bufferText).mid(start, end - start);
    // The line ends at its first CR, wherever that stands; what follows it is not written.
    const qsizetype cr = line.indexOf(u'\r');
    if (cr >= 0) line = line.left(cr);
    out += line.left(kMaxLineLength).toLatin1();
    out += "\r\n";
    start = end + 1;
  }
  return out;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  return platform::writeFileAtomically(path, bytes);
}

ReadFailure readDataFileBytes(const QString& path, qsizetype limit, QByteArray& bytes) {
  switch (platform::readRegularFile(path, limit, bytes)) {
    case platform::ReadStatus::Done:
      return ReadFailure::None;
    case platform::ReadStatus::CannotOpen:
    case platform::ReadStatus::NotRegular:
      return ReadFailure::CannotOpen;
    case platform::ReadStatus::TooLarge:
      return ReadFailure::TooLarge;
    case platform::ReadStatus::ReadFailed:
      // ReadFailed, and a status without a case of its own, end as ReadError below.
      break;
  }
  return ReadFailure::ReadError;
}

QString readingWarning(const DataFileText& text) {
  QString warning;
  if (text.splitLines > 0)
    warning += QStringLiteral(
                   "%1 line(s) longer than %2 characters were split into lines of "
                   "their own.")
                   .arg(text.splitLines)
                   .arg(kReadPieceLength);
  if (text.droppedLines > 0) {
    if (!warning.isEmpty()) warning += u'\n';
    warning += QStringLiteral(
                   "%1 line(s) are neither points nor remarks; the next save leaves "
                   "them out.")
                   .arg(text.droppedLines);
  }
  return warning;
}

}  // namespace files
