// A calibration on the controller's side of the tip: before a calibration
// clears a tip in the controller, its values are kept in the registry, and
// the tip is not left cleared. Whatever the calibration ends with (new values,
// or the kept ones on a cancel or a failure) is owed to the controller until a
// tip reply confirms it: sent at once while the arm is on line, otherwise at
// the next time control is obtained, also after the program was restarted.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

struct LinkState;
class ArmLink;
struct SettingsRecord;
class QWidget;

namespace probes {

// A tip's offsets and calibration error, in the controller's (display) units.
struct TipValues {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double error = 0.0;
  bool operator==(const TipValues&) const = default;
};

// What the registry holds while a write is owed, in inches so a unit change
// meanwhile cannot scale it.
struct OwedTip {
  int tip = -1;
  TipValues inches;
  // Values still to be confirmed are the ones kept before the clear (no new
  // values replaced them).
  bool previous = true;
};

class TipGuard : public QObject {
  Q_OBJECT

 public:
  // Reads a write still owed from an earlier run (sent at the next control).
  TipGuard(ArmLink& arm, LinkState& link, SettingsRecord& settings, QObject* parent = nullptr);
  ~TipGuard() override;

  // Keeps `previous` (the tip's values now) in the registry, then sends the
  // clear for the tip. False, with nothing sent, when the values could not be
  // kept or the tip is not 0..3.
  bool zeroTip(QObject* owner, int tip, const TipValues& previous);
  // The calibration's end: writes `values` to the kept tip (new values after
  // an accepted calibration). Nothing when no tip is kept.
  void write(QObject* owner, const TipValues& values);
  // A cancelled or failed calibration: writes the kept values back.
  void restore(QObject* owner);

  // The write owed to the controller, if any.
  std::optional<OwedTip> owed() const { return owed_; }
  // The kept values of the tip in display units (for a caller that restores
  // through a record of its own).
  std::optional<TipValues> kept() const;

  // Called after a tip reply of ours was stored (the probe reply event).
  std::function<void()> replyStored;

 private:
  void sendOwed(QObject* owner);
  void onControlGained();
  void saveOwed();
  void clearOwed();

  ArmLink& arm_;
  LinkState& link_;
  SettingsRecord& settings_;
  std::optional<OwedTip> owed_;
  std::optional<TipValues> keptInches_;
  // Which send a reply answers: only the latest write's reply settles it.
  unsigned sequence_ = 0;
};

// The target accuracy of a floating-sphere calibration, in inches, from the
// arm's serial number.
double targetAccuracy(const std::string& serial);

// The acceptance of a calibration whose two-sigma error is `error` against
// `target` (both inches): within the target it is taken; beyond it the
// operator is asked, and only Yes takes it. Shown in display units.
bool acceptCalibration(QWidget* owner, double error, double target, double unitFactor);

}  // namespace probes
