// The step-gauge test end to end: the program against the arm emulator, whose
// gauge lies skewed on the machine with its faces a whole inch apart. The
// operator aligns to the gauge, takes the start face, touches the faces (one
// touched badly, discarded at the warning, then kept), and ends the test with
// a cancelled print, a save and, in the other run, a print to PDF.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/certification_runner.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "cert/dialogs/step_gauge_dialogs.h"
#include "files/buffer_text.h"
#include "files/print_dialog.h"
#include "geometry/coord_system.h"
#include "link/comm_library.h"
#include "platform/dialog_items.h"
#include "resources/menu_commands.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::ScriptedDialogs;
using testsupport::waitUntil;

// Spread of the emulator's face touches, inches.
constexpr double kNoise = 0.0002;

// Where a screenshot goes: CERT_SHOTS names a folder to keep them in.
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

class StepGaugeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    armsim::ServerOptions options;
    options.baud = 115200;
    server = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    armsim::Controller& arm = server->controller();
    arm.setSerialNumber("KA-2041");
    arm.setTemperature(21.5);
    const Vector3 start = fromSystem(gauge, {0, 0, 0});
    const Vector3 axis = fromSystem(gauge, {1, 0, 0}) - start;
    arm.setStepGauge({start.x, start.y, start.z}, {axis.x, axis.y, axis.z}, 1.0);
    arm.setGaugeNoise(kNoise);
    qputenv("KELMCOMM_PORT1", server->devicePath().toLocal8Bit());
    sandbox.writeSettingsFile("BAUD=115200\r\n");
    ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
    window = std::make_unique<MainWindow>(state, library);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
  }
  void TearDown() override {
    window.reset();
    library.unload();
    if (server) server->stop();
    qunsetenv("KELMCOMM_PORT1");
  }

  armsim::Controller& arm() { return server->controller(); }
  bool near(float reported, double expected) const {
    return std::fabs(double(reported) - expected) < 2e-4;
  }
  void click(int bits) {
    const auto held = [&] {
      return (bits & armsim::kFront) ? state.sample.front : state.sample.back;
    };
    arm().press(bits);
    ASSERT_TRUE(waitUntil(held, 5000));
    arm().release(bits);
    ASSERT_TRUE(waitUntil([&] { return !held(); }, 5000));
  }
  // A hit of the guided dialog at a point of the gauge's own system.
  void hitOnGauge(const Vector3& q) {
    const Vector3 m = fromSystem(gauge, q);
    arm().setPose(armsim::Pose{m.x, m.y, m.z, 0, 0, 0});
    const Vector3 expected = toSystem(state.settings.controller.alignment.system, m);
    ASSERT_TRUE(waitUntil(
        [&] {
          return near(state.sample.x, expected.x) && near(state.sample.y, expected.y) &&
                 near(state.sample.z, expected.z);
        },
        5000));
    click(armsim::kFront);
    click(armsim::kBack);
  }
  void nextStep() {
    click(armsim::kBack);
    click(armsim::kBack);
  }

  // The alignment to the gauge and three touches of its start face.
  void start() {
    ScriptedDialogs dialogs;
    dialogs.setWatchdog(40000);
    dialogs.then([&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Three Point Alignment");
      for (const Vector3 q : {Vector3{0, 0, 0}, Vector3{6, 0, 0}, Vector3{1, 4, 0}}) {
        hitOnGauge(q);
        nextStep();
      }
    });
    dialogs.then([&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Step Gauge Start");
      double sum = 0;
      for (int i = 0; i < 3; ++i) {
        const double d = arm().touchFace(0);
        sum += d;
        ASSERT_TRUE(waitUntil([&] { return near(state.sample.x, d); }, 5000));
        click(armsim::kFront);
        click(armsim::kBack);
      }
      startX = sum / 3;
      nextStep();
    });
    window->runCommand(res::MenuCommand::stepGauge);
    ASSERT_EQ(dialogs.pending(), 0u);
    ASSERT_EQ(state.settings.modes.certificationMode, CertificationMode::stepGauge);
    ASSERT_NE(window->certification().stepGauge(), nullptr);
    ASSERT_TRUE(window->stepGaugePolling().startX.has_value());
    EXPECT_NEAR(*window->stepGaugePolling().startX, startX, 2e-4);
    BufferWindow* buffer = window->bufferWindow();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->toolbar()->saveButton->text(), "End");
    EXPECT_FALSE(buffer->toolbar()->nextIndexField->isEnabled());
    EXPECT_EQ(buffer->bufferText()->text(),
              "Index     X\"     Accumulated Error  Increment Error\n");
  }

  // FRONT on the gauge at distance d from its start face (as the program reads
  // it), then BACK; the point is listed.
  void touch(double d) {
    ASSERT_TRUE(waitUntil([&] { return near(state.sample.x, d - startX); }, 5000)) << d;
    const uint32_t before = state.dataBuffer.lastPointIndex;
    click(armsim::kFront);
    EXPECT_TRUE(window->certification().stepGauge()->pending());
    if (distances.empty())
      window->bufferWindow()->grab().save(shotPath(sandbox, "stepgauge_band.png"));
    click(armsim::kBack);
    ASSERT_TRUE(waitUntil([&] { return state.dataBuffer.lastPointIndex == before + 1; }, 5000));
    distances.push_back(d - startX);
  }
  void face(int n) { touch(arm().touchFace(n)); }

  // A touch 0.006 inch off face n: BACK brings the warning, which the arm's
  // FRONT (discard) or BACK (keep) answers.
  void badTouch(int n, bool keep) {
    const double d = n + 0.006;
    const Vector3 m = fromSystem(gauge, {d, 0, 0});
    arm().setPose(armsim::Pose{m.x, m.y, m.z, 0, 0, 0});
    ASSERT_TRUE(waitUntil([&] { return near(state.sample.x, d - startX); }, 5000));
    click(armsim::kFront);
    const uint32_t before = state.dataBuffer.lastPointIndex;
    ScriptedDialogs dialogs;
    bool answered = false;
    dialogs.then([&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Increment Warning");
      EXPECT_EQ(static_cast<cert::StepGaugeWarningDialog&>(dialog).text(),
                cert::formatted("%3.3f WARNING!", d - startX - n));
      dialog.grab().save(shotPath(sandbox, "stepgauge_warning.png"));
      arm().release(armsim::kBack);
      ASSERT_TRUE(waitUntil([&] { return !state.sample.back; }, 5000));
      arm().press(keep ? armsim::kBack : armsim::kFront);
      answered = true;
    });
    arm().press(armsim::kBack);
    ASSERT_TRUE(waitUntil(
        [&] { return answered && !window->certification().stepGauge()->pending(); }, 10000));
    arm().release(armsim::kFront | armsim::kBack);
    ASSERT_TRUE(waitUntil([&] { return !state.sample.front && !state.sample.back; }, 5000));
    EXPECT_EQ(state.dataBuffer.lastPointIndex, before + (keep ? 1 : 0));
    if (keep) distances.push_back(d - startX);
  }

  // Faces 1 to 5, face 3 first touched badly and discarded, face 6 touched
  // badly and kept.
  void takeFaces() {
    face(1);
    face(2);
    badTouch(3, false);
    face(3);
    face(4);
    face(5);
    badTouch(6, true);
    window->bufferWindow()->grab().save(shotPath(sandbox, "stepgauge_buffer.png"));
  }

  // The figures the known distances give.
  double accumulated(std::size_t i) const { return distances[i] - std::floor(distances[i] + 0.5); }
  double minimum() const {
    double m = 1e9;
    for (std::size_t i = 0; i < distances.size(); ++i) m = std::min(m, accumulated(i));
    return m;
  }
  double maximum() const {
    double m = -1e9;
    for (std::size_t i = 0; i < distances.size(); ++i) m = std::max(m, accumulated(i));
    return m;
  }

  void checkFigures(QDialog& dialog) {
    auto& box = static_cast<cert::StepGaugeDialog&>(dialog);
    EXPECT_EQ(box.fieldText(1183), "6");
    EXPECT_NEAR(box.fieldText(1184).toDouble(), minimum(), 2e-4);
    EXPECT_NEAR(box.fieldText(1185).toDouble(), maximum(), 2e-4);
    EXPECT_NEAR(box.fieldText(1186).toDouble(), (maximum() - minimum()) / 2, 2e-4);
    // The kept bad face is the largest error: 0.006 off within the noise.
    EXPECT_NEAR(box.fieldText(cert::kStepGaugeLargestField).toDouble(), 0.006, 5 * kNoise);
    // The plot: each kept point's error at its distance, and the nominal line.
    const cert::PlotData& plot = box.plot()->data();
    ASSERT_EQ(plot.points.size(), 6u);
    EXPECT_NEAR(plot.points[5].x(), distances[5], 2e-4);
    EXPECT_NEAR(plot.points[5].y(), accumulated(5), 2e-4);
    ASSERT_EQ(plot.references.size(), 1u);
    EXPECT_EQ(plot.references[0].value, 0.0);
    dialog.grab().save(shotPath(sandbox, "stepgauge_box.png"));
  }

  void end() { window->bufferWindow()->toolbar()->saveButton->click(); }

  SettingsSandbox sandbox;
  // Any box the program shows is unexpected here: it fails the test with its text.
  testsupport::ScriptedMessageBoxes boxes;
  // The gauge's own system on the machine: the start face at its origin, the
  // faces along its X axis.
  const CoordSystem gauge = poseToSystem(DoublePose{20, 5, -3, 0, 0, 30});
  std::unique_ptr<armsim::PtyServer> server;
  AppState state;
  CommLibrary library;
  std::unique_ptr<MainWindow> window;
  double startX = 0;
  std::vector<double> distances;
};

