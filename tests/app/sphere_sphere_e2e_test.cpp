// The sphere-to-sphere test end to end: the program against the arm emulator,
// which presents a bar of two one-inch spheres 254 mm apart (in two places,
// with noise), each sphere through the guided digitize dialog, the pair kept
// with the arm's BACK button, then the statistics with the calibrated values,
// a cancelled print that keeps the test, and the report printed (text, then
// the plot on its own page) or saved.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/certification_runner.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "app/sphere_sphere_session.h"
#include "cert/dialogs/sphere_sphere_dialog.h"
#include "digitize/digitize_dialog.h"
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
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;

constexpr double kBar = 254.0;      // mm, centre to centre
constexpr double kDiameter = 25.4;  // mm

QString shotPath(const SettingsSandbox& sandbox, const QString& name) {
  const QString folder = qEnvironmentVariable("CERT_SHOTS");
  return folder.isEmpty() ? sandbox.filePath(name) : folder + "/" + name;
}

class PrintAnswers {
 public:
  PrintAnswers() {
    files::setPrintDialogResponder([this](const files::PrintDialogRecord&) {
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

// The number a "%+10.4lf" field shows.
double number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  EXPECT_TRUE(ok) << text.toStdString();
  return v;
}

class SphereSphereEndToEnd : public ::testing::Test {
 protected:
  void start(const char* scenario) {
    ASSERT_TRUE(sandbox.isValid());
    qputenv("KELMCOMM_PORT1", "sim");
    qputenv("ARMSIM_SCENARIO", testsupport::dataPath(scenario).toLocal8Bit());
    // A 0.25 in probe ball.
    sandbox.writeSettingsFile("BAUD=115200\r\nTOGGLE_DRO=1\r\nTIP_DIAMETER_1=0.25\r\n");
    ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
    window = std::make_unique<MainWindow>(state, library);
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
  }
  void TearDown() override {
    window.reset();
    library.unload();
    qunsetenv("KELMCOMM_PORT1");
    qunsetenv("ARMSIM_SCENARIO");
  }

  // A sphere of n hits: the dialog finishes once they are in.
  void sphere(int n, const QString& shot = QString()) {
    dialogs.then([this, n, shot](QDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Sphere-to-Sphere");
      EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::sphereToSphere);
      ASSERT_TRUE(waitFor(
          [&] { return platform::itemText(&d, digitize_box::kPointCount) == QString::number(n); },
          30000));
      if (!shot.isEmpty()) d.grab().save(shotPath(sandbox, shot));
      platform::clickItem(&d, digitize_box::kOk);
    });
  }
  // The pair decision: the emulator's BACK keeps the pair.
  void keptByBack(int pair, int spherePoints, const QString& shot = QString()) {
    dialogs.then([this, pair, spherePoints, shot](QDialog& d) {
      auto& box = static_cast<cert::SphereSphereDialog&>(d);
      EXPECT_TRUE(box.secondFitted());
      EXPECT_EQ(box.fieldText(1301), QString::number(pair));
      EXPECT_NEAR(number(box.fieldText(1302)), kBar, 0.01);
      EXPECT_NEAR(number(box.fieldText(1300)), kDiameter / 2, 0.01);
      EXPECT_EQ(window->certification().sphereSphere()->test().stats().sphereHits,
                uint32_t(spherePoints + 1));
      if (!shot.isEmpty()) d.grab().save(shotPath(sandbox, shot));
    });
  }
  void cancelSphere() { dialogs.then(testsupport::ScriptedDialogs::click(digitize_box::kCancel)); }

  SettingsSandbox sandbox;
  AppState state;
  CommLibrary library;
  std::unique_ptr<MainWindow> window;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(SphereSphereEndToEnd, TwoPairsToTheirPrintedReportAndPlot) {
  start("cert/sphere_pairs.scn");
  if (HasFatalFailure()) return;
  PrintAnswers prints;
  prints.answers.push_back(files::PrintDialogAnswer::cancel());
  const QString pdf = sandbox.filePath("spheres.pdf");
  prints.answers.push_back(files::PrintDialogAnswer::accept(files::PrinterSettings::pdf(pdf)));

  sphere(26, "sphsph_digitize.png");
  sphere(26);
  keptByBack(1, 25, "sphsph_decide.png");
  sphere(6);
  sphere(6);
  keptByBack(2, 5);
  cancelSphere();
  dialogs.then([&](QDialog& d) {
    auto& box = static_cast<cert::SphereSphereDialog&>(d);
    EXPECT_EQ(box.fieldText(1301), "2");
    EXPECT_NEAR(number(box.fieldText(1303)), kBar, 0.01);
    EXPECT_LT(number(box.fieldText(1306)), 0.01);
    platform::setItemText(&d, cert::kCalibratedLengthField, "254.0000");
    platform::setItemText(&d, cert::kCalibratedDiameterField, "25.4000");
    EXPECT_TRUE(box.fieldText(cert::kStandardFiguresField).contains("E_UNI largest of 2 pairs"));
    d.grab().save(shotPath(sandbox, "sphsph_statistics.png"));
    // The printer dialog is cancelled: the test goes on with the first sphere.
    platform::clickItem(&d, cert::kStatsPrint);
  });
  cancelSphere();
  dialogs.then(testsupport::ScriptedDialogs::click(cert::kStatsPrint));
  window->runCommand(res::MenuCommand::sphereToSphere);

  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  EXPECT_EQ(window->certification().sphereSphere(), nullptr);
  ASSERT_NE(window->bufferWindow(), nullptr);
  EXPECT_TRUE(window->bufferWindow()->toolbar()->saveButton->isEnabled());

  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(10000));
  const QList<QByteArray> pages = text.readAllStandardOutput().split('\f');
  ASSERT_GE(pages.size(), 2);
  const QString report = QString::fromLatin1(pages[0]);
  // The report once, around the two logged pairs, the figures last.
  EXPECT_EQ(report.count("Bar Count:"), 1);
  // (The page's text comes back with runs of blanks shortened.)
  EXPECT_TRUE(report.simplified().startsWith("KelmARM Serial Number: KA-2041"))
      << report.toStdString();
  // The temperature the arm has when the report is written, not at the start.
  EXPECT_TRUE(report.simplified().contains("Arm Temperature: +21.2500(deg C) [1]"));
  EXPECT_TRUE(report.contains("[2]"));
  EXPECT_TRUE(report.simplified().contains("Bar Count: 2"));
  EXPECT_TRUE(report.simplified().contains("Calibrated Bar Length: +254.0000mm"));
  // Each pair's length error, and the size and form of the two 25-point spheres.
  const QRegularExpression errorLine(R"(E_UNI \[(\d)\]:\s+([-+]\d+\.\d{4})mm)");
  int errors = 0;
  for (auto m = errorLine.globalMatch(report); m.hasNext();) {
    const auto match = m.next();
    EXPECT_LT(std::fabs(match.captured(2).toDouble()), 0.01) << match.captured(0).toStdString();
    ++errors;
  }
  EXPECT_EQ(errors, 2);
  const QRegularExpression sizeLine(
      R"(Sphere (\d) \[1\]: 25 points\s+P_Size: ([-+]\d+\.\d{4})mm\s+P_Form: (\d+\.\d{4})mm)");
  int spheres = 0;
  for (auto m = sizeLine.globalMatch(report); m.hasNext();) {
    const auto match = m.next();
    EXPECT_LT(std::fabs(match.captured(2).toDouble()), 0.01) << match.captured(0).toStdString();
    EXPECT_LT(match.captured(3).toDouble(), 0.02) << match.captured(0).toStdString();
    EXPECT_GT(match.captured(3).toDouble(), 0.0);
    ++spheres;
  }
  EXPECT_EQ(spheres, 2) << report.toStdString();
  EXPECT_FALSE(report.contains("Sphere 1 [2]"));
  // The plot: the two pair lengths against the calibrated length.
  EXPECT_TRUE(pages[1].contains("Pair Length per Pair")) << pages[1].toStdString();
  EXPECT_TRUE(pages[1].contains("Calibrated 254.0000"));

  const QString png = sandbox.filePath("page");
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", pdf, png}), 0);
  for (const char* n : {"1", "2"}) {
    QImage page(png + "-" + n + ".png");
    ASSERT_FALSE(page.isNull());
    page.save(shotPath(sandbox, QStringLiteral("sphsph_page%1.png").arg(n)));
  }
}

TEST_F(SphereSphereEndToEnd, SaveWritesThePairAndTheReportToTheFile) {
  start("cert/sphere_pair_short.scn");
  if (HasFatalFailure()) return;
  testsupport::ScriptedFileDialogs files;
  const QString path = sandbox.filePath("spheres.vrn");
  files.answer(path);
  sphere(6);
  sphere(6);
  keptByBack(1, 5);
  cancelSphere();
  dialogs.then([&](QDialog& d) {
    // The logged pair is a change: Save writes it (never "Nothing has changed").
    EXPECT_TRUE(state.dataBuffer.dataFileModified);
    platform::clickItem(&d, cert::kStatsSave);
  });
  window->runCommand(res::MenuCommand::sphereToSphere);
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);

  const QList<QByteArray> lines = testsupport::fileBytes(path).split('\n');
  ASSERT_GE(lines.size(), 17);
  EXPECT_EQ(lines[0], "KelmARM  Serial Number:     KA-2041\r");
  EXPECT_EQ(lines[5], "[1]\r");
  // The centres and radii as the emulator's positions give them (four
  // decimals of an inch each), the spheres 254 mm apart along Y.
  const QRegularExpression sphereLine(
      R"(^X(\d): ([-+]\d{4}\.\d{4}) Y\d: ([-+]\d{4}\.\d{4}) Z\d: ([-+]\d{4}\.\d{4}) R\d: ([-+]\d{4}\.\d{4})\r$)");
  const double expected[2][4] = {{508.0, 0.0, 50.8, 12.7}, {508.0, 254.0, 50.8, 12.7}};
  for (int n = 0; n < 2; ++n) {
    const auto m = sphereLine.match(QString::fromLatin1(lines[6 + n]));
    ASSERT_TRUE(m.hasMatch()) << lines[6 + n].toStdString();
    EXPECT_EQ(m.captured(1), QString::number(n + 1));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.captured(2 + k).toDouble(), expected[n][k], 0.0005);
  }
  ASSERT_TRUE(lines[8].startsWith("Length: +0"));
  EXPECT_NEAR(lines[8].mid(8).trimmed().toDouble(), kBar, 0.0005);
  EXPECT_EQ(lines[11], "Bar Count:                 1\r");
  ASSERT_TRUE(lines[12].startsWith("Mean Bar Length:           +25"));
  EXPECT_NEAR(lines[12].mid(27, 9).toDouble(), kBar, 0.0005);
  EXPECT_TRUE(lines[17].startsWith("Date of Test:"));
  EXPECT_EQ(lines.size(), 19);  // nothing after the report's own lines without calibrated values
}

}  // namespace
