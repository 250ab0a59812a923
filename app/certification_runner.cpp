/*
 * Starts the certification tests, lends the buffer window to the running one and ends it when that
 * window is asked to close. Each start here closes the old buffer, keeps the collection mode, sets
 * the test's mode and lets newDataFile() make the window for the test. Arm buttons and paints then
 * reach the ball-bar test through that window, while the sphere-to-sphere test runs inside its
 * start call. closeRequested() either gives the buttons back to a test that goes on or calls
 * endTest(), which destroys the window and restores the kept mode. The mode in the settings
 * decides which test is closed or reported.
 */
#include "app/certification_runner.h"

#include <algorithm>

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "app/sphere_sphere_session.h"
#include "cert/dialogs/ball_bar_dialog.h"
#include "cert/report.h"
#include "files/data_file.h"
#include "files/print_data_file.h"
#include "link/arm_link.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace {
// The same readout row group that the main window's readoutList command toggles.
constexpr int kLengthGroup = 3;

}  // namespace

// The four references must outlive the runner. MainWindow builds it in its own initializer list,
// before it has a buffer or a readout, so nothing may be called on the window here.
CertificationRunner::CertificationRunner(AppState& state, files::DataFile& dataFile,
                                         ArmLink& engine, MainWindow& window)
    : state_(state), dataFile_(dataFile), engine_(engine), window_(window) {}

// Defined here because the header only declares SphereSphereSession, and deleting through a
// unique_ptr needs the full class.
CertificationRunner::~CertificationRunner() = default;

// toggleGroup() only flips, so the present state is compared first and a second call with the same
// value changes nothing. Without a readout the request is dropped, not remembered.
void CertificationRunner::setLengthLine(bool on) {
  ReadoutWindow* readout = window_.readoutWindow();
  if (readout && readout->groupOn(kLengthGroup) != on) readout->toggleGroup(kLengthGroup);
  if (readout) readout->update();
}

void CertificationRunner::startBallBar() {
  SettingsRecord& s = state_.settings;
  // A close can succeed and still leave a window: endTest() opens a fresh buffer after a test.
  // Such a window stops the start as well.
  if (!window_.closeBufferWindow() || window_.bufferWindow()) return;
  // Read after the close, because ending an earlier test puts its own kept mode back first.
  savedCollection_ = s.modes.collectionMode;
  s.modes.collectionMode = CollectionMode::singlePoint;
  s.modes.certificationMode = CertificationMode::ballBar;
  ballBar_ = std::make_unique<cert::BallBarTest>(*this);
  // Without a file or a window the start is undone completely: both modes go back and the test is
  // dropped.
  if (!dataFile_.newDataFile() || !window_.bufferWindow()) {
    s.modes.certificationMode = CertificationMode::none;
    s.modes.collectionMode = savedCollection_;
    ballBar_.reset();
    return;
  }
  BufferWindow* buffer = window_.bufferWindow();
  takeTestBuffer(*buffer);
  buffer->applyBufferLayout();
  setLengthLine(true);
}

void CertificationRunner::startSphereSphere() {
  SettingsRecord& s = state_.settings;
  if (!window_.closeBufferWindow() || window_.bufferWindow()) return;
  savedCollection_ = s.modes.collectionMode;
  s.modes.collectionMode = CollectionMode::singlePoint;
  s.modes.certificationMode = CertificationMode::sphereToSphere;
  SphereSphereSession::Services services;
  // The session keeps callbacks that use this runner; the runner owns the session, so they stay
  // valid for its whole life.
  services.print = [this](const files::PrintOptions& options) { return printBuffer(options); };
  services.reportContext = [this] { return freshReportContext(); };
  sphereSphere_ = std::make_unique<SphereSphereSession>(state_, dataFile_, window_, services);
  if (!dataFile_.newDataFile() || !window_.bufferWindow()) {
    s.modes.certificationMode = CertificationMode::none;
    s.modes.collectionMode = savedCollection_;
    sphereSphere_.reset();
    return;
  }
  BufferWindow* buffer = window_.bufferWindow();
  buffer->setTest(this);
  BufferToolbar* toolbar = buffer->toolbar();
  // All five controls are greyed, Save included, whereas takeTestBuffer() keeps Save usable as the
  // test's End button.
  for (QWidget* w : std::initializer_list<QWidget*>{toolbar->nextIndexField, toolbar->transButton,
                                                    toolbar->deleteButton, toolbar->saveButton,
                                                    toolbar->remarkButton})
    w->setEnabled(false);
  buffer->applyBufferLayout();
  // The window may be gone when this returns, so the pointer above is not used again and the
  // window is looked up anew.
  sphereSphere_->test().run();
  // Closing the buffer window ends the test.
  if (BufferWindow* open = window_.bufferWindow()) open->requestClose();
}