TEST_F(StepGaugeEndToEnd, FacesAreListedAndACancelledPrintKeepsTheTestUntilSaved) {
  start();
  if (HasFatalFailure()) return;
  takeFaces();
  if (HasFatalFailure()) return;

  const QStringList lines = window->bufferWindow()->bufferText()->text().split('\n');
  ASSERT_GE(lines.size(), 7);
  // The first point's increment is 0; the listing shows the errors the known
  // positions give.
  EXPECT_TRUE(lines[1].startsWith("0001 +0001.0"));
  EXPECT_TRUE(lines[1].endsWith("         +000.0000")) << lines[1].toStdString();
  for (int i = 0; i < 6; ++i) {
    double d = 0, e = 0, inc = 0;
    int n = 0;
    ASSERT_EQ(std::sscanf(lines[i + 1].toLatin1().constData(), "%d %lf %lf %lf", &n, &d, &e, &inc),
              4);
    EXPECT_EQ(n, i + 1);
    EXPECT_NEAR(d, distances[i], 2e-4);
    EXPECT_NEAR(e, accumulated(i), 2e-4);
  }

  testsupport::ScriptedDialogs dialogs;
  testsupport::ScriptedFileDialogs files;
  PrintAnswers prints;
  prints.answers.push_back(files::PrintDialogAnswer::cancel());
  dialogs.then([&](QDialog& d) {
    checkFigures(d);
    platform::clickItem(&d, cert::kStepGaugePrint);
  });
  end();
  // Nothing printed: the test goes on with its points and its report.
  ASSERT_EQ(state.settings.modes.certificationMode, CertificationMode::stepGauge);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 6u);
  EXPECT_TRUE(window->stepGaugePolling().startX.has_value());

  const QString path = sandbox.filePath("stepgauge.txt");
  files.answer(path);
  dialogs.then(ScriptedDialogs::click(cert::kStepGaugeSave));
  end();
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  EXPECT_FALSE(window->stepGaugePolling().startX.has_value());
  ASSERT_NE(window->bufferWindow(), nullptr);
  EXPECT_EQ(window->bufferWindow()->toolbar()->saveButton->text(), "Save");

  const QByteArray saved = testsupport::fileBytes(path);
  EXPECT_EQ(saved.count("Number of Points Taken:"), 1) << saved.toStdString();
  const QList<QByteArray> out = saved.split('\n');
  ASSERT_GE(out.size(), 20);
  EXPECT_EQ(out[0], "KelmARM  Serial Number:     KA-2041\r");
  EXPECT_EQ(out[3], "Number of Points Taken:     6\r");
  EXPECT_EQ(out[4], "Arm Temperature:           +21.5000(deg C)\r");
  EXPECT_TRUE(out[6].startsWith("((Max-Min)/2):              +00.00")) << out[6].toStdString();
  EXPECT_TRUE(out[6].endsWith("\" \r"));
  EXPECT_EQ(out[8], "Index     X\"     Accumulated Error  Increment Error\r");
  EXPECT_TRUE(out[9].startsWith("0001 "));
  EXPECT_TRUE(out[16].startsWith("Tip:"));
  EXPECT_TRUE(out[19].startsWith("Date of Test:")) << out[19].toStdString();
  ASSERT_TRUE(out[20].startsWith("Largest Length Error E_UNI: +00.00")) << out[20].toStdString();
  EXPECT_NEAR(out[20].mid(28, 8).toDouble(), 0.006, 5 * kNoise);
}

