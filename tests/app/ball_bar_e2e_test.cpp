// The ball-bar test end to end: the program against the arm emulator, whose
// bar socket sits at the origin, three points at known bar lengths, then the
// statistics dialog, a cancelled print that keeps the test, and the report
// saved into the file or printed.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/certification_runner.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "cert/dialogs/ball_bar_dialog.h"
#include "files/buffer_text.h"
#include "files/print_dialog.h"
#include "link/comm_library.h"
#include "platform/dialog_items.h"
#include "resources/menu_commands.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {

using testsupport::fileBytes;
using testsupport::waitFor;

// Where a screenshot goes: CERT_SHOTS names a folder to keep them in.
QString shotPath(const SettingsSandbox& sandbox, const QString& name) {
  // A variable that is not set reads as an empty string, so the picture then goes into the
  // sandbox.
  const QString folder = qEnvironmentVariable("CERT_SHOTS");
  return folder.isEmpty() ? sandbox.filePath(name) : folder + "/" + name;
}

// Answers the program's print dialogs from a queue for as long as the object lives. The responder
// captures this object, so the destructor has to remove it. Answers still in the queue at that
// point fail the test, because a print dialog that was expected did not appear.
class PrintAnswers {
 public:
  PrintAnswers() {
    files::setPrintDialogResponder([this](const files::PrintDialogRecord&) {
      // An unexpected dialog is recorded as a failure and cancelled, which lets the test run on to
      // its end.
      if (answers.empty()) {
        ADD_FAILURE() << "print dialog not expected";
        return files::PrintDialogAnswer::cancel();
      }
      files::PrintDialogAnswer next = answers.front();
      answers.pop_front();
      return next;
    });
  }
  ~PrintAnswers() {
    files::setPrintDialogResponder({});
    EXPECT_TRUE(answers.empty());
  }
  std::deque<files::PrintDialogAnswer> answers;
};

// Runs the program with a scenario that plays the operator, so the tests only wait for the points
// and then work the dialogs. Each test calls runThreePoints() first and scripts its answers before
// it calls end().
class BallBarEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    // Both variables are set before the library is bound and the window created. They belong to
    // the process, so TearDown removes them again for later tests.
    qputenv("KELMCOMM_PORT1", "sim");
    qputenv("ARMSIM_SCENARIO", testsupport::dataPath("cert/ball_bar.scn").toLocal8Bit());
    sandbox.writeSettingsFile("BAUD=115200\r\nTOGGLE_DRO=1\r\n");
  }
  void TearDown() override {
    window.reset();
    library.unload();
    qunsetenv("KELMCOMM_PORT1");
    qunsetenv("ARMSIM_SCENARIO");
  }

  // Starts the test and lets the emulator's three points arrive.
  void runThreePoints() {
    // A failed assertion here returns only from this function; that is why the callers look at
    // HasFatalFailure() before they go on.
    ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
    window = std::make_unique<MainWindow>(state, library);
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
    window->runCommand(res::MenuCommand::ballBar);
    ASSERT_EQ(state.settings.modes.certificationMode, CertificationMode::ballBar);
    BufferWindow* buffer = window->bufferWindow();
    ASSERT_NE(buffer, nullptr);
    // The test borrows the Save button for ending, so end() clicks saveButton. Index and delete
    // are off while the points are being taken.
    EXPECT_EQ(buffer->toolbar()->saveButton->text(), "End");
    EXPECT_FALSE(buffer->toolbar()->nextIndexField->isEnabled());
    EXPECT_FALSE(buffer->toolbar()->deleteButton->isEnabled());
    ASSERT_NE(window->readoutWindow(), nullptr);
    EXPECT_TRUE(window->readoutWindow()->groupOn(3));

    // FRONT holds the first length in the band.
    ASSERT_TRUE(waitFor([&] { return window->certification().ballBar()->pending(); }, 8000));
    // The picture has to be taken while the length is pending, before the point is stored.
    buffer->grab().save(shotPath(sandbox, "ballbar_band.png"));
    ASSERT_TRUE(waitFor([&] { return state.dataBuffer.lastPointIndex == 3; }, 10000));
    // The socket is at the origin, so the bar length is the distance of the point from zero. Each
    // point lies on one axis, which makes the length equal to its one non-zero coordinate.
    const QString listing = buffer->bufferText()->text();
    EXPECT_EQ(listing,
              "(01) x: +0010.0001\"   y: +0000.0000\"   z: +0000.0000\"   bar: +0010.0001\" \n"
              "(02) x: +0000.0000\"   y: +0009.9999\"   z: +0000.0000\"   bar: +0009.9999\" \n"
              "(03) x: +0000.0000\"   y: +0000.0000\"   z: +0010.0003\"   bar: +0010.0003\" \n");
    EXPECT_TRUE(state.dataBuffer.dataFileModified);
  }

  // The figures follow from the lengths 10.0001, 9.9999 and 10.0003: the mean is 30.0003 / 3 =
  // 10.0001 and half the range is 0.0004 / 2 = 0.0002. The cast is not checked at run time, so
  // call this only with the ball-bar dialog.
  void checkFigures(QDialog& dialog) {
    auto& box = static_cast<cert::BallBarDialog&>(dialog);
    EXPECT_EQ(box.fieldText(1167), "3");
    EXPECT_EQ(box.fieldText(1168), "+10.0001");
    EXPECT_EQ(box.fieldText(1169), "+9.9999");
    EXPECT_EQ(box.fieldText(1170), "+10.0003");
    EXPECT_EQ(box.fieldText(1171), "+0.0002");
    EXPECT_EQ(box.fieldText(1173), "+10.0001");
    ASSERT_NE(box.plot(), nullptr);
    EXPECT_EQ(box.plot()->data().points.size(), 3u);
    dialog.grab().save(shotPath(sandbox, "ballbar_box.png"));
  }

  // The dialog opens and is answered within this click, so its script, and any print or file
  // answer it leads to, must be queued beforehand.
  void end() { window->bufferWindow()->toolbar()->saveButton->click(); }

  SettingsSandbox sandbox;
  AppState state;
  CommLibrary library;
  std::unique_ptr<MainWindow> window;
};

