// Reading and writing the bytes of a measurement file.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace files {

// A file is read in pieces of at most this many characters; a longer line
// arrives as several pieces, each of which becomes a line of its own.
constexpr qsizetype kReadPieceLength = 99;

struct DataFileText {
  bool hasHeader = false;       // the first piece begins with "Index "
  QString text;                 // the pieces, each ended by '\n'
  uint32_t lastPointIndex = 0;  // highest index of the point lines (at most 4 digits read)
  qint64 bytesTaken = 0;        // bytes of the file that the text stands for
  int splitLines = 0;           // lines of the file longer than a piece, each split
  int droppedLines = 0;         // pieces that compaction will drop as unreadable
};

// Splits the file's bytes (Latin-1) into lines at LF, drops a CR before the LF,
// takes a last line without a line break as well, and cuts every line into
// pieces of at most kReadPieceLength characters.
DataFileText parseDataFileBytes(const QByteArray& bytes);

// The bytes of a measurement file for a buffer text ('\n'-separated lines):
// every line but the last, cut at kMaxLineLength characters, ended by CR LF.
QByteArray dataFileBytes(const QString& bufferText);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so a failed write never leaves a truncated file. False on
// any failure; the old file is then untouched.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// Why a measurement file could not be read.
enum class ReadFailure { None, CannotOpen, TooLarge, ReadError };

// Reads a measurement file's bytes as Open does: regular files only (a FIFO
// or a device is refused before it is opened), at most limit bytes.
ReadFailure readDataFileBytes(const QString& path, qsizetype limit, QByteArray& bytes);

// The warning Open and the companion give for lines that were split or will
// be dropped; empty when there are none.
QString readingWarning(const DataFileText& text);

}  // namespace files