TEST_F(StepGaugeEndToEnd, PrintGivesTheReportOnPaperAndEndsTheTest) {
  start();
  if (HasFatalFailure()) return;
  takeFaces();
  if (HasFatalFailure()) return;
  // The report's temperature is asked for as it is written.
  arm().setTemperature(23.25);
  testsupport::ScriptedDialogs dialogs;
  PrintAnswers prints;
  const QString pdf = sandbox.filePath("stepgauge.pdf");
  prints.answers.push_back(files::PrintDialogAnswer::accept(files::PrinterSettings::pdf(pdf)));
  dialogs.then(ScriptedDialogs::click(cert::kStepGaugePrint));
  end();
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  // The text as printed, its runs of blanks as one.
  const QString printed = QString::fromLatin1(text.readAllStandardOutput()).simplified();
  EXPECT_TRUE(printed.contains("Arm Temperature: +23.2500(deg C)")) << printed.toStdString();
  EXPECT_TRUE(printed.contains("Number of Points Taken: 6"));
  EXPECT_TRUE(printed.contains("Largest Length Error E_UNI: +00.00"));
  // The report on page 1, the plot on page 2.
  const QString png = sandbox.filePath("page");
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "2", pdf, png}), 0);
  for (int n = 1; n <= 2; ++n) {
    QImage page(png + QStringLiteral("-%1.png").arg(n));
    ASSERT_FALSE(page.isNull()) << n;
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500) << n;
    page.save(shotPath(sandbox, QStringLiteral("stepgauge_page%1.png").arg(n)));
  }
}

