/*
 * Turns controller replies into changes of the settings record, the position sample and the link
 * state, and starts the requests that follow from them. A status reply is parsed over the values
 * already known, written back, and then used to settle the version, the unit, the probe name and
 * the tip rounding. Depending on the version, tip queries or a stamp request go out through the
 * request engine, and their replies come back to handlers here. The smaller handlers store port
 * settings, report faults or close the link. Handler objects hold a pointer to this object, so it
 * must outlive the requests that carry them.
 */
#include "link/status_replies.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "config/capture_lengths.h"
#include "config/settings_record.h"
#include "link/fault_report.h"
#include "link/request_engine.h"
#include "link/session_control.h"
#include "link/tip_values.h"

StatusReplies::StatusReplies(SettingsRecord& settings, LinkState& link, PositionSample& sample,
                             UnitChangeFlags& units, LinkHooks& hooks, RequestEngine& requests,
                             SessionControl& session, FaultReporter& faults)
    : settings_(settings),
      link_(link),
      sample_(sample),
      units_(units),
      hooks_(hooks),
      requests_(requests),
      session_(session),
      faults_(faults) {}

int StatusReplies::onStatusReply(CompletedRequest& reply) {
  const double unitBefore = settings_.controller.unitFactor;
  TipTable& tips = settings_.controller.tipTable;

  // Fields the reply does not hold keep their values; an unreadable version
  // counts as version 0.
  StatusReply s;
  s.status = sample_.status;
  s.version = 0.0f;
  // The text is copied without its terminator; the zero fill supplies the one that the string_view
  // made from data() further down relies on.
  s.serialNumber = {};
  std::memcpy(s.serialNumber.data(), settings_.controller.armSerial.c_str(),
              settings_.controller.armSerial.length());
  s.calibrationDate = {};
  std::memcpy(s.calibrationDate.data(), settings_.controller.calibrationDate.c_str(),
              settings_.controller.calibrationDate.length());
  s.optionFlags = settings_.controller.controllerOptions;
  s.unitFactor = settings_.controller.unitFactor;
  s.temperature = sample_.temperature;
  s.tipOffsets = tips.tipOffsets;
  s.currentTip = tips.currentTip;
  s.currentTipError = tips.currentTipError;
  const PoseRecord& pose = settings_.controller.alignment.pose;
  s.pose = {pose.x, pose.y, pose.z, pose.a, pose.b, pose.c};
  const int fields = parseStatusReply(reply.reply(), s);

  // The status is seeded with the old one, so without this test a reply that lacks the field would
  // report an old fault again.
  if (fields >= status_field::kStatus) {
    sample_.status = s.status;
    if (hasFaultCode(s.status)) faults_.reportFault(faults_.ownerWidget(), s.status);
  }
  sample_.temperature = s.temperature;
  tips.tipOffsets = s.tipOffsets;
  // A tip number outside 0..3 would index past the tip table: it is not taken.
  if (s.currentTip >= 0 && s.currentTip <= 3) tips.currentTip = s.currentTip;
  tips.currentTipError = s.currentTipError;
  // The reported copies are taken before any rounding; roundTipValues leaves them alone.
  tips.reportedTipOffsets = s.tipOffsets;
  // Tested again, because a refused tip number leaves the stored one in place, which may itself be
  // out of range.
  if (tips.currentTip >= 0 && tips.currentTip <= 3) {
    tips.reportedTipErrors[tips.currentTip] = s.currentTipError;
    tips.reportedTipErrorKnown[tips.currentTip] = true;
  }
  settings_.controller.armSerial = std::string_view(s.serialNumber.data());
  settings_.controller.armType = statusArmType(reply.reply());
  settings_.controller.calibrationDate = std::string_view(s.calibrationDate.data());
  setAlignmentPose(settings_.controller.alignment,
                   PoseRecord{s.pose[0], s.pose[1], s.pose[2], s.pose[3], s.pose[4], s.pose[5]});

  // An unusable version is stored as 100 and ends the handling: options, unit, probe name and
  // title stay as they were, and firstStatus stays set. What was stored above is kept.
  const int32_t version = controllerVersionNumber(s.version);
  if (version < 101 || version > 999) {
    settings_.controller.controllerVersion = 100;
    return -1;
  }
  settings_.controller.controllerVersion = version;

  settings_.controller.controllerOptions = s.optionFlags;
  // Version 101 uses the whole option word as the switch; later ones pack flags into bits 15, 14
  // and 13. 0xA000 has bits 15 and 13 set: switch on, end stop warning off, beeps on.
  if (version == 101) {
    settings_.controller.auxSwitchActive = s.optionFlags;
  } else {
    settings_.controller.auxSwitchActive = (s.optionFlags >> 15) & 1;
    settings_.controller.endStopWarning = (s.optionFlags >> 14) & 1;
    settings_.controller.controllerBeeps = (s.optionFlags >> 13) & 1;
  }

  // The factor as the controller reports it, not yet one of the two: up to 25
  // (25 included) it counts as inches.
  const double unit = s.unitFactor <= 25.0 ? 1.0 : 25.4;
  settings_.controller.unitFactor = unit;
  // Exact comparison is enough, as unit is one of two constants. Going from inches to millimetres,
  // a sample x of 2.0 becomes 50.8.
  if (unit != unitBefore) {
    units_.unitsChanged = true;
    settings_.controller.unitLabel = unit == 1.0 ? std::string_view("\" ") : std::string_view("mm");
    // Converted in double precision, stored single.
    for (float* v : {&sample_.x, &sample_.y, &sample_.z})
      *v = static_cast<float>(unit == 1.0 ? double(*v) / 25.4 : double(*v) * 25.4);
    // The stream resolution, the locked planes and the build-mode position
    // tolerance are "in the current unit" as well; at start they are read in
    // the unit the controller reports first.
    if (units_.unitReported) {
      config::convertCaptureLengths(settings_, unit != 1.0);
      settings_.user.buildModeXyz =
          config::convertedLength(settings_.user.buildModeXyz, unit != 1.0);
      if (hooks_.lengthsConverted) hooks_.lengthsConverted(unit != 1.0);
    }
    if (hooks_.repaintBuffer) hooks_.repaintBuffer();
  }
  // Set after the block above has tested it, so the first accepted report leaves the stored
  // lengths unconverted.
  units_.unitReported = true;
  units_.unitsChangePending = false;

  applyProbeName(tips, tips.currentTip == 3 && probe_ ? probe_->libraryProbeName() : std::nullopt);
  link_.titleInfo = QString::fromLatin1(tips.probeName.data());

  // Versions 300 to 469 are rounded on the spot. From 470 on, all four tips are queried and their
  // replies arrive in onTipQueryReply. Below 300 neither happens.
  if (needsTipRounding(version)) {
    roundTipValues(tips, settings_.controller.unitFactor);
  } else if (version >= 470) {
    for (int tip = 0; tip < 4; ++tip)
      requests_.sendRequest(nullptr, cmd::tipQuery(tip), tipQueryHandler());
  }

  // When the stamp is sent, firstStatus is cleared by its reply, so another status reply before
  // that sends it again. Versions such as 700 to 713 get no stamp and clear the flag here.
  if (link_.firstStatus) {
    if ((version >= 480 && version <= 699) || version >= 714)
      requests_.sendRequest(nullptr, cmd::firstStatusStamp(std::time(nullptr)),
                            [this](CompletedRequest& r) { return onFirstStatusReply(r); });
    else
      link_.firstStatus = false;
  }

  session_.updateTitle();
  return 0;
}

