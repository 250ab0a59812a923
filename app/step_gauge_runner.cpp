// The step-gauge test as the windows run it: the alignment and the start point
// before the buffer window is given over to the test, the warning and the
// statistics dialog, and the report.
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "align/dialogs/alignment_dialogs.h"
#include "app/app_state.h"
#include "app/certification_runner.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "cert/dialogs/ball_bar_dialog.h"
#include "cert/dialogs/step_gauge_dialogs.h"
#include "cert/report.h"
#include "digitize/hit_list.h"
#include "files/data_file.h"
#include "link/command_set.h"
#include "link/arm_link.h"
#include "platform/sound.h"
#include "resources/string_table.h"

namespace {

constexpr int kDistanceLabel = 171;
constexpr int kStartTitle = 165;
constexpr int kStartText = 75;
constexpr int kStartPicture = 145;
constexpr int kStartHelp = 1016;
constexpr int kStartMaxHits = 50;
// A status reply takes well under this; beyond it the latest temperature stands.
constexpr int kStatusWaitMs = 3000;

static_assert(cert::kStepGaugeSave == cert::kBallBarSave &&
              cert::kStepGaugePrint == cert::kBallBarPrint);

}  // namespace

void CertificationRunner::setStartX(std::optional<float> x) {
  window_.stepGaugePolling().startX = x;
}

void CertificationRunner::startStepGauge() {
  SettingsRecord& s = state_.settings;
  if (!window_.closeBufferWindow() || window_.bufferWindow()) return;
  savedCollection_ = s.modes.collectionMode;
  s.modes.collectionMode = CollectionMode::singlePoint;
  s.modes.certificationMode = CertificationMode::stepGauge;
  stepGauge_ = std::make_unique<cert::StepGaugeTest>(*this);
  // The record exists: positions are read from its start X, 0 until the start
  // point is taken.
  setStartX(0.0f);

  const AlignmentHost host = window_.alignmentHost();
  alignThreePoint(host, &window_);

  DigitizeSetup setup;
  setup.title = res::loadText(kStartTitle).toStdString();
  setup.textId = kStartText;
  setup.pictureId = kStartPicture;
  setup.stepCount = 1;
  setup.maxHits = kStartMaxHits;
  setup.allowStepping = false;
  DigitizeOutcome start = runGuidedJob(host, &window_, setup, kStartHelp);

  // Without a start point, or with the start cancelled, there is no test.
  if (start.hits.empty() || start.result != 1) {
    freeHitList(start.hits);
    stepGauge_.reset();
    setStartX(std::nullopt);
    s.modes.certificationMode = CertificationMode::none;
    s.modes.collectionMode = CollectionMode::singlePoint;
    if (!window_.bufferWindow() && dataFile_.newDataFile()) {
      if (BufferWindow* fresh = window_.bufferWindow())
        fresh->setNextIndex(state_.dataBuffer.lastPointIndex + 1, false);
    }
    return;
  }
  double sum = 0;
  int hits = 0;
  for (const HitRecord* h = start.hits.head; h; h = h->next, ++hits) sum += h->x;
  freeHitList(start.hits);
  const float startX = static_cast<float>(sum / hits);
  stepGauge_->stats().startX = startX;
  setStartX(startX);

  if (!dataFile_.newDataFile() || !window_.bufferWindow()) {
    stepGauge_.reset();
    setStartX(std::nullopt);
    s.modes.certificationMode = CertificationMode::none;
    s.modes.collectionMode = savedCollection_;
    return;
  }
  BufferWindow* buffer = window_.bufferWindow();
  takeTestBuffer(*buffer);
  // The new buffer begins with the test's column header.
  buffer->applyBufferLayout();
}

double CertificationRunner::unitFactor() const {
  return state_.settings.controller.unitFactor;
}

bool CertificationRunner::keepWarnedPoint(float accumulated) {
  platform::beep();
  BufferWindow* buffer = window_.bufferWindow();
  if (buffer) buffer->giveUpButtons();
  const bool keep = cert::runStepGaugeWarning(accumulated, state_.buttons, buffer);
  if (buffer && !buffer->isDestroyed()) buffer->takeButtons();
  return keep;
}

void CertificationRunner::paintStepGaugeBand(QPainter& painter, int width) {
  if (!stepGauge_->pending()) return;
  const QString text =
      cert::formatted("%s:%+010.4f     ", res::loadText(kDistanceLabel).toLatin1().constData(),
                      double(stepGauge_->pendingX()));
  const QFontMetrics metrics(painter.font());
  // In a narrow window the text starts at the left edge rather than before it.
  const int x = std::max(0, width / 2 - 27 * metrics.averageCharWidth());
  painter.drawText(x, 5 + metrics.ascent(), text);
}

cert::ReportContext CertificationRunner::freshReportContext() {
  if (state_.link.online) {
    // The temperature of the last status reply may be hours old: ask again
    // and wait for the answer (or give up and keep the latest).
    auto answered = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    engine_.requests().sendRequest(
        engine_.window(), cmd::status,
        [handler = engine_.replies().statusHandler(), answered, waiting](CompletedRequest& reply) {
          const int result = handler(reply);
          *answered = true;
          if (waiting) waiting->quit();
          return result;
        });
    if (!*answered) {
      QTimer::singleShot(kStatusWaitMs, &loop, &QEventLoop::quit);
      loop.exec();
    }
  }
  return cert::reportContext(state_.settings, state_.sample.temperature);
}

void CertificationRunner::writeStepGaugeReport() {
  if (!stepGauge_ || stepGauge_->reportWritten || stepGauge_->stats().count == 0) return;
  BufferWindow* buffer = window_.bufferWindow();
  if (!buffer || !buffer->bufferText()) return;
  const cert::ReportContext context = freshReportContext();
  const cert::StepGaugeStats& stats = stepGauge_->stats();
  cert::insertReport(buffer->bufferText(), cert::stepGaugeHeader(stats, context),
                     cert::stepGaugeFooter(stats, context), &reportUndo_);
  stepGauge_->reportWritten = true;
  reportUndo_.written = &stepGauge_->reportWritten;
}

bool CertificationRunner::closeStepGauge(BufferWindow& buffer) {
  cert::StepGaugeTest& test = *stepGauge_;
  return closeWithResults(
      buffer, [&test] { return test.stats().count == 0; },
      [&] {
        return cert::runStepGaugeDialog(
            test.stats(), [this] { writeStepGaugeReport(); }, &buffer, unitLabel());
      },
      [&] { return cert::stepGaugePlot(test.stats(), unitLabel()); });
}