// Presses End three times on the same points: a cancelled print, a resume, and at last a save. The
// first two must leave the test running, and only the save may end it.
TEST_F(BallBarEndToEnd, ACancelledPrintKeepsTheTestAndSaveWritesTheReportOnce) {
  runThreePoints();
  if (HasFatalFailure()) return;
  testsupport::ScriptedDialogs dialogs;
  testsupport::ScriptedFileDialogs files;
  PrintAnswers prints;
  prints.answers.push_back(files::PrintDialogAnswer::cancel());
  dialogs.then([&](QDialog& d) {
    checkFigures(d);
    // The bar's certificate: the volumetric figures against it.
    platform::setItemText(&d, cert::kCalibratedLengthField, "10.0000");
    platform::clickItem(&d, cert::kBallBarPrint);
  });
  end();
  // The print did not happen: the test goes on with its points, and the
  // report written for the print is taken out again (the buffer as it was).
  ASSERT_EQ(state.settings.modes.certificationMode, CertificationMode::ballBar);
  ASSERT_NE(window->bufferWindow(), nullptr);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 3u);
  EXPECT_FALSE(window->bufferWindow()->bufferText()->text().contains("KelmARM  Serial"));

  // Resume keeps the figures.
  dialogs.then(testsupport::ScriptedDialogs::click(1181));
  end();
  ASSERT_EQ(state.settings.modes.certificationMode, CertificationMode::ballBar);

  const QString path = sandbox.filePath("ballbar.txt");
  // The file name is queued before the save is clicked, since the file dialog comes up from within
  // the statistics dialog.
  files.answer(path);
  dialogs.then([&](QDialog& d) {
    checkFigures(d);
    // The calibrated length given before is kept with the test.
    EXPECT_EQ(platform::itemText(&d, cert::kCalibratedLengthField), "10.0000");
    // Against the typed length of 10.0000 the furthest reading is 10.0003, a deviation of 0.0003.
    // The range does not depend on that length: 10.0003 - 9.9999 = 0.0004.
    EXPECT_EQ(platform::itemText(&d, cert::kStandardFiguresField),
              "Maximum deviation +0.0003 \", range 0.0004 \", 2 sigma 0.0005 \"");
    EXPECT_EQ(static_cast<cert::BallBarDialog&>(d).plot()->data().references.size(), 2u);
    platform::clickItem(&d, cert::kBallBarSave);
  });
  end();
  // Saving ends the test, so the button goes back to its usual text and the extra readout group
  // disappears.
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  ASSERT_NE(window->bufferWindow(), nullptr);
  EXPECT_EQ(window->bufferWindow()->toolbar()->saveButton->text(), "Save");
  EXPECT_FALSE(window->readoutWindow()->groupOn(3));

  const QByteArray saved = fileBytes(path);
  // A count of one shows that the report made for the cancelled print did not stay behind in the
  // buffer.
  EXPECT_EQ(saved.count("Number of Points Taken:"), 1) << saved.toStdString();
  // The file has CR LF line ends and is split at the LF, so the expected lines below keep their
  // CR.
  const QList<QByteArray> lines = saved.split('\n');
  ASSERT_GE(lines.size(), 16);
  EXPECT_EQ(lines[0], "KelmARM  Serial Number:     KA-2041\r");
  EXPECT_EQ(lines[3], "Number of Points Taken:     3\r");
  EXPECT_EQ(lines[4], "Mean Bar Length:            +10.0001\r");
  EXPECT_EQ(lines[7], "(Max-Min)/2:                +0.0002\r");
  EXPECT_EQ(lines[9], "Arm Temperature:           +21.5000(deg C)\r");
  EXPECT_TRUE(lines[11].startsWith("(01) x: +0010.0001"));
  EXPECT_TRUE(lines[14].startsWith("Tip:"));
  EXPECT_TRUE(lines[16].startsWith("Date of Test:"));
  ASSERT_GE(lines.size(), 22);
  // The last four lines hold the figures against the calibrated length, which was typed before the
  // cancelled print and carried through the resume.
  EXPECT_EQ(lines[18], "Calibrated Bar Length:      +10.0000\r");
  EXPECT_EQ(lines[19], "Maximum Deviation:          +0.0003\r");
  EXPECT_EQ(lines[20], "Range (Max-Min):            0.0004\r");
  EXPECT_EQ(lines[21], "2 Sigma:                    0.0005\r");
}

