/*
 * Prints buffer text or a file from disk as rows of fixed-pitch text, followed by pages that the
 * caller draws. printDataFile chooses the source: the buffer during a certification test in
 * single-point mode, otherwise a file picked in a dialog. Either way the text is cut into rows of
 * limited length and ends in printRows, which gets a printer, fits the font to the page and runs
 * the job. Failures of reading, of getting a printer and of starting the job are shown in message
 * boxes where they occur, so callers get only true or false.
 */
#include "files/print_data_file.h"

#include <QFile>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "config/settings_record.h"
#include "files/buffer_text.h"
#include "files/printer_selection.h"
#include "platform/file_dialog.h"
#include "platform/fonts.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace files {

namespace {

// Rows of the page height that one character cell takes.
constexpr int kRowsPerPageHeight = 66;
// Rows of the printable height that stay free below the text.
constexpr int kSpareRows = 7;

// Shows the wait cursor for the life of a scope. Qt stacks override cursors, so each set needs
// exactly one restore; a copy would restore twice, hence no copying.
class WaitCursor {
 public:
  // Remembers whether there was a GUI application, so that the destructor restores only what was
  // set here.
  WaitCursor() : shown_(qGuiApp != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_;
};

void showUnableToStart(long error) {
  platform::messageBox(nullptr,
                       QStringLiteral("%1\n\nError:  %2")
                           .arg(res::loadText(res::text::unableToStartPrint))
                           .arg(error),
                       QString(), platform::MB_ICONSTOP);
}

// The fixed-pitch print font: the character cell is the physical page height
// / 66 device pixels high, and the longest row fits the printable width (the
// letters are narrowed where the page is too narrow for them).
QFont printFont(QPrinter& printer) {
  // A page 6600 device pixels high gives a cell of 100. A height below 66 gives 0, and the default
  // font size is used instead.
  const int cell = printer.paperRect(QPrinter::DevicePixel).toRect().height() / kRowsPerPageHeight;
  if (cell < 1) return platform::courierFont();
  QFont font = platform::courierFont(cell);
  // A pixel size is the em; the cell holds ascent and descent as well.
  const int measured = QFontMetrics(font, &printer).height();
  if (measured > 0 && measured != cell) {
    // Scales the em by cell / measured: with a cell of 100 and a measured height of 113 the em
    // becomes 88. The wide type keeps the square from overflowing.
    const int em = static_cast<int>(static_cast<long long>(cell) * cell / measured);
    if (em >= 1) font = platform::courierFont(em);
  }
  const int width = printer.pageRect(QPrinter::DevicePixel).toRect().width();
  const QString widest(kFileRowChars, QLatin1Char('0'));
  const int advance = QFontMetrics(font, &printer).horizontalAdvance(widest);
  if (advance > width && width > 0) {
    // The first guess is the plain ratio: a width of 4800 for an advance of 5000 gives 96 percent.
    // Font widths need not follow the stretch exactly, so the loop measures again and steps down
    // until the row fits.
    int stretch = static_cast<int>(100LL * width / advance);
    for (; stretch > 1; --stretch) {
      font.setStretch(stretch);
      if (QFontMetrics(font, &printer).horizontalAdvance(widest) <= width) break;
    }
  }
  return font;
}

// Prints rows: the first page from row 0, later pages from row 1. A new page
// is only started for a row that follows, so a full last page leaves no
// empty page behind it.
bool printRows(PrinterSelection& selection, const QStringList& rows, const QString& documentName,
               const QString& nameInMessages, const PrintOptions& options) {
  // Declared before the painter, so the painter is destroyed first, while its device still exists.
  std::unique_ptr<QPrinter> printer = choosePrinter(selection);
  if (!printer) {
    // With lastPrintError at zero the function returns false without a message.
    if (selection.lastPrintError != 0) {
      platform::messageBox(
          nullptr,
          QStringLiteral("%1 %2").arg(res::loadText(res::text::cannotPrint), nameInMessages),
          QString(), platform::MB_ICONSTOP);
    }
    return false;
  }

  const QFont font = printFont(*printer);
  const QFontMetrics metrics(font, printer.get());
  const int printableHeight = printer->pageRect(QPrinter::DevicePixel).toRect().height();
  // Also keeps a height of zero out of the division that follows.
  if (metrics.height() <= 0) {
    showUnableToStart(0);
    return false;
  }
  const int lineHeight = metrics.height() + metrics.leading();
  // A printable height of 6400 with lines of 100 gives 64 - 7 = 57. A positive value in the
  // options replaces this result as it is.
  int linesPerPage =
      options.linesPerPage > 0 ? options.linesPerPage : printableHeight / lineHeight - kSpareRows;
  // A very low page makes the count negative; row 0 would then exceed it and an empty first page
  // would come out.
  if (linesPerPage < 1) linesPerPage = 1;

  // The names have to be set before begin(), which starts the job.
  printer->setDocName(documentName);
  printer->setCreator(QStringLiteral("Moravel 3D"));
  QPainter painter;
  // Cleared so that the message cannot show an error number left by an earlier call.
  errno = 0;
  if (!painter.begin(printer.get())) {
    showUnableToStart(errno);
    return false;
  }

  // Created only now, so the printer choice and the messages above appear with the normal cursor.
  WaitCursor wait;
  painter.setFont(font);
  painter.setPen(Qt::black);
  const int ascent = metrics.ascent();
  int row = 0;
  bool pageOk = true;
  for (const QString& text : rows) {
    // With 57 lines per page the first page takes rows 0 to 57, which is 58 rows, and later pages
    // rows 1 to 57.
    if (row > linesPerPage) {
      pageOk = printer->newPage();
      if (!pageOk) break;
      row = 1;
    }
    // drawText takes the baseline, so the ascent is added to the top of the row.
    painter.drawText(QPointF(0, row * lineHeight + ascent), text);
    ++row;
  }
  // Only the size of the printable area is passed on; its offset on the paper is left out.
  const QRect page(QPoint(0, 0), printer->pageRect(QPrinter::DevicePixel).toRect().size());
  for (const auto& draw : options.extraPages) {
    if (!pageOk) break;
    pageOk = printer->newPage();
    if (!pageOk) break;
    // Pen, font or transform changes made by one callback do not reach the next page.
    painter.save();
    draw(painter, page);
    painter.restore();
  }
  // Called after a failed page as well, so the job is closed in either case; success needs both
  // results.
  const bool ended = painter.end();
  return pageOk && ended;
}

// Ten characters at width 4 give rows of 4, 4 and 2. An empty line needs its own branch, as the
// loop would add no row and the gap would vanish. width must be positive or the loop does not end.
void appendRows(QStringList& rows, const QString& line, qsizetype width) {
  if (line.isEmpty()) {
    rows << QString();
    return;
  }
  for (qsizetype at = 0; at < line.size(); at += width) rows << line.mid(at, width);
}

// The path is filled in last: each arg() replaces the lowest marker left, so a "%2" inside a path
// would otherwise be taken for one.
bool failReading(QWidget* owner, const char* format, long error, const QString& path) {
  platform::messageBox(
      owner,
      QString::fromLatin1(format).arg(res::loadText(res::text::errorReading)).arg(error).arg(path),
      QString(), platform::MB_ICONEXCLAMATION);
  return false;
}

// The whole file, or nothing after its message was shown.
std::optional<QByteArray> readWholeFile(const QString& path, QWidget* owner) {
  const QByteArray native = QFile::encodeName(path);
  errno = 0;
  std::FILE* file = std::fopen(native.constData(), "rb");
  if (!file) {
    failReading(owner, "%1(%2) %3.", errno, path);
    return std::nullopt;
  }
  // Closes the file on every way out below, including a failed allocation.
  struct Closer {
    std::FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};

  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(native.constData(), sizeError);
  if (sizeError) {
    failReading(owner, "%1(%2) %3.", sizeError.value(), path);
    return std::nullopt;
  }

  WaitCursor wait;
  QByteArray bytes;
  try {
    // A size beyond qsizetype would turn negative in the cast, so it takes the same path as a
    // failed allocation.
    if (size >= static_cast<std::uintmax_t>(std::numeric_limits<qsizetype>::max()))
      throw std::bad_alloc();
    bytes.resize(static_cast<qsizetype>(size));
  } catch (const std::bad_alloc&) {
    platform::messageBox(owner, res::loadText(res::text::memoryError), res::caption(),
                         platform::MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  errno = 0;
  const std::size_t got = std::fread(bytes.data(), 1, static_cast<std::size_t>(size), file);
  // The size was taken by path beforehand; a file that has shrunk since then counts as a read
  // error. An empty file passes, as 0 < 0 is false.
  if (got < size) {
    failReading(owner, "%1[%2] %3.", errno, path);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

// "a\r\nb\n" gives the rows a and b: a final LF adds no empty row, and a last line without LF is
// still taken.
QStringList fileRows(const QByteArray& bytes) {
  QStringList rows;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    const qsizetype next = end < 0 ? bytes.size() : end + 1;
    if (end < 0) end = bytes.size();
    qsizetype lineEnd = end;
    if (end < bytes.size() && lineEnd > start && bytes.at(lineEnd - 1) == '\r') --lineEnd;
    appendRows(rows, QString::fromLatin1(bytes.constData() + start, lineEnd - start),
               kFileRowChars);
    start = next;
  }
  return rows;
}

bool printBufferText(PrinterSelection& selection, const QStringList& lines,
                     const QString& dataFileName, const PrintOptions& options) {
  QStringList rows;
  for (const QString& line : lines) appendRows(rows, line, kBufferRowChars);
  return printRows(selection, rows, res::loadText(res::text::untitled), dataFileName, options);
}

bool printBufferText(PrinterSelection& selection, const BufferText& buffer,
                     const QString& dataFileName, const PrintOptions& options) {
  // Unlike fileRows, split() keeps the empty text after a final '\n', which becomes an empty last
  // row.
  return printBufferText(selection, buffer.text().split(QLatin1Char('\n')), dataFileName, options);
}

bool printFile(PrinterSelection& selection, const QString& path, QWidget* owner,
               const PrintOptions& options) {
  // Reading comes first, so a file that cannot be read never leads to the choice of a printer.
  const std::optional<QByteArray> bytes = readWholeFile(path, owner);
  if (!bytes) return false;
  // The path becomes row 0 of the first page, uncut, since it does not pass through appendRows.
  QStringList rows{path};
  rows << fileRows(*bytes);
  return printRows(selection, rows, path, path, options);
}

bool printDataFile(PrinterSelection& selection, const SettingsRecord& settings,
                   const QString& dataFileName, const BufferText* buffer, QWidget* editWindow,
                   const PrintOptions& options) {
  const bool testReport = settings.modes.certificationMode == CertificationMode::ballBar ||
                          settings.modes.certificationMode == CertificationMode::stepGauge ||
                          settings.modes.certificationMode == CertificationMode::sphereToSphere;
  // All three conditions must hold; without a buffer even a test report is printed from a file.
  // What the dialog branch prints is the state on disk, not the buffer.
  if (settings.modes.collectionMode == CollectionMode::singlePoint && testReport && buffer)
    return printBufferText(selection, *buffer, dataFileName, options);

  platform::FileRequest request;
  request.title = res::loadText(res::text::printFileTitle);
  request.filters =
      QStringList{QStringLiteral("Vrn Files(*.vrn)"), QStringLiteral("Dxf Files(*.dxf)"),
                  QStringLiteral("Iges Files(*.igs)"), QStringLiteral("Acl Files(*.acl)"),
                  QStringLiteral("All Files(*.*)")};
  request.filterIndex = 0;
  request.initialName = dataFileName;
  request.initialFolder = QString::fromLatin1(settings.user.dataPath.c_str());
  request.mustExist = true;
  const std::optional<QString> path = platform::openFile(editWindow, request);
  if (!path) return false;
  return printFile(selection, *path, editWindow, options);
}

}  // namespace files
