// The probe library's "Block" method: the tip calibrated on a gauge block
// with the block calibration module.
#include <cmath>

#include "link/command_set.h"
#include "platform/message_box.h"
#include "probes/block_calibration_link.h"
#include "probes/probe_front_end.h"
#include "resources/string_table.h"
#include "resources/text_ids.h"

namespace probes {

namespace {

constexpr int kTipReplyLength = 44;

}  // namespace

double blockTargetAccuracy(const std::string& serial) {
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

bool ProbeFrontEnd::blockLibraryAvailable() const {
  if (blockModuleName_.isEmpty()) return false;
  BlockCalibrationLink probe(blockModuleName_);
  return probe.available();
}

int ProbeFrontEnd::blockMethod(QWidget* mainWindow, ProbeLibraryRecord& record) {
  const int tip = record.currentTip;
  if (tip < 0 || tip > 3) return 0;
  BlockCalibrationLink link(blockModuleName_);
  if (!link.available()) return 0;
  SettingsRecord& s = context_.settings;
  ArmLink& engine = context_.engine;
  const double factor = s.controller.unitFactor;
  // The record holds display units; the module works in inches.
  for (int i = 0; i < 3; ++i) link.tipOffsets[i] = record.tipOffsets[tip][i] / factor;

  engine.requests().sendRequest(engine.window(), cmd::tipZero(tip, kTipReplyLength),
                                tipReplyHandler());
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
    const double target = blockTargetAccuracy(context_.settings.controller.armSerial.str());
    if (error <= target) return true;
    const QString text = QString::asprintf(
        "The calibration error of %.4f is larger than the target accuracy of %.4f.\n"
        "Keep the new probe values?",
        error * factor, target * factor);
    return platform::messageBox(owner, text, res::loadText(res::text::probeCalibrationCaption),
                                platform::MB_YESNO | platform::MB_ICONQUESTION |
                                    platform::MB_DEFBUTTON2) == platform::IDYES;
  };
  const double e = runBlockCalibration(host, link, mainWindow, record.tipDiameter / factor);
  s.modes.requestedTriggerMode = remembered;

  int result = 0;
  if (e >= 0.0) {
    for (int i = 0; i < 3; ++i) record.tipOffsets[tip][i] = link.tipOffsets[i] * factor;
    record.tipErrors[tip] = link.calibrationError * factor;
    result = 1;
  }
  // The new values, or the previous ones back over the zeroed tip.
  if (library_ && library_->replyEvent()) library_->replyEvent()->reset();
  engine.requests().sendRequest(
      engine.window(),
      cmd::tipSet(tip, float(record.tipOffsets[tip][0]), float(record.tipOffsets[tip][1]),
                  float(record.tipOffsets[tip][2]), float(record.tipErrors[tip]), kTipReplyLength),
      tipReplyHandler());
  waitForProbe(mainWindow, res::loadText(res::text::probeCalibrationCaption),
               res::loadText(res::text::waitText), 2000, false, [this]() -> std::optional<bool> {
                 if (library_ && library_->replyEvent() && library_->replyEvent()->isSet())
                   return true;
                 return std::nullopt;
               });
  return result;
}

}  // namespace probes