// The sphere-to-sphere test gets no presses from here.
void CertificationRunner::onArmButtons(PositionSample& sample) {
  if (ballBar_) ballBar_->onArmButtons(sample);
  if (stepGauge_) stepGauge_->onArmButtons(sample);
}

uint32_t CertificationRunner::bufferPoints() const {
  return state_.dataBuffer.lastPointIndex;
}

// Arm replies go on arriving while the box is open, so the window leaves the button targets first;
// a press would otherwise reach the test underneath.
void CertificationRunner::showPointLimit() {
  BufferWindow* buffer = window_.bufferWindow();
  if (buffer) buffer->giveUpButtons();
  platform::messageBox(buffer, res::loadText(res::text::ballBarPointLimit),
                       res::loadText(res::text::caption), platform::MB_OK | platform::MB_ICONSTOP);
  if (buffer && !buffer->isDestroyed()) buffer->takeButtons();
}

// The text goes in before the count rises. With 4 points, a good append makes 5, while a failed
// one leaves 4 and the modified flag as they were, so the numbering has no gap.
bool CertificationRunner::appendPointLine(const QString& line) {
  if (!dataFile_.appendBufferText(line)) return false;
  state_.dataBuffer.dataFileModified = true;
  {
    // Held for the increment alone and released before the window is touched.
    std::lock_guard<std::mutex> lock(state_.counterLock);
    ++state_.dataBuffer.lastPointIndex;
  }
  if (BufferWindow* buffer = window_.bufferWindow()) buffer->update();
  return true;
}

void CertificationRunner::repaintBand() {
  if (BufferWindow* buffer = window_.bufferWindow()) buffer->update();
}

QString CertificationRunner::unitLabel() const {
  return QString::fromLatin1(state_.settings.controller.unitLabel.c_str());
}

void CertificationRunner::paintBand(QPainter& painter, int width) {
  if (stepGauge_) paintStepGaugeBand(painter, width);
  if (!ballBar_ || !ballBar_->pending()) return;
  // Sign and leading zeros keep the number ten characters wide: 12.5 shows as +0012.5000.
  const QString text = cert::formatted("%s:%+010.4f     ",
                                       res::loadText(res::text::lengthLabel).toLatin1().constData(),
                                       double(ballBar_->pendingLength()));
  // With an average character of 7 pixels, a width of 400 gives 200 - 154 = 46; a width of 200
  // gives -54, which becomes 0.
  const QFontMetrics metrics(painter.font());
  // In a narrow window the text starts at the left edge rather than before it.
  const int x = std::max(0, width / 2 - 22 * metrics.averageCharWidth());
  // drawText() takes the baseline, so the ascent is added to put the top of the text 5 pixels
  // down.
  painter.drawText(x, 5 + metrics.ascent(), text);
}

// May be called repeatedly, from the result dialog and from Save As: reportWritten lets one report
// through. A test without readings writes none.
void CertificationRunner::writeBallBarReport() {
  if (!ballBar_ || ballBar_->reportWritten || ballBar_->stats().count == 0) return;
  BufferWindow* buffer = window_.bufferWindow();
  if (!buffer || !buffer->bufferText()) return;
  const cert::ReportContext context = freshReportContext();
  cert::insertReport(buffer->bufferText(), cert::ballBarHeader(ballBar_->stats(), context),
                     cert::ballBarFooter(context) + cert::ballBarStandardLines(ballBar_->stats()),
                     &reportUndo_);
  ballBar_->reportWritten = true;
  // This points into the ball-bar test, so endTest() clears the undo record before it drops the
  // test.
  reportUndo_.written = &ballBar_->reportWritten;
}

void CertificationRunner::appendTestReport() {
  switch (state_.settings.modes.certificationMode) {
    case CertificationMode::ballBar:
      writeBallBarReport();
      break;
    case CertificationMode::stepGauge:
      writeStepGaugeReport();
      break;
    case CertificationMode::sphereToSphere:
      if (sphereSphere_) sphereSphere_->writeReport();
      break;
    default:
      break;
  }
}