// Prints into a PDF in place of a printer, then uses the command-line tools pdftoppm and pdftotext
// to look at the pages. Both tools have to be installed for the test to pass.
TEST_F(BallBarEndToEnd, PrintGivesTheReportOnPaperAndEndsTheTest) {
  runThreePoints();
  if (HasFatalFailure()) return;
  testsupport::ScriptedDialogs dialogs;
  PrintAnswers prints;
  const QString pdf = sandbox.filePath("ballbar.pdf");
  prints.answers.push_back(files::PrintDialogAnswer::accept(files::PrinterSettings::pdf(pdf)));
  dialogs.then(testsupport::ScriptedDialogs::click(cert::kBallBarPrint));
  end();
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  ASSERT_TRUE(QFile::exists(pdf));
  const QString png = sandbox.filePath("page");
  // Renders only page 1, at 60 dots per inch. The tool adds the page number to the given name,
  // hence "-1.png" below.
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", pdf, png}), 0);
  QImage page(png + "-1.png");
  ASSERT_FALSE(page.isNull());
  // Some ink on the page: the report's lines.
  int dark = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
  // The limit only tells a page with text from a blank one; the wording is checked further down.
  EXPECT_GT(dark, 500);
  page.save(shotPath(sandbox, "ballbar_page.png"));

  // The plot follows the report on a page of its own: the three readings and
  // their mean.
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(10000));
  // pdftotext ends each page with a form feed, so two pages split into three pieces with an empty
  // last one.
  const QList<QByteArray> pages = text.readAllStandardOutput().split('\f');
  ASSERT_GE(pages.size(), 2);
  // The layout option keeps the column spacing as runs of blanks, and simplified() reduces each
  // run to one so that the words can be matched.
  EXPECT_TRUE(pages[0].simplified().contains("Number of Points Taken: 3"));
  EXPECT_FALSE(pages[0].contains("Bar Length per Reading"));
  EXPECT_TRUE(pages[1].contains("Bar Length per Reading")) << pages[1].toStdString();
  EXPECT_TRUE(pages[1].contains("Mean 10.0001")) << pages[1].toStdString();
  // Accepts the empty piece after the last form feed, but not a third page with text on it.
  EXPECT_TRUE(pages.size() == 2 || pages[2].trimmed().isEmpty());
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "2", "-l", "2", pdf, png}), 0);
  QImage plotPage(png + "-2.png");
  ASSERT_FALSE(plotPage.isNull());
  plotPage.save(shotPath(sandbox, "ballbar_plot_page.png"));
}

}  // namespace
