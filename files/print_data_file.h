// Printing plain text in a fixed-pitch font with the program's own pagination:
// a file the operator chooses, or the report a certification test has written
// into the data buffer.
//
// Page layout: the font's character height is the physical page height / 66;
// a page holds (printable height / line height - 7) rows below its first row.
// The first page starts at row 0 (a file's path goes there), later pages start
// one row down and repeat no header.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class QRect;
class QWidget;
struct SettingsRecord;

namespace files {

class BufferText;
struct PrinterSelection;

struct PrintOptions {
  // Rows per page below the first row; 0 takes them from the page and the font.
  int linesPerPage = 0;
  // Pages drawn after the text, each on a page of its own: the painter is on
  // that page, the rectangle is its printable area in device pixels.
  std::vector<std::function<void(QPainter&, const QRect&)>> extraPages = {};
};

// Rows of a file: at most this many characters each, a longer line goes on.
constexpr qsizetype kFileRowChars = 128;
// Rows of the buffer.
constexpr qsizetype kBufferRowChars = 127;

// File > Print. Prints the buffer when collection is single point, a
// certification test owns the buffer and the buffer exists (buffer is its
// text, editWindow its text control); otherwise asks for a file and prints it.
// editWindow owns the file dialog and the messages that have an owner.
// True when a document was printed.
bool printDataFile(PrinterSelection& selection, const SettingsRecord& settings,
                   const QString& dataFileName, const BufferText* buffer, QWidget* editWindow,
                   const PrintOptions& options = {});

// Prints the buffer's lines; dataFileName names the buffer in the messages.
bool printBufferText(PrinterSelection& selection, const QStringList& lines,
                     const QString& dataFileName, const PrintOptions& options = {});
bool printBufferText(PrinterSelection& selection, const BufferText& buffer,
                     const QString& dataFileName, const PrintOptions& options = {});

// Reads the file at path and prints it, its path on the first row.
bool printFile(PrinterSelection& selection, const QString& path, QWidget* owner,
               const PrintOptions& options = {});

// The file's bytes cut into rows (without line breaks): a line ends at LF,
// a CR before it is dropped, an empty line is an empty row.
QStringList fileRows(const QByteArray& bytes);

}  // namespace files