// A missing buffer returns false like a cancelled print, so endsAfter() keeps the test in both
// cases.
bool CertificationRunner::printBuffer(const files::PrintOptions& options) {
  BufferWindow* buffer = window_.bufferWindow();
  if (!buffer || !buffer->bufferText()) return false;
  const bool wasOnline = engine_.session().releaseArm();
  const bool printed = files::printBufferText(state_.printer, *buffer->bufferText(),
                                              state_.dataBuffer.dataFileName, options);
  engine_.session().retakeArm(wasOnline);
  return printed;
}

bool CertificationRunner::endsAfter(int result, bool cleared,
                                    const files::PrintOptions& printOptions) {
  // A save that failed or was cancelled keeps the test and its points, and
  // takes back the report written for it, so the buffer is as it was and
  // another try writes the report once; the same for a print that did not
  // happen (a cancelled printer dialog).
  bool done = false;
  if (result == cert::kBallBarSave)
    done = dataFile_.saveDataFile();
  else if (result == cert::kBallBarPrint)
    done = printBuffer(printOptions);
  else
    return cleared;
  if (!done)
    if (BufferWindow* buffer = window_.bufferWindow())
      cert::takeBackReport(buffer->bufferText(), reportUndo_);
  return done;
}

bool CertificationRunner::closeRequested(BufferWindow& buffer) {
  // The end of a test follows its kind; any other ends at once.
  const CertificationMode mode = state_.settings.modes.certificationMode;
  if (mode == CertificationMode::stepGauge && stepGauge_) return closeStepGauge(buffer);
  if (mode != CertificationMode::ballBar || !ballBar_) {
    endTest(buffer);
    return true;
  }
  cert::BallBarTest& test = *ballBar_;
  // The callbacks borrow the test by reference. closeWithResults() makes its last call to them
  // before endTest() drops the test, and that order must stay.
  return closeWithResults(
      buffer, [&test] { return test.stats().count == 0; },
      [&] {
        return cert::runBallBarDialog(
            test.stats(), [this] { writeBallBarReport(); }, &buffer, unitLabel());
      },
      [&] { return cert::ballBarPlot(test.stats(), unitLabel()); });
}

bool CertificationRunner::closeWithResults(BufferWindow& buffer,
                                           const std::function<bool()>& noReadings,
                                           const std::function<int()>& runDialog,
                                           const std::function<cert::PlotData()>& plot) {
  buffer.giveUpButtons();
  if (noReadings()) {
    endTest(buffer);
    return true;
  }
  const int result = runDialog();
  // A print has the plot on a page of its own after the report.
  files::PrintOptions options;
  // plot() runs here, so the page owns its data and needs nothing from the test when it is drawn.
  options.extraPages.push_back([plot = plot()](QPainter& painter, const QRect& page) {
    cert::drawPlot(painter, page, plot);
  });
  // noReadings() is asked again after the dialog. For a result other than Save or Print, 5
  // remaining readings give false and the test goes on; none left gives true and it ends.
  if (!endsAfter(result, noReadings(), options)) {
    if (!buffer.isDestroyed()) buffer.takeButtons();
    return false;
  }
  endTest(buffer);
  return true;
}

// A test's buffer: the test draws on it and takes its Save button as "End";
// points are numbered, translated and deleted by the test alone.
void CertificationRunner::takeTestBuffer(BufferWindow& buffer) {
  buffer.setTest(this);
  BufferToolbar* toolbar = buffer.toolbar();
  // Nothing enables these again: the window goes with the test, and the next one brings its own
  // toolbar.
  toolbar->nextIndexField->setEnabled(false);
  toolbar->transButton->setEnabled(false);
  toolbar->deleteButton->setEnabled(false);
  toolbar->saveButton->setText(res::loadText(res::text::endLabel));
}

void CertificationRunner::endTest(BufferWindow& buffer) {
  SettingsRecord& s = state_.settings;
  // Must come before ballBar_ is dropped, as the pointer tells whether the length line was
  // switched on.
  if (ballBar_) setLengthLine(false);
  // The window lets go of the test before its destruction steps, so they cannot call back into it.
  buffer.setTest(nullptr);
  buffer.destroyBuffer();
  s.modes.collectionMode = savedCollection_;
  s.modes.certificationMode = CertificationMode::none;
  reportUndo_ = {};
  ballBar_.reset();
  sphereSphere_.reset();
  stepGauge_.reset();
  setStartX(std::nullopt);
  // While the program is exiting no new buffer is opened, or the close would leave a window
  // behind.
  if (!state_.exiting && dataFile_.newDataFile()) {
    if (BufferWindow* fresh = window_.bufferWindow())
      fresh->setNextIndex(state_.dataBuffer.lastPointIndex + 1, false);
  }
}
