/*
 * Runs one tip's clear-and-rewrite cycle around a calibration. zeroTip saves the tip's values and
 * then sends the clear; write or restore picks the values to end with, saves them and passes them
 * to sendOwed, whose reply handler drops the record once the controller confirms. owed_ is what
 * saveOwed puts in the registry and keptInches_ holds the values from before the clear, both in
 * inches, with the unit factor applied on the way in and out. sequence_ counts clears and writes
 * so that a late reply cannot settle a newer debt.
 */
#include "probes/tip_guard.h"

#include <cmath>
#include <string_view>

#include "config/settings_record.h"
#include "link/command_set.h"
#include "link/link_state.h"
#include "link/reply_parsers.h"
#include "link/arm_link.h"
#include "link/tip_values.h"
#include "platform/message_box.h"
#include "platform/registry_key.h"
#include "resources/string_table.h"
#include "resources/text_ids.h"

namespace probes {

namespace {

// Registry values of the write owed to the controller; "Calibration Tip" is
// -1 when nothing is owed.
const QString kOwedTip = QStringLiteral("Calibration Tip");
const QString kOwedKind = QStringLiteral("Calibration Tip Kept");
const QString kOwedX = QStringLiteral("Calibration Tip X");
const QString kOwedY = QStringLiteral("Calibration Tip Y");
const QString kOwedZ = QStringLiteral("Calibration Tip Z");
const QString kOwedError = QStringLiteral("Calibration Tip Error");

constexpr uint32_t kTipSetReplyLength = 44;

// The tip write's reply comes in two forms, status first (six numbers) or as
// the query's (five).
enum class TipReplyForm { statusFirst, query, unreadable };

// Only the statusFirst form gives status a meaning, so a caller checks the form before the status.
TipReplyForm readTipWriteReply(std::string_view text, int32_t& status, TipReply& tip) {
  if (parseTipSetReply(text, status, tip)) return TipReplyForm::statusFirst;
  if (parseTipQueryReply(text, tip)) return TipReplyForm::query;
  return TipReplyForm::unreadable;
}

bool validTip(int tip) {
  return tip >= 0 && tip <= 3;
}

TipValues scaled(const TipValues& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor, v.error * factor};
}

// Display units per inch. Falling back to 1 keeps zeroTip and write from dividing by zero.
double unitFactorOf(const SettingsRecord& settings) {
  const double f = settings.controller.unitFactor;
  return f > 0.0 ? f : 1.0;
}

}  // namespace

TipGuard::TipGuard(ArmLink& arm, LinkState& link, SettingsRecord& settings, QObject* parent)
    : QObject(parent), arm_(arm), link_(link), settings_(settings) {
  connect(&arm_.session(), &SessionControl::controlGained, this, &TipGuard::onControlGained);
  platform::RegistryKey key;
  int32_t tip = -1;
  if (!key.isOpen() || !key.getInt(kOwedTip, tip) || !validTip(tip)) return;
  OwedTip owed;
  owed.tip = tip;
  int32_t kept = 1;
  key.getInt(kOwedKind, kept);
  owed.previous = kept != 0;
  if (!key.getDouble(kOwedX, owed.inches.x) || !key.getDouble(kOwedY, owed.inches.y) ||
      !key.getDouble(kOwedZ, owed.inches.z) || !key.getDouble(kOwedError, owed.inches.error))
    return;
  owed_ = owed;
  // Accepted new values are not taken as kept ones: restore then resends them as they are.
  if (owed.previous) keptInches_ = owed.inches;
}

TipGuard::~TipGuard() = default;

void TipGuard::saveOwed() {
  platform::RegistryKey key;
  if (!owed_) return;
  key.setDouble(kOwedX, owed_->inches.x);
  key.setDouble(kOwedY, owed_->inches.y);
  key.setDouble(kOwedZ, owed_->inches.z);
  key.setDouble(kOwedError, owed_->inches.error);
  key.setInt(kOwedKind, owed_->previous ? 1 : 0);
  // The tip number goes last because the constructor takes a valid one as the sign that the values
  // are there.
  key.setInt(kOwedTip, owed_->tip);
}

void TipGuard::clearOwed() {
  owed_.reset();
  platform::RegistryKey key;
  key.setInt(kOwedTip, -1);
}

std::optional<TipValues> TipGuard::kept() const {
  if (!keptInches_) return std::nullopt;
  return scaled(*keptInches_, unitFactorOf(settings_));
}

