/*
 * Drives a once-a-second tick that shows the elapsed time, asks the arm for a reading and, at
 * five-minute marks, turns the extremes into a verdict. Readings travel through a callback:
 * sendSample() passes it on, and onSampleReply() later updates the shared temperature, the
 * extremes and the fields. Times are worked out from a start value of a replaceable clock, not by
 * counting ticks, so late ticks add no drift. Closing goes through finish(), whose flag lets the
 * timer stop and closed() go out once.
 */
#include "diag/temperature_monitor.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "link/command_set.h"
#include "link/link_state.h"
#include "link/arm_link.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "resources/string_table.h"
#include "ui_DIAGTEMPERATURE_BOX.h"

namespace diag {

namespace {
constexpr float kStableSpread = 3.0f;
constexpr int64_t kMinute = 60000;

// Starts counting at its first call, so only differences between two values mean anything.
int64_t monotonicMs() {
  static QElapsedTimer since;
  if (!since.isValid()) since.start();
  return since.elapsed();
}
}  // namespace

TemperatureMonitor::TemperatureMonitor(ArmLink& engine, LinkState& link, float& current,
                                       QWidget* owner)
    : QDialog(owner),
      engine_(engine),
      link_(link),
      current_(current),
      ui_(std::make_unique<Ui::DIAGTEMPERATURE_BOX>()),
      clock_(&monotonicMs) {
  ui_->setupUi(this);
  connect(ui_->restart, &QPushButton::clicked, this, [this] { restart(); });
  connect(ui_->close, &QPushButton::clicked, this, [this] { close(); });
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  adjustSize();
  platform::centreWindow(this);

  // The first tick comes a second later, so the fields and the first sample are dealt with here.
  timer_.start(1000);
  start_ = clock_();
  showCurrent();
  platform::setItemText(this, kTime, QStringLiteral("00:00:00"));
  sendSample();
}

TemperatureMonitor::~TemperatureMonitor() = default;

void TemperatureMonitor::setClock(Clock clock) {
  clock_ = std::move(clock);
  // Values of two clocks cannot be subtracted from each other, so the start is taken again from
  // the new one.
  start_ = clock_();
}

QString TemperatureMonitor::degrees(float value) const {
  const QByteArray sign = res::loadText(res::text::degreeSign).toLatin1();
  char text[64];
  // Sign and zero padding fill six places: 5.25 gives "+05.25" before the degree sign.
  std::snprintf(text, sizeof text, "%+06.2f%1sC", static_cast<double>(value), sign.constData());
  return QString::fromLatin1(text);
}

void TemperatureMonitor::showCurrent() {
  platform::setItemText(this, kCurrent, degrees(current_));
}

void TemperatureMonitor::sendSample() {
  QPointer<TemperatureMonitor> self(this);
  engine_.requests().sendRequest(this, cmd::temperatureF, [self](CompletedRequest& done) {
    // A reply that comes after the window closed changes nothing.
    return self ? self->onSampleReply(done.reply()) : 0;
  });
}

void TemperatureMonitor::tick() {
  const int64_t elapsed = clock_() - start_;
  // For example 3725000 ms gives 1, 2 and 5, shown as "01:02:05".
  hours_ = static_cast<long>(elapsed / 3600000);
  minutes_ = static_cast<long>(elapsed / kMinute % 60);
  seconds_ = static_cast<long>(elapsed / 1000 % 60);
  char text[48];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", hours_, minutes_, seconds_);
  platform::setItemText(this, kTime, QString::fromLatin1(text));
  if (seconds_ % 10 == 0 && link_.online) sendSample();

  // The minute test holds for a whole minute, so verdictMinute_ lets only its first tick judge.
  // The elapsed test leaves out minute 0 of the start, yet a full hour (minute 0 again, after 55)
  // is judged.
  if (minutes_ % 5 == 0 && elapsed >= kMinute && verdictMinute_ != minutes_) {
    // A period without a single sample (the arm off line) has nothing to
    // judge: it keeps "Sampling" and the next period starts.
    switch (periodVerdict()) {
      case TemperatureVerdict::stable:
        platform::setItemText(this, kVerdict, QString::fromUtf8("Stable \u00b13\u00b0C"));
        break;
      case TemperatureVerdict::unstable:
        platform::setItemText(this, kVerdict, QString::fromUtf8("Unstable \u00b13\u00b0C"));
        break;
      case TemperatureVerdict::none:
        break;
    }
    // Only the stored extremes are emptied; the two fields keep the old values until the next
    // reply.
    resetPeriod();
    verdictMinute_ = minutes_;
  }
}

TemperatureVerdict TemperatureMonitor::periodVerdict() const {
  // Extremes still the wrong way round mean no sample came. A single sample makes them equal,
  // which counts as stable.
  if (maximum_ < minimum_) return TemperatureVerdict::none;
  // The limit itself is outside: 20.0 to 22.5 is stable, 20.0 to 23.0 is not.
  return maximum_ - minimum_ < kStableSpread ? TemperatureVerdict::stable
                                             : TemperatureVerdict::unstable;
}

int TemperatureMonitor::onSampleReply(std::string_view reply) {
  if (reply.size() < cmd::temperatureF.replyLength) return -1;
  // sscanf needs a terminator, which a string_view does not promise, hence the copy.
  const std::string text(reply);
  float temperature = 0.0f;
  // The ninth value is the temperature; the integer and seven numbers before it are skipped and
  // not counted in the result.
  if (std::sscanf(text.c_str(), "%*d %*f %*f %*f %*f %*f %*f %*f %f", &temperature) != 1) return -1;
  current_ = temperature;
  showCurrent();
  // Two separate tests, because the first sample of a period has to set both extremes.
  if (temperature > maximum_) maximum_ = temperature;
  if (temperature < minimum_) minimum_ = temperature;
  platform::setItemText(this, kMaximum, degrees(maximum_));
  platform::setItemText(this, kMinimum, degrees(minimum_));
  return 0;
}

void TemperatureMonitor::resetPeriod() {
  maximum_ = -1e11f;
  minimum_ = 1e11f;
}

void TemperatureMonitor::restart() {
  start_ = clock_();
  hours_ = minutes_ = seconds_ = 0;
  // No minute equals -5, so the next mark is judged whichever it is.
  verdictMinute_ = -5;
  resetPeriod();
  showCurrent();
  platform::setItemText(this, kTime, QStringLiteral("00:00:00"));
  platform::setItemText(this, kVerdict, QStringLiteral("Sampling"));
  platform::setItemText(this, kMinimum, degrees(0.0f));
  platform::setItemText(this, kMaximum, degrees(0.0f));
  sendSample();
}

void TemperatureMonitor::finish() {
  // closeEvent() and then done() both get here during one close.
  if (finished_) return;
  finished_ = true;
  timer_.stop();
  emit closed();
}

void TemperatureMonitor::closeEvent(QCloseEvent* event) {
  finish();
  QDialog::closeEvent(event);  // ends in done()
}

void TemperatureMonitor::done(int result) {
  finish();
  QDialog::done(result);
  // Deletion waits for the event loop because handlers of this object are still running. The
  // dialog must therefore be created with new.
  deleteLater();
}

}  // namespace diag