// The probe is told after the status is stored, and also when the version was refused.
int StatusReplies::onProbeThreadStatusReply(CompletedRequest& reply) {
  onStatusReply(reply);
  if (probe_) probe_->probeReplyArrived();
  return 0;
}

int StatusReplies::onPortParameterReply(CompletedRequest& reply) {
  PortParameters p;
  if (parsePortParameters(reply.reply(), p)) {
    settings_.user.baud = p.baud;
    // The record keeps 'n', 'e' or 'o'; controllers answer in either case.
    settings_.user.parity = static_cast<char>(std::tolower(static_cast<unsigned char>(p.parity)));
    settings_.user.dataBits = p.dataBits;
    settings_.user.stopBits = p.stopBits;
  }
  return 0;
}

// Looks for a fault only; the status word is not kept in the sample.
int StatusReplies::onStatusOnlyReply(CompletedRequest& reply) {
  int32_t status = 0;
  if (parseStatusWord(checkedReplyText(reply.reply()), status) && hasFaultCode(status))
    faults_.reportFault(faults_.ownerWidget(), status);
  return 0;
}

int StatusReplies::onLinkClosingReply(CompletedRequest&) {
  session_.closeLink();
  return 0;
}

int StatusReplies::onFirstStatusReply(CompletedRequest&) {
  link_.firstStatus = false;
  return 0;
}

// A parsed reply is stored for every version; only the rounding depends on it. The probe is told
// even when parsing failed, so it is not left without an answer.
int StatusReplies::onTipQueryReply(CompletedRequest& reply) {
  TipReply tip;
  if (parseTipQueryReply(reply.reply(), tip) && storeTipReply(settings_.controller.tipTable, tip) &&
      needsTipRounding(settings_.controller.controllerVersion))
    roundTipValues(settings_.controller.tipTable, settings_.controller.unitFactor);
  if (probe_) probe_->probeReplyArrived();
  return 0;
}

ReplyHandler StatusReplies::statusHandler() {
  return [this](CompletedRequest& r) { return onStatusReply(r); };
}

ReplyHandler StatusReplies::statusOnlyHandler() {
  return [this](CompletedRequest& r) { return onStatusOnlyReply(r); };
}

ReplyHandler StatusReplies::linkClosingHandler() {
  return [this](CompletedRequest& r) { return onLinkClosingReply(r); };
}

ReplyHandler StatusReplies::tipQueryHandler() {
  return [this](CompletedRequest& r) { return onTipQueryReply(r); };
}