bool TipGuard::zeroTip(QObject* owner, int tip, const TipValues& previous) {
  if (!validTip(tip)) return false;
  // A write still owed from an earlier calibration of another tip goes first:
  // its values must not be lost to this one's.
  if (owed_ && owed_->tip != tip) sendOwed(owner);
  OwedTip owed;
  owed.tip = tip;
  // With a factor of 25.4, a shown 12.7 is kept as 0.5 inch.
  owed.inches = scaled(previous, 1.0 / unitFactorOf(settings_));
  // A tip still owed a write was left cleared by a calibration before: the
  // owed values are its real ones, not what it shows now.
  if (owed_ && owed_->tip == tip) owed.inches = owed_->inches;
  owed_ = owed;
  keptInches_ = owed.inches;
  saveOwed();
  // saveOwed reports no failure, so the number is read back through a newly opened key before
  // anything is cleared.
  platform::RegistryKey check;
  int32_t stored = -1;
  if (!check.isOpen() || !check.getInt(kOwedTip, stored) || stored != tip) {
    // Without a safe copy the tip is not cleared.
    owed_.reset();
    keptInches_.reset();
    return false;
  }
  // A reply to an earlier write of this tip may still be on its way; the new number keeps it from
  // clearing the record just saved.
  ++sequence_;
  arm_.requests().sendRequest(owner, cmd::tipZero(tip, kTipSetReplyLength),
                              RequestEngine::acceptHandler());
  return true;
}

void TipGuard::write(QObject* owner, const TipValues& values) {
  if (!keptInches_ && !owed_) return;
  const int tip = owed_ ? owed_->tip : -1;
  if (!validTip(tip)) return;
  OwedTip owed;
  owed.tip = tip;
  owed.inches = scaled(values, 1.0 / unitFactorOf(settings_));
  // keptInches_ stays as it was, so a restore before the confirmation can still go back to the old
  // values.
  owed.previous = keptInches_ && owed.inches == *keptInches_;
  owed_ = owed;
  saveOwed();
  sendOwed(owner);
}

void TipGuard::restore(QObject* owner) {
  if (!owed_) return;
  if (keptInches_) {
    owed_->inches = *keptInches_;
    owed_->previous = true;
    saveOwed();
  }
  sendOwed(owner);
}

void TipGuard::onControlGained() {
  if (owed_) sendOwed(arm_.window());
}

void TipGuard::sendOwed(QObject* owner) {
  // Off line a send "succeeds" without reaching the controller: the write
  // stays owed until control comes back.
  if (!owed_ || !link_.online) return;
  const OwedTip owed = *owed_;
  const TipValues v = scaled(owed.inches, unitFactorOf(settings_));
  // The handler carries its own number: if write sends 5 and restore then 6, the reply to 5 can
  // still update the tip table but leaves the debt open.
  const unsigned sequence = ++sequence_;
  arm_.requests().sendRequest(
      owner,
      cmd::tipSet(owed.tip, float(v.x), float(v.y), float(v.z), float(v.error), kTipSetReplyLength),
      [this, sequence, guard = QPointer<TipGuard>(this)](CompletedRequest& r) {
        // The reply can arrive after this object is gone, so the guard is tested before any member
        // is touched.
        if (!guard) return 0;
        int32_t status = 0;
        TipReply tip;
        const TipReplyForm form = readTipWriteReply(r.reply(), status, tip);
        if (form == TipReplyForm::unreadable) return -1;
        if (form == TipReplyForm::statusFirst && hasFaultCode(status)) {
          // Not written: still owed, sent again at the next control.
          arm_.faults().reportFault(nullptr, status);
          return 0;
        }
        TipTable& table = settings_.controller.tipTable;
        if (storeTipReply(table, tip) && needsTipRounding(settings_.controller.controllerVersion))
          roundTipValues(table, settings_.controller.unitFactor);
        if (sequence == sequence_ && owed_ && static_cast<int>(tip.tip) == owed_->tip) {
          clearOwed();
          keptInches_.reset();
        }
        // Called after the debt is settled, so a listener that asks owed() sees the new state.
        if (replyStored) replyStored();
        return 0;
      });
}

// The second letter is tested first: "GA1" gives 0.005, though "G1" gives 0.001. An empty serial
// also ends there, before serial[0] is read.
double targetAccuracy(const std::string& serial) {
  if (serial.empty() || (serial.size() > 1 && serial[1] == 'A')) return 0.005;
  switch (serial[0]) {
    case 'G':
      return 0.001;
    case 'T':
      return 0.002;
    case 'S':
      return 0.003;
    default:
      return 0.015;
  }
}

bool acceptCalibration(QWidget* owner, double error, double target, double unitFactor) {
  // NaN, infinite and negative errors go to the question instead of passing. The comparison is in
  // inches; the factor changes only the numbers shown, so 0.004 against 0.003 at 25.4 reads
  // 0.10160 against 0.07620.
  if (std::isfinite(error) && error >= 0.0 && error <= target) return true;
  const double f = unitFactor > 0.0 ? unitFactor : 1.0;
  const QString text = QString::asprintf(
      "The calibration error (%.5f) is larger than the target accuracy (%.5f).\n\n"
      "Keep the new tip values? No writes the previous values back.",
      error * f, target * f);
  const int answer =
      platform::messageBox(owner, text, res::loadText(res::text::probeCalibrationCaption),
                           platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
  return answer == platform::IDYES;
}

}  // namespace probes
