// The probe library's "Block" method: the tip calibrated on a gauge block
// with the block calibration module.
#include <cmath>

#include "link/arm_link.h"
#include "probes/block_calibration_link.h"
#include "probes/probe_front_end.h"
#include "probes/tip_guard.h"
#include "resources/string_table.h"
#include "resources/text_ids.h"

namespace probes {

// An empty module name answers false before a link is built. Otherwise a temporary link is made
// just for the question and goes away on return, so blockMethod() builds its own and asks again.
bool ProbeFrontEnd::blockLibraryAvailable() const {
  if (blockModuleName_.isEmpty()) return false;
  BlockCalibrationLink probe(blockModuleName_);
  return probe.available();
}

int ProbeFrontEnd::blockMethod(QWidget* mainWindow, ProbeLibraryRecord& record) {
  const int tip = record.currentTip;
  // The tip indexes the record's offset and error arrays, so it must be 0 to 3. Leaving here has
  // changed nothing yet.
  if (tip < 0 || tip > 3) return 0;
  BlockCalibrationLink link(blockModuleName_);
  if (!link.available()) return 0;
  SettingsRecord& s = context_.settings;
  ArmLink& engine = context_.engine;
  const double factor = s.controller.unitFactor;
  // The record holds display units; the module works in inches.
  for (int i = 0; i < 3; ++i) link.tipOffsets[i] = record.tipOffsets[tip][i] / factor;

  // Taken before zeroTip(), in the record's display units, so the guard has the values to put back
  // if the run gives no result.
  const TipValues previous{record.tipOffsets[tip][0], record.tipOffsets[tip][1],
                           record.tipOffsets[tip][2], record.tipErrors[tip]};
  TipGuard& guard = tipGuard();
  if (!guard.zeroTip(engine.window(), tip, previous)) return 0;
  // The mode in force is remembered, not the requested one, and it is requested again straight
  // after the run whatever the outcome. No return may be added between the two without that step.
  const TriggerMode remembered = s.modes.triggerMode;
  s.modes.requestedTriggerMode = TriggerMode::F;
  if (library_ && library_->replyEvent()) library_->replyEvent()->reset();

  BlockRunHost host;
  host.settings = &s;
  host.link = &context_.link;
  host.engine = &engine;
  host.buttons = &context_.buttons;
  host.showHelp = [this](QWidget* owner, int topic) { showHelp(owner, topic); };
  host.accept = [this, factor](QWidget* owner, double error) {
    return acceptCalibration(owner, error,
                             targetAccuracy(context_.settings.controller.armSerial.str()), factor);
  };
  const double e = runBlockCalibration(host, link, mainWindow, record.tipDiameter / factor);
  s.modes.requestedTriggerMode = remembered;

  int result = 0;
  // A negative result leaves the record as it was, while an error of exactly 0 counts as solved.
  // The link's inches become display units again: with a factor of 25.4, an offset of 0.5 is
  // stored as 12.7.
  if (e >= 0.0) {
    for (int i = 0; i < 3; ++i) record.tipOffsets[tip][i] = link.tipOffsets[i] * factor;
    record.tipErrors[tip] = link.calibrationError * factor;
    result = 1;
  }
  // The new values, or the previous ones back over the zeroed tip.
  if (library_ && library_->replyEvent()) library_->replyEvent()->reset();
  // The event was reset just above, before either command goes out, so one left set by an earlier
  // reply can't end the wait below at once.
  if (result == 1)
    guard.write(engine.window(), TipValues{record.tipOffsets[tip][0], record.tipOffsets[tip][1],
                                           record.tipOffsets[tip][2], record.tipErrors[tip]});
  else
    guard.restore(engine.window());
  waitForProbe(mainWindow, res::loadText(res::text::probeCalibrationCaption),
               res::loadText(res::text::waitText), 2000, false, [this]() -> std::optional<bool> {
                 // Without a library or an event this never yields a value. The outcome of the
                 // wait is not looked at: result is returned either way.
                 if (library_ && library_->replyEvent() && library_->replyEvent()->isSet())
                   return true;
                 return std::nullopt;
               });
  return result;
}

}  // namespace probes
