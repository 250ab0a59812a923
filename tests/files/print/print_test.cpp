// Printing files and the data buffer to PDF, read back row by row.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <deque>

#include "config/settings_record.h"
#include "files/buffer_text.h"
#include "files/print_data_file.h"
#include "files/print_dialog.h"
#include "files/printer_selection.h"
#include "pdf_text.h"
#include "tests/support/scripted_responders.h"

// Readable texts in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

using files::PrintDialogAnswer;
using files::PrintDialogKind;
using files::PrintDialogRecord;
using files::PrinterSettings;
using printtest::PdfPage;
using printtest::readPdf;

// Answers the print dialogs from a queue and records what they offered.
class ScriptedPrintDialogs {
 public:
  // The responder captures this object, so every print dialog raised while it lives is recorded
  // and answered from the queue in order. Tests queue their answers before the call that raises
  // the dialog.
  ScriptedPrintDialogs() {
    files::setPrintDialogResponder([this](const PrintDialogRecord& record) {
      records.push_back(record);
      // Notes whether an override cursor was active at the moment the dialog came up, which can't
      // be found out once the call has returned.
      cursorShown.push_back(QGuiApplication::overrideCursor() != nullptr);
      // With no answer queued the test fails, and the cancel lets the code under test carry on to
      // a normal return.
      if (answers.empty()) {
        ADD_FAILURE() << "print dialog not expected";
        return PrintDialogAnswer::cancel();
      }
      PrintDialogAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  // Unhooks the responder before the object it points to goes away. Answers still queued mean that
  // an expected dialog was not shown, and that fails the test as well.
  ~ScriptedPrintDialogs() {
    files::setPrintDialogResponder({});
    EXPECT_TRUE(answers.empty()) << "a print dialog that was expected never came";
  }
  // A copy would not be the object the installed responder points to, and its destructor would
  // remove that responder early.
  ScriptedPrintDialogs(const ScriptedPrintDialogs&) = delete;
  ScriptedPrintDialogs& operator=(const ScriptedPrintDialogs&) = delete;

  void answer(const PrintDialogAnswer& next) { answers.push_back(next); }

  std::deque<PrintDialogAnswer> answers;
  std::vector<PrintDialogRecord> records;
  std::vector<bool> cursorShown;
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Set MORAVEL_KEEP_PRINTS to a folder to keep the printed files.
    if (qEnvironmentVariableIsSet("MORAVEL_KEEP_PRINTS")) dir.setAutoRemove(false);
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  // Returns the path with native separators, the form in which the tests expect it on the first
  // row and in the PDF title. The file is closed when the QFile goes out of scope, so it is
  // complete before anything prints it.
  QString writeFile(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QDir::toNativeSeparators(file.fileName());
  }

  // A measurement file of n point lines, CR LF line ends.
  static QByteArray pointLines(int n) {
    QByteArray bytes;
    for (int i = 1; i <= n; ++i) bytes += pointLine(i).toLatin1() + "\r\n";
    return bytes;
  }
  static QString pointLine(int i) {
    return QString::asprintf("%04d %+010.4f %+010.4f %+010.4f", i, i * 1.5, -i * 0.25, 2.0);
  }

  // Prints path to the PDF pdfName with n rows per page below the first.
  bool printTo(const QString& file, const QString& pdfName, int rowsPerPage) {
    dialogs.answer(PrintDialogAnswer::accept(PrinterSettings::pdf(path(pdfName))));
    return files::printFile(selection, file, nullptr, {rowsPerPage});
  }

  // The folder is made under the system's temporary path unless the variable names another place.
  // The X's are replaced by Qt, so each test gets a folder of its own.
  QTemporaryDir dir{qEnvironmentVariable("MORAVEL_KEEP_PRINTS", QDir::tempPath()) +
                    QStringLiteral("/print-XXXXXX")};
  files::PrinterSelection selection;
  ScriptedPrintDialogs dialogs;
  testsupport::ScriptedMessageBoxes boxes;  // any box not scripted fails the test
};

// The row of each text, counted on its page from the first page's row 0 and
// the first page's row pitch.
struct Layout {
  double firstTop = 0, pitch = 0;
  // Rounds to the nearest row, so small differences in the reported tops do not matter. With
  // firstTop 50 and pitch 12, a top of 86.3 gives 3.025 and so row 3.
  int rowOf(double top) const { return static_cast<int>(std::lround((top - firstTop) / pitch)); }
};

// Only the first page is measured. Tops of 50, 74 and 86 have gaps of 24 and 12, so the pitch is
// 12 and the rows are 0, 2 and 3. This needs at least one pair of neighbouring text rows on that
// page, otherwise the pitch comes out too large.
Layout layoutOf(const std::vector<PdfPage>& pages) {
  Layout layout;
  if (pages.empty() || pages[0].rows.size() < 2) return layout;
  layout.firstTop = pages[0].rows[0].top;
  // The closest two rows are neighbours (blank rows show no text).
  layout.pitch = pages[0].rows[1].top - pages[0].rows[0].top;
  for (std::size_t i = 2; i < pages[0].rows.size(); ++i)
    layout.pitch = std::min(layout.pitch, pages[0].rows[i].top - pages[0].rows[i - 1].top);
  return layout;
}

// Expected: page -> (row, text) in order.
using PageRows = std::vector<std::pair<int, QString>>;

// Every page is measured against the first page's layout, not its own. That is how a test can see
// that a later page starts at row 1 and leaves row 0 empty.
std::vector<PageRows> rowsOf(const std::vector<PdfPage>& pages) {
  const Layout layout = layoutOf(pages);
  std::vector<PageRows> result;
  for (const PdfPage& page : pages) {
    PageRows rows;
    for (const auto& row : page.rows) rows.push_back({layout.rowOf(row.top), row.text});
    result.push_back(rows);
  }
  return result;
}

TEST_F(PrintTest, FilesPrintThePathOnRowZeroAndLaterPagesStartOneRowDown) {
  struct Case {
    int lines, rowsPerPage;
    std::vector<std::pair<int, int>> pageLines;  // first and last point line of each page
  };
  const Case cases[] = {
      {10, 50, {{1, 10}}},
      {120, 50, {{1, 50}, {51, 100}, {101, 120}}},
      // A full last page leaves no empty page behind.
      {100, 50, {{1, 50}, {51, 100}}},
      {12, 4, {{1, 4}, {5, 8}, {9, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.rowsPerPage << " per page");
    // The name carries both numbers, so no case reads back the PDF of another.
    const QString name = QStringLiteral("points%1_%2").arg(c.lines).arg(c.rowsPerPage);
    const QString file = writeFile(name + ".vrn", pointLines(c.lines));
    ASSERT_TRUE(printTo(file, name + ".pdf", c.rowsPerPage));

    const std::vector<PageRows> pages = rowsOf(readPdf(path(name + ".pdf")));
    ASSERT_EQ(pages.size(), c.pageLines.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      PageRows expected;
      if (p == 0) expected.push_back({0, file});
      for (int i = c.pageLines[p].first; i <= c.pageLines[p].second; ++i)
        expected.push_back({1 + i - c.pageLines[p].first, pointLine(i)});
      EXPECT_EQ(pages[p], expected) << "page " << p + 1;
    }
    EXPECT_EQ(printtest::pdfInfo(path(name + ".pdf"), "Title"), file);
  }
  // An override cursor set during printing must have been taken off again, or it would stay for
  // the whole application.
  EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr);
}

TEST_F(PrintTest, LineEndsBlankLinesAndLongLinesBecomeRows) {
  // 200 digits are longer than a row of 128 characters, so they must come out as 128 and 72. The
  // repeating digits show where the cut falls.
  QByteArray digits;
  for (int i = 0; i < 200; ++i) digits += char('0' + i % 10);
  // The 128 x's fill a row exactly. The text after them is expected on the very next row, so a
  // full row must not add an empty one.
  const QByteArray bytes = "first\r\n\r\nlone LF\n" + digits + "\r\n" + QByteArray(128, 'x') +
                           "\r\ncarriage\rinside\r\nlast without break";
  const QString file = writeFile("mixed.dxf", bytes);
  ASSERT_TRUE(printTo(file, "mixed.pdf", 50));

  const std::vector<PdfPage> pdf = readPdf(path("mixed.pdf"));
  // The longest rows fit the width of the portrait page.
  for (const PdfPage& page : pdf) {
    for (const auto& row : page.rows) EXPECT_LE(row.right, page.width) << row.text.toStdString();
  }
  const std::vector<PageRows> pages = rowsOf(pdf);
  ASSERT_EQ(pages.size(), 1u);
  // The path, "first", "lone LF", two rows of digits, the x's, the carriage row and the last line
  // make eight. The blank line takes up a row on paper but has no words to read back.
  ASSERT_EQ(pages[0].size(), 8u);
  const PageRows& rows = pages[0];
  EXPECT_EQ(rows[1], (std::pair<int, QString>{1, "first"}));
  EXPECT_EQ(rows[2], (std::pair<int, QString>{3, "lone LF"}));  // row 2 is the blank line
  EXPECT_EQ(rows[3], (std::pair<int, QString>{4, QString::fromLatin1(digits.left(128))}));
  EXPECT_EQ(rows[4], (std::pair<int, QString>{5, QString::fromLatin1(digits.mid(128))}));
  EXPECT_EQ(rows[5], (std::pair<int, QString>{6, QString(128, 'x')}));
  EXPECT_EQ(rows[6].first, 7);  // a lone CR stays inside its row
  // Only the two ends of the row are compared, so what the lone CR itself prints as is left open.
  EXPECT_TRUE(rows[6].second.startsWith("carriage")) << rows[6].second.toStdString();
  EXPECT_TRUE(rows[6].second.endsWith("inside")) << rows[6].second.toStdString();
  EXPECT_EQ(rows[7], (std::pair<int, QString>{8, "last without break"}));
}

TEST_F(PrintTest, PageSizedFontAndRowsPerPage) {
  // No forced row count: the cell is a 66th of the page and the rows per page
  // are the printable height over the line height, less 7.
  const QString file = writeFile("long.vrn", pointLines(150));
  ASSERT_TRUE(printTo(file, "long.pdf", 0));
  const std::vector<PdfPage> pdf = readPdf(path("long.pdf"));
  ASSERT_GE(pdf.size(), 2u);
  const Layout layout = layoutOf(pdf);
  // The tolerance is a tenth of the pitch. On a page 842 points high the pitch should be about
  // 12.8 and may lie between 11.5 and 14.0.
  EXPECT_NEAR(layout.pitch, pdf[0].height / 66.0, pdf[0].height / 66.0 * 0.1);

  // The PDF tells the paper size but not the printable area, so a second printer with the same
  // kind of settings is asked for it. Nothing is painted on it.
  QPrinter a4(QPrinter::HighResolution);
  files::applyPrinterSettings(a4, PrinterSettings::pdf(path("unused.pdf")));
  const double printable = a4.pageLayout().paintRect(QPageLayout::Point).height();
  // The division is cut to whole rows before 7 is taken off. A printable height of 800 points and
  // a pitch of 12.5 would give 64 - 7 = 57 rows. The first page has one row more, for the path.
  const int rowsPerPage = static_cast<int>(printable / layout.pitch) - 7;
  EXPECT_EQ(static_cast<int>(pdf[0].rows.size()), rowsPerPage + 1);
  EXPECT_EQ(static_cast<int>(pdf[1].rows.size()), rowsPerPage);
  EXPECT_EQ(layout.rowOf(pdf[1].rows[0].top), 1);
  // Every row is drawn in the same fixed-pitch face: the point lines line up.
  EXPECT_EQ(pdf[0].rows[1].text, pointLine(1));
}

TEST_F(PrintTest, CancelledDialogsPrintNothingAndShowNothing) {
  const QString file = writeFile("ten.vrn", pointLines(10));
  dialogs.answer(PrintDialogAnswer::cancel());
  EXPECT_FALSE(files::printFile(selection, file, nullptr, {50}));
  // The false result alone does not tell a cancel from a failure, so the error value has to stay 0
  // here.
  EXPECT_EQ(selection.lastPrintError, 0u);
  // The wait cursor is not left over the dialog, nor after it.
  ASSERT_EQ(dialogs.cursorShown.size(), 1u);
  EXPECT_FALSE(dialogs.cursorShown[0]);
  EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr);

  // Cancelling the file dialog ends the command before a printer is chosen.
  testsupport::ScriptedFileDialogs fileDialogs;
  // An empty optional stands for a cancelled file dialog.
  fileDialogs.answer(std::nullopt);
  SettingsRecord settings;
  settings.user.dataPath = "/data/parts";
  EXPECT_FALSE(files::printDataFile(selection, settings, "/data/parts/a.vrn", nullptr, nullptr));
  // The one record is from the printFile call above, so the file command raised no print dialog of
  // its own.
  EXPECT_EQ(dialogs.records.size(), 1u);
  ASSERT_EQ(fileDialogs.records().size(), 1u);
  const platform::FileRequest& request = fileDialogs.records()[0].request;
  EXPECT_EQ(request.title, "Print File");
  EXPECT_EQ(request.filters,
            (QStringList{"Vrn Files(*.vrn)", "Dxf Files(*.dxf)", "Iges Files(*.igs)",
                         "Acl Files(*.acl)", "All Files(*.*)"}));
  EXPECT_EQ(request.filterIndex, 0);
  EXPECT_EQ(request.initialName, "/data/parts/a.vrn");
  EXPECT_EQ(request.initialFolder, "/data/parts");
  EXPECT_TRUE(request.mustExist);

  EXPECT_TRUE(QDir(dir.path()).entryList({"*.pdf"}).isEmpty());
  // Cancelling is the user's choice, so neither of the two commands may show a message.
  EXPECT_TRUE(boxes.records().empty());
}

TEST_F(PrintTest, FailuresShowTheirMessages) {
  const QString ten = writeFile("ten.vrn", pointLines(10));
  const QString missing = path("missing.vrn");
  struct Case {
    const char* what;
    QString file;
    // Empty where the failure must come before the print dialog. Nothing is queued then, so a
    // dialog that shows up anyway fails the test.
    std::optional<PrintDialogAnswer> dialog;
    QString text;  // a trailing '*' matches any end
    unsigned flags;
  };
  const Case cases[] = {
      {"missing file", missing, std::nullopt, "Error reading(2) " + missing + ".",
       platform::MB_ICONEXCLAMATION},
      {"folder", dir.path(), std::nullopt, "Error reading(21) " + dir.path() + ".",
       platform::MB_ICONEXCLAMATION},
      {"dialog failed", ten, PrintDialogAnswer::fail(0x1008), "Cannot print " + ten,
       platform::MB_ICONSTOP},
      {"PDF without a file", ten, PrintDialogAnswer::accept(PrinterSettings::pdf(QString())),
       "Cannot print " + ten, platform::MB_ICONSTOP},
      {"job cannot start", ten,
       PrintDialogAnswer::accept(PrinterSettings::pdf(path("no/such/folder/out.pdf"))),
       "Unable to start print job\n\nError:  *", platform::MB_ICONSTOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own scripted boxes, so its record list holds the box of that case alone
    // and index 0 is the right one.
    testsupport::ScriptedMessageBoxes caseBoxes;
    caseBoxes.answer(platform::IDOK);
    if (c.dialog) dialogs.answer(*c.dialog);
    EXPECT_FALSE(files::printFile(selection, c.file, nullptr, {50}));
    ASSERT_EQ(caseBoxes.records().size(), 1u);
    const platform::MessageBoxRecord& box = caseBoxes.records()[0];
    // The star is dropped and the rest must match the start of the message. What follows must
    // parse as a number: for the pattern "Abc *" the text "Abc 12" passes with 12, while "Abc "
    // fails because an empty string is no number.
    if (c.text.endsWith('*')) {
      EXPECT_TRUE(box.text.startsWith(c.text.chopped(1))) << box.text.toStdString();
      bool number = false;
      box.text.mid(c.text.size() - 1).toLong(&number);
      EXPECT_TRUE(number) << box.text.toStdString();
    } else {
      EXPECT_EQ(box.text, c.text);
    }
    EXPECT_EQ(box.caption, "Error");  // no caption of its own
    EXPECT_EQ(box.flags, c.flags);
    // printFile was given no parent window, so the box has none either.
    EXPECT_FALSE(box.hasOwner);
    EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr);
  }
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.pdf"}).isEmpty());
}

TEST_F(PrintTest, PrintSetupChoiceServesTheNextPrintOnly) {
  const QString file = writeFile("ten.vrn", pointLines(10));
  PrinterSettings chosen = PrinterSettings::pdf(path("setup.pdf"));
  // Letter and landscape both differ from what the last dialog is expected to offer, so a choice
  // that was kept too long or lost too early shows up in the records.
  chosen.pageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                  QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  dialogs.answer(PrintDialogAnswer::accept(chosen));
  EXPECT_TRUE(files::printSetup(selection));

  // A cancelled print keeps the choice; the next print is offered it and uses it.
  dialogs.answer(PrintDialogAnswer::cancel());
  EXPECT_FALSE(files::printFile(selection, file, nullptr, {50}));
  dialogs.answer(PrintDialogAnswer::accept(chosen));
  EXPECT_TRUE(files::printFile(selection, file, nullptr, {50}));
  // After that print the dialog starts from the default printer again.
  dialogs.answer(PrintDialogAnswer::cancel());
  EXPECT_FALSE(files::printFile(selection, file, nullptr, {50}));

  // The dialogs came in this order: the setup, the cancelled print, the print that went through,
  // and the cancelled print after it. The middle two must offer the setup's choice and the last
  // one must not.
  ASSERT_EQ(dialogs.records.size(), 4u);
  EXPECT_EQ(dialogs.records[0].kind, PrintDialogKind::Setup);
  for (int i : {1, 2}) {
    EXPECT_EQ(dialogs.records[i].kind, PrintDialogKind::Print);
    EXPECT_EQ(dialogs.records[i].offered.outputFileName, path("setup.pdf"));
    EXPECT_EQ(dialogs.records[i].offered.pageLayout.orientation(), QPageLayout::Landscape);
  }
  EXPECT_TRUE(dialogs.records[3].offered.outputFileName.isEmpty());
  EXPECT_EQ(dialogs.records[3].offered.pageLayout.orientation(), QPageLayout::Portrait);

  const std::vector<PdfPage> pages = readPdf(path("setup.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(pages[0].width, pages[0].height);  // landscape Letter
  // Letter is 11 inches on its long side, and 11 times 72 points is 792.
  EXPECT_NEAR(pages[0].width, 792.0, 1.0);
}

TEST_F(PrintTest, CertificationReportPrintsFromTheBuffer) {
  // The buffer has a blank line, a double blank and a line of 130 characters, each of which shows
  // in the expected rows below.
  files::StringBufferText buffer(QStringLiteral("Ball Bar Report\r\n\r\nMean  +10.0000\r\n") +
                                 QString(130, 'r') + QStringLiteral("\r\n"));
  SettingsRecord settings;
  settings.modes.collectionMode = CollectionMode::singlePoint;
  settings.modes.certificationMode = CertificationMode::ballBar;
  testsupport::ScriptedFileDialogs fileDialogs;  // none may be shown
  dialogs.answer(PrintDialogAnswer::accept(PrinterSettings::pdf(path("report.pdf"))));
  ASSERT_TRUE(files::printDataFile(selection, settings, "ballbar.vrn", &buffer, nullptr, {50}));

  const std::vector<PageRows> pages = rowsOf(readPdf(path("report.pdf")));
  ASSERT_EQ(pages.size(), 1u);
  // Text from the buffer has no path row and starts on row 0, and row 1 is the blank line. The
  // long line is cut after 127 characters, one fewer than in a printed file, which leaves 3. The
  // two blanks after "Mean" come back as one because readPdf joins the words itself.
  const PageRows expected{
      {0, "Ball Bar Report"}, {2, "Mean +10.0000"}, {3, QString(127, 'r')}, {4, QString(3, 'r')}};
  EXPECT_EQ(pages[0], expected);
  EXPECT_EQ(printtest::pdfInfo(path("report.pdf"), "Title"), "Untitled");

  // In stream collection the same command asks for a file.
  settings.modes.collectionMode = CollectionMode::stream;
  fileDialogs.answer(std::nullopt);
  EXPECT_FALSE(files::printDataFile(selection, settings, "ballbar.vrn", &buffer, nullptr, {50}));
  // Without a test, too.
  settings.modes.collectionMode = CollectionMode::singlePoint;
  settings.modes.certificationMode = CertificationMode::none;
  fileDialogs.answer(std::nullopt);
  EXPECT_FALSE(files::printDataFile(selection, settings, "ballbar.vrn", &buffer, nullptr, {50}));
  // One dialog for each of the last two calls, and so none for the report printed first.
  EXPECT_EQ(fileDialogs.records().size(), 2u);
}

// Pages drawn after the text (a result plot) come each on a page of their
// own, and the text pages stay as they were.
TEST_F(PrintTest, ExtraPagesFollowTheTextOnPagesOfTheirOwn) {
  QStringList lines;
  for (int i = 1; i <= 60; ++i) lines << pointLine(i);
  files::PrintOptions options{50};
  for (const char* name : {"PLOT ONE", "PLOT TWO"}) {
    // The name is captured by value because the function runs later, inside printBufferText, when
    // the loop variable is gone.
    options.extraPages.push_back([name](QPainter& painter, const QRect& page) {
      EXPECT_GT(page.width(), 0);
      painter.drawText(page, Qt::AlignCenter, QString::fromLatin1(name));
    });
  }
  dialogs.answer(PrintDialogAnswer::accept(PrinterSettings::pdf(path("plots.pdf"))));
  ASSERT_TRUE(files::printBufferText(selection, lines, "report.vrn", options));

  const std::vector<PageRows> pages = rowsOf(readPdf(path("plots.pdf")));
  ASSERT_EQ(pages.size(), 4u);
  // No path is printed, so the first page uses row 0 for text as well and holds 50 + 1 lines. The
  // other 9 of the 60 go on the second page.
  EXPECT_EQ(pages[0].size(), 51u);
  EXPECT_EQ(pages[1].size(), 9u);
  EXPECT_EQ(pages[1].back().second, pointLine(60));
  // A single row means that no text line or heading was printed on the plot's page.
  ASSERT_EQ(pages[2].size(), 1u);
  EXPECT_EQ(pages[2][0].second, "PLOT ONE");
  ASSERT_EQ(pages[3].size(), 1u);
  EXPECT_EQ(pages[3][0].second, "PLOT TWO");
}

}  // namespace

namespace {

// The real dialog, closed from a timer as an operator would close it.
TEST(PrintDialog, RealDialogCancelsAndAccepts) {
  QTemporaryDir dir;
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accept" : "cancel");
    QPrinter printer(QPrinter::HighResolution);
    files::applyPrinterSettings(printer, PrinterSettings::pdf(dir.filePath("real.pdf")));
    // The timer has to be started before the call that blocks. It fires from the event loop that
    // the open dialog runs.
    QTimer::singleShot(200, [accept] {
      bool found = false;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        // The list of top-level widgets can include hidden windows and ones that are no dialogs,
        // so only a visible dialog is closed.
        if (!dialog || !dialog->isVisible()) continue;
        found = true;
        accept ? dialog->accept() : dialog->reject();
      }
      EXPECT_TRUE(found);
    });
    const PrintDialogAnswer answer =
        files::showPrintDialog(nullptr, printer, PrintDialogKind::Setup);
    EXPECT_EQ(answer.result, accept ? PrintDialogAnswer::Accepted : PrintDialogAnswer::Cancelled);
    // The chosen settings are looked at only after an accept. The file name set on the printer
    // beforehand must come through the dialog unchanged.
    if (accept) {
      EXPECT_EQ(answer.chosen.outputFileName, dir.filePath("real.pdf"));
    }
  }
}

}  // namespace
