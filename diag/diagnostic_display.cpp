#include "diag/diagnostic_display.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "config/settings_record.h"
#include "link/command_set.h"
#include "link/link_state.h"
#include "link/arm_link.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_DIAGDISPLAY_BOX.h"

namespace diag {

namespace {
// The requests of the display; the seven-axis sample is asked for with the
// length its reply is checked against.
constexpr CommandSpec kProbe{"_O", kSevenAxisSample, 350, 0};
constexpr CommandSpec kSixAxisPoll{"_O", kSixAxisSample, 1000, 1};
constexpr CommandSpec kSevenAxisPoll{"_O", kSevenAxisSample, 1000, 1};
constexpr int kOpeningWaitMs = 500;
constexpr int kClosingWaitMs = 1500;
}  // namespace

DiagnosticDisplay::DiagnosticDisplay(ArmLink& engine, LinkState& link,
                                     const SettingsRecord& settings, QWidget* owner)
    : QDialog(owner),
      engine_(engine),
      link_(link),
      settings_(settings),
      ui_(std::make_unique<Ui::DIAGDISPLAY_BOX>()) {
  ui_->setupUi(this);
  // The seventh transducer shows only once a seven-axis arm answers.
  ui_->ang7->hide();
  ui_->ang7Label->hide();
  ui_->help->setEnabled(platform::helpAvailable());
  connect(ui_->close, &QPushButton::clicked, this, [this] { platform::endDialog(*this, kClose); });
  connect(ui_->help, &QPushButton::clicked, this, [this] { help(); });
  adjustSize();
  platform::centreWindow(this);

  // From now on the display's samples are the polling chain: the position
  // request in flight, if any, arms the first of them with its reply.
  engine_.polling().tasks().add(TaskSlot::diagnosticDisplay, this);
  holdWaitCursor(kOpeningWaitMs);
  engine_.polling().pollNext(engine_.window());
}

DiagnosticDisplay::~DiagnosticDisplay() {
  finishPolling();
}

PositionRequest DiagnosticDisplay::positionRequest(TriggerMode) {
  QPointer<DiagnosticDisplay> self(this);
  ArmLink* engine = &engine_;
  // The reply of a closed display still carries the chain on, for whoever
  // polls next.
  const auto handler = [self, engine](bool probe) -> ReplyHandler {
    return [self, engine, probe](CompletedRequest& done) {
      if (!self) {
        engine->polling().pollNext(engine->window());
        return 0;
      }
      return probe ? self->onKindReply(done.reply()) : self->onSampleReply(done.reply());
    };
  };
  switch (kind_) {
    case SampleKind::unknown:
      return {&kProbe, handler(true), this};
    case SampleKind::sixAxis:
      return {&kSixAxisPoll, handler(false), this};
    case SampleKind::sevenAxis:
      return {&kSevenAxisPoll, handler(false), this};
  }
  return {&kProbe, handler(true), this};
}

int DiagnosticDisplay::onKindReply(std::string_view reply) {
  kind_ = detectSampleKind(reply.size(), settings_.controller.armType);
  if (kind_ == SampleKind::sevenAxis) {
    ui_->ang7->show();
    ui_->ang7Label->show();
    ui_->ang7->setEnabled(true);
    ui_->ang7Label->setEnabled(true);
  }
  engine_.polling().pollNext(engine_.window());
  return 0;
}

int DiagnosticDisplay::onSampleReply(std::string_view reply) {
  // The next sample first, as every position reply does; a reply that does
  // not parse is simply asked for again.
  engine_.polling().pollNext(engine_.window());
  if (const auto sample = parseDiagnosticSample(reply, kind_)) show(*sample);
  return 0;
}

void DiagnosticDisplay::show(const DiagnosticSample& sample) {
  const QByteArray degree = res::loadText(res::text::degreeSign).toLatin1();
  const std::string unit(settings_.controller.unitLabel.c_str());
  const DiagnosticView::Update update = view_.show(sample, kind_, unit, degree.toStdString());
  static constexpr int kFieldControl[DiagnosticView::fieldCount] = {
      kX,          kY,          kZ,          kAngle1,      kAngle1 + 1, kAngle1 + 2,
      kAngle1 + 3, kAngle1 + 4, kAngle1 + 5, kTemperature, kAngle7};
  for (int field = 0; field < DiagnosticView::fieldCount; ++field) {
    if (update.texts[field])
      platform::setItemText(this, kFieldControl[field], QString::fromLatin1(*update.texts[field]));
  }
  // An indicator is drawn pressed while its button is down.
  const auto indicate = [](QPushButton* button, bool down) {
    button->setEnabled(down);
    button->setDown(down);
  };
  if (update.back) indicate(ui_->back, *update.back);
  if (update.front) indicate(ui_->front, *update.front);
}

void DiagnosticDisplay::holdWaitCursor(int ms) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QTimer::singleShot(ms, qApp, [] { QGuiApplication::restoreOverrideCursor(); });
}

void DiagnosticDisplay::finishPolling() {
  if (finished_) return;
  finished_ = true;
  engine_.polling().tasks().remove(TaskSlot::diagnosticDisplay, this);
}

void DiagnosticDisplay::done(int result) {
  finishPolling();
  // The controller leaves its diagnostic mode; normal polling starts again.
  engine_.requests().sendRequest(engine_.window(), cmd::idle, nullptr);
  holdWaitCursor(kClosingWaitMs);
  link_.modalTaskActive = false;
  engine_.polling().pollNext(engine_.window());
  QDialog::done(result);
}

void DiagnosticDisplay::help() {
  engine_.requests().sendRequest(engine_.window(), cmd::idle, nullptr);
  holdWaitCursor(kClosingWaitMs);
  platform::showHelp(this, kHelpTopic);
}

void runDiagnosticDisplay(QWidget* owner, ArmLink& engine, LinkState& link,
                          const SettingsRecord& settings) {
  DiagnosticDisplay display(engine, link, settings, owner);
  platform::runDialog(display);
}

}  // namespace diag
