/*
 * Calibrates a tip on a floating sphere, once for the Probes dialog and once for a probe library
 * record. Both ways check the starting radii, zero the tip through the guard, run the link with a
 * changed trigger mode and let the operator's acceptance decide. An accepted result is stored and
 * written to the arm; otherwise the guard restores the previous values. The link works in inches
 * while the table offsets and the record are in display units, so values are converted on the way
 * in and out.
 */
#include "probes/floating_sphere_calibration.h"

#include <cmath>

#include "capture/button_targets.h"
#include "link/command_set.h"
#include "platform/message_box.h"
#include "platform/registry_key.h"
#include "probes/probe_front_end.h"
#include "probes/probes_dialog.h"
#include "probes/tip_guard.h"
#include "resources/string_table.h"
#include "resources/text_ids.h"

namespace probes {

namespace {

// Given to the link as its target by runSphereMethod() only. Acceptance there is still judged
// against the accuracy for the arm's serial number.
constexpr double kMethodTargetAccuracy = 0.003;
constexpr int kReplyWaitMs = 2000;

// Also false for NaN and infinity, so neither can get into a radius or a divisor.
bool positive(double v) {
  return std::isfinite(v) && v > 0.0;
}

FloatingSphereHost hostFor(ProbeFrontEnd& front) {
  FloatingSphereHost host;
  ButtonTargetRegistry* buttons = &front.context().buttons;
  // The callbacks refer to the front end and its button registry, so the host must not outlive
  // them. Operation 0 registers the window; any other value removes it.
  host.registration = [buttons](QObject* window, int operation) {
    if (operation == 0)
      pushButtonTarget(*buttons, window);
    else
      removeButtonTarget(*buttons, window);
  };
  host.help = [&front](QWidget* owner, int topic) { front.showHelp(owner, topic); };
  host.unitFactor = front.context().settings.controller.unitFactor;
  return host;
}

// The run with position polling on full poses, as it was afterwards.
int runWithFullPoses(ProbeFrontEnd& front, FloatingSphereLink& link, QWidget* owner) {
  SessionModes& modes = front.context().settings.modes;
  // This is the mode in force, not an earlier request. It is requested again after the run whether
  // that was completed or cancelled, so callers needn't undo anything.
  const TriggerMode remembered = modes.triggerMode;
  modes.requestedTriggerMode = TriggerMode::F;
  const int ran = floatingSphereRun(link, owner, hostFor(front));
  modes.requestedTriggerMode = remembered;
  return ran;
}

void refuseRadius(QWidget* owner) {
  platform::messageBox(owner,
                       QStringLiteral("The probe ball and the sphere must both have a diameter "
                                      "more than 0 for a floating-sphere calibration."),
                       res::loadText(res::text::probeCalibrationCaption),
                       platform::MB_OK | platform::MB_ICONSTOP);
}

}  // namespace

std::optional<SphereStarts> stemMountedStarts(double tipDiameterInches, const QString& sphereText,
                                              double unitFactor) {
  if (!positive(unitFactor)) return std::nullopt;
  // Only the first nine characters count; whatever follows them is ignored.
  const QByteArray text = sphereText.left(9).toLatin1();
  double typed = 0;
  char rest = 0;
  // The %c catches leftovers: " %c" skips blanks, so "25.4 " converts one item and passes, while
  // "25.4x" converts two and is refused. Empty text converts none and is refused too.
  if (std::sscanf(text.constData(), "%lf %c", &typed, &rest) != 1) return std::nullopt;
  SphereStarts s;
  s.probe.radius = tipDiameterInches / 2.0;
  // The typed diameter is in display units and the tip's is already in inches. With a factor of
  // 25.4, "25.4" becomes 1 inch and so a radius of 0.5.
  s.sphere.radius = typed / unitFactor / 2.0;
  if (!positive(s.probe.radius) || !positive(s.sphere.radius)) return std::nullopt;
  return s;
}

std::optional<SphereStarts> methodStarts(double recordTipDiameter, double recordSphereDiameter,
                                         double storedSphereInches, double unitFactor) {
  if (!positive(unitFactor)) return std::nullopt;
  SphereStarts s;
  s.probe.radius = recordTipDiameter / 2.0 / unitFactor;
  // The record's sphere is in display units, but the stored one is in inches and must not be
  // divided by the factor. With no usable sphere in the record, a stored 1.0 gives a radius of
  // 0.5.
  s.sphere.radius = positive(recordSphereDiameter) ? recordSphereDiameter / 2.0 / unitFactor
                                                   : storedSphereInches / 2.0;
  if (!positive(s.probe.radius) || !positive(s.sphere.radius)) return std::nullopt;
  return s;
}

// The result goes into the dialog's working settings, while the unit factor and serial number come
// from the front end's context.
int runStemMounted(ProbeFrontEnd& front, ProbesDialog& dialog) {
  const ProbeContext& c = front.context();
  SettingsRecord& working = dialog.working();
  TipTable& tips = working.controller.tipTable;
  const int tip = tips.currentTip;
  if (tip < 0 || tip > 3) return 0;
  const double factor = c.settings.controller.unitFactor;

  FloatingSphereLink link(front.sphereModuleName());
  if (!link.available()) return 0;
  // Checked before the tip is zeroed, so a refusal has nothing to restore.
  const std::optional<SphereStarts> starts =
      stemMountedStarts(tips.tipDiameters[std::size_t(tip)], dialog.sphereDiameterText(), factor);
  if (!starts) {
    refuseRadius(&dialog);
    return 0;
  }
  link.probeStart = starts->probe;
  link.sphereStart = starts->sphere;

  const auto& offsets = tips.tipOffsets[std::size_t(tip)];
  // The error comes from currentTipError, which belongs to the current tip; the acceptance below
  // updates the same field.
  const TipValues previous{offsets[0], offsets[1], offsets[2], tips.currentTipError};
  TipGuard& guard = front.tipGuard();
  // Once this succeeds the tip is zeroed, and each way out below must either write or restore.
  if (!guard.zeroTip(&dialog, tip, previous)) return 0;

  const double target = targetAccuracy(c.settings.controller.armSerial.str());
  link.setTargetAccuracy(target);
  const int ran = runWithFullPoses(front, link, &dialog);
  dialog.setFocus();

  const double e = link.probeTwoSigma();
  std::array<double, 3> solved{};
  // The order matters: the operator is asked only after a completed run with a non-negative error
  // and readable values. Declining leads to the restore, like a cancelled run.
  if (ran == 1 && e >= 0.0 && link.probeValues(solved) &&
      acceptCalibration(&dialog, e, target, factor)) {
    // The table keeps these as floats, while the guard gets the doubles.
    const TipValues values{solved[0] * factor, solved[1] * factor, solved[2] * factor, e * factor};
    tips.tipOffsets[std::size_t(tip)] = {float(values.x), float(values.y), float(values.z)};
    tips.currentTipError = float(values.error);
    guard.write(&dialog, values);
    // Sent only after new values have been written; the restoring path sends no such request.
    c.engine.requests().sendRequest(&dialog, cmd::status, c.engine.replies().statusHandler());
    return 1;
  }
  guard.restore(&dialog);
  return 0;
}

int runSphereMethod(ProbeFrontEnd& front, QWidget* mainWindow, ProbeLibraryRecord& record) {
  const ProbeContext& c = front.context();
  const int tip = record.currentTip;
  if (tip < 0 || tip > 3) return 0;
  const double factor = c.settings.controller.unitFactor;
  FloatingSphereLink link(front.sphereModuleName());
  if (!link.available()) return 0;

  // Starts at 0, so if the read leaves it unset and the record has no sphere, methodStarts()
  // refuses the run.
  double stored = 0;
  platform::RegistryKey key;
  key.getDouble(QString::fromLatin1(kFloatingSphereDiameterValue), stored);
  const std::optional<SphereStarts> starts =
      methodStarts(record.tipDiameter, record.sphereDiameter, stored, factor);
  if (!starts) {
    refuseRadius(mainWindow);
    return 0;
  }
  link.probeStart = starts->probe;
  link.sphereStart = starts->sphere;

  const TipValues previous{record.tipOffsets[tip][0], record.tipOffsets[tip][1],
                           record.tipOffsets[tip][2], record.tipErrors[tip]};
  TipGuard& guard = front.tipGuard();
  // A refusal here returns without a restore; after it, the code runs through to the write or
  // restore at the end.
  if (!guard.zeroTip(c.engine.window(), tip, previous)) return 0;
  link.setTargetAccuracy(kMethodTargetAccuracy);
  const int ran = runWithFullPoses(front, link, mainWindow);

  int result = 0;
  const double e = link.probeTwoSigma();
  std::array<double, 3> solved{};
  // Stricter than runStemMounted(): an error of exactly 0 is not accepted here, so the record
  // stays unchanged and the tip is restored.
  if (ran == 1 && e > 0.0 && link.probeValues(solved) &&
      acceptCalibration(mainWindow, e, targetAccuracy(c.settings.controller.armSerial.str()),
                        factor)) {
    for (int k = 0; k < 3; ++k) record.tipOffsets[tip][k] = solved[std::size_t(k)] * factor;
    record.tipErrors[tip] = e * factor;
    result = 1;
  }
  platform::ManualResetEvent* replied = front.replyEvent();
  // Reset before the command is sent, so the wait below sees only a reply that arrives after this
  // point.
  if (replied) replied->reset();
  // Built after the record was updated, so it holds the accepted values; without a result it is
  // not used.
  const TipValues written{record.tipOffsets[tip][0], record.tipOffsets[tip][1],
                          record.tipOffsets[tip][2], record.tipErrors[tip]};
  if (result == 1)
    guard.write(c.engine.window(), written);
  else
    guard.restore(c.engine.window());
  front.waitForProbe(mainWindow, res::loadText(res::text::probeCalibrationCaption),
                     res::loadText(res::text::waitText), kReplyWaitMs, false,
                     [replied]() -> std::optional<bool> {
                       // With no event there is never a value to return. The wait does not affect
                       // the result, so 1 means solved and accepted, not that a reply was seen.
                       if (replied && replied->isSet()) return true;
                       return std::nullopt;
                     });
  return result;
}

}  // namespace probes