TEST_F(StepGaugeEndToEnd, EndingBeforeAnyPointEndsAtOnceAndDropsTheOffset) {
  start();
  if (HasFatalFailure()) return;
  ScriptedDialogs none;  // no statistics dialog
  end();
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  EXPECT_FALSE(window->stepGaugePolling().startX.has_value());
  // Positions are read without the offset again.
  const double d = arm().touchFace(2);
  EXPECT_TRUE(waitUntil([&] { return near(state.sample.x, d); }, 5000));
}

TEST_F(StepGaugeEndToEnd, ACancelledStartLeavesNoTestAndNoOffset) {
  ScriptedDialogs dialogs;
  dialogs.then(ScriptedDialogs::endWith(2));  // the alignment: its outcome does not stop the test
  dialogs.then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Step Gauge Start");
    // A hit taken, then Cancel: the hit goes with the test.
    arm().touchFace(0);
    click(armsim::kFront);
    click(armsim::kBack);
    platform::clickItem(&dialog, 2);
  });
  window->runCommand(res::MenuCommand::stepGauge);
  ASSERT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(state.settings.modes.certificationMode, CertificationMode::none);
  EXPECT_EQ(window->certification().stepGauge(), nullptr);
  EXPECT_FALSE(window->stepGaugePolling().startX.has_value());
  ASSERT_NE(window->bufferWindow(), nullptr);
  EXPECT_EQ(window->bufferWindow()->toolbar()->saveButton->text(), "Save");
}

}  // namespace
