#include "files/data_file_reader.h"

#include <QSaveFile>

#include "files/data_file_lines.h"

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
    if (hasBreak && contentEnd > start && all[contentEnd - 1] == u'\r') --contentEnd;
    const QStringView line = QStringView(all).mid(start, contentEnd - start);
    qsizetype at = 0;
    do {
      const QStringView piece = line.mid(at, kReadPieceLength);
      if (first) {
        out.hasHeader = piece.startsWith(u"Index ");
        first = false;
      }
      uint32_t index = 0;
      if (!isRemarkOrHeader(piece) && readUnsigned(piece, index, 4) && index > out.lastPointIndex)
        out.lastPointIndex = index;
      out.text += piece;
      out.text += u'\n';
      at += kReadPieceLength;
    } while (at < line.size());
    start = hasBreak ? end + 1 : end;
  }
  out.bytesTaken = start;
  return out;
}

QByteArray dataFileBytes(const QString& bufferText) {
  QByteArray out;
  out.reserve(bufferText.size() + bufferText.size() / 32 + 2);
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = bufferText.indexOf(u'\n', start);
    if (end < 0) break;  // the last line is not written
    QStringView line = QStringView(bufferText).mid(start, end - start);
    const qsizetype cr = line.indexOf(u'\r');
    if (cr >= 0) line = line.left(cr);
    out += line.left(kMaxLineLength).toLatin1();
    out += "\r\n";
    start = end + 1;
  }
  return out;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace files
