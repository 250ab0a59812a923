#include "config/dialogs/apply_settings.h"

#include "config/capture_lengths.h"
#include "config/settings_file.h"
#include "link/command_set.h"
#include "link/arm_link.h"
#include "platform/message_box.h"
#include "resources/string_table.h"
#include "geometry/units.h"

namespace config {

namespace {

bool bufferWindowExists(const SettingsApplyContext& c) {
  return c.dataHost != nullptr && c.dataHost->bufferText() != nullptr;
}

// The stored settings that only the other configuration dialogs change.
bool storedCaptureSettingDiffers(const SettingsRecord& s, const SettingsRecord& w) {
  const int tip = w.controller.tipTable.currentTip;
  const bool tipInRange =
      tip >= 0 && tip < static_cast<int>(w.controller.tipTable.tipDiameters.size());
  return (tipInRange &&
          w.controller.tipTable.tipDiameters[tip] != s.controller.tipTable.tipDiameters[tip]) ||
         w.user.lockedPlane != s.user.lockedPlane || w.user.rangeNumber != s.user.rangeNumber ||
         w.user.rangeBegin != s.user.rangeBegin || w.user.increment != s.user.increment ||
         !(w.user.userPlane == s.user.userPlane) ||
         w.user.streamResolution != s.user.streamResolution || w.user.droXyz != s.user.droXyz ||
         w.user.droAbc != s.user.droAbc || w.user.droIjk != s.user.droIjk ||
         w.user.captureXyz != s.user.captureXyz || w.user.captureAbc != s.user.captureAbc ||
         w.user.captureIjk != s.user.captureIjk || w.user.captureFollow != s.user.captureFollow ||
         w.user.autoSave != s.user.autoSave || w.user.beepOnCapture != s.user.beepOnCapture;
}

}  // namespace

void applySettings(QWidget* dialog, SettingsRecord& working, SettingsApplyContext& context) {
  SettingsRecord& s = context.settings;
  SettingsRecord& w = working;
  ArmLink& engine = context.engine;
  const bool online = context.link.online;
  // The replies of these commands are not used and the dialog closes right
  // after, so they are owned by the main window.
  QObject* owner = engine.window();
  bool store = false;
  bool sent = false;
  // Taken before a change of unit converts the lengths below: a conversion
  // alone is no edit, and the file takes the converted values when it is next
  // written.
  const bool captureSettingsEdited = storedCaptureSettingDiffers(s, w);

  // 1. The option port decides the position command and the header's columns.
  if (w.user.optionPort != s.user.optionPort) {
    w.modes.requestedTriggerMode = w.user.optionPort ? TriggerMode::K : TriggerMode::P;
    s.modes.requestedTriggerMode = w.modes.requestedTriggerMode;
    s.user.optionPort = w.user.optionPort;
    // An untouched, empty buffer gets the header for the new setting.
    if (context.dataFile && bufferWindowExists(context)) context.dataFile->refreshHeaderLine();
    store = true;
  }

  // A certification test sums and compares its readings in the unit it began
  // with: no change of unit while one runs, on line or off.
  if (w.controller.unitFactor != s.controller.unitFactor &&
      s.modes.certificationMode != CertificationMode::none) {
    platform::messageBox(dialog, QString::fromLatin1(kUnitsDuringTest), res::caption(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    w.controller.unitLabel = s.controller.unitLabel;
    w.controller.unitFactor = s.controller.unitFactor;
  }

  // 2. Units: the controller converts; a buffer with points is asked first.
  if (w.controller.unitFactor != s.controller.unitFactor && online) {
    bool take = true;
    // A buffer with points would get points of another unit under its old
    // header, whether it was saved since or not: ask.
    if (bufferWindowExists(context) && context.dataBuffer.lastPointIndex != 0) {
      const int answer =
          platform::messageBox(dialog, QString::fromLatin1(kMixUnitsQuestion), res::caption(),
                               platform::MB_YESNO | platform::MB_ICONQUESTION);
      take = answer == platform::IDYES;
    }
    if (!take) {
      w.controller.unitLabel = s.controller.unitLabel;
      w.controller.unitFactor = s.controller.unitFactor;
    } else {
      // The readout and capture display show no values until the controller's
      // status reply confirms the new unit.
      context.units.unitsChanged = true;
      context.units.unitsChangePending = true;
      const bool millimetres = isMillimetres(w.controller.unitFactor);
      engine.requests().sendRequest(owner, millimetres ? cmd::unitsMillimetre : cmd::unitsInch,
                                    RequestEngine::acceptHandler());
      if (context.capture.capturePending) {
        capture::CapturedPoint& p = context.capture.capturedPoint;
        // In single precision, as the point is held.
        const float perInch = static_cast<float>(kMillimetresPerInch);
        for (float* v : {&p.x, &p.y, &p.z}) *v = millimetres ? *v * perInch : *v / perInch;
      }
      sent = true;
    }
  }

  // The build-mode position tolerance, the stream resolution and the locked
  // planes are lengths in the current unit: they follow the unit taken (on line
  // after the question, off line at once). The status reply that follows sees
  // no change of unit, so it converts nothing a second time.
  if (w.controller.unitFactor != s.controller.unitFactor) {
    const bool toMillimetres = isMillimetres(w.controller.unitFactor);
    w.user.buildModeXyz = convertedLength(w.user.buildModeXyz, toMillimetres);
    convertCaptureLengths(w, toMillimetres);
  }

  // 3. Port parameters: the controller switches its line, then ours closes.
  if (w.user.baud != s.user.baud || w.user.dataBits != s.user.dataBits ||
      w.user.parity != s.user.parity) {
    if (online) {
      s.user.port = w.user.port;
      s.user.baud = w.user.baud;
      s.user.dataBits = w.user.dataBits;
      s.user.parity = w.user.parity;
      engine.requests().sendRequest(owner,
                                    cmd::portChange(w.user.baud, w.user.parity, w.user.dataBits, 1),
                                    engine.replies().linkClosingHandler());
    }
    store = true;
  } else if (w.user.port != s.user.port) {
    if (online) {
      s.user.port = w.user.port;
      CompletedRequest none;
      engine.replies().onLinkClosingReply(none);
    }
    store = true;
  }

  // 4.
  if (w.user.sound != s.user.sound) store = true;

  // 5. The two switches are toggles on the controller.
  if ((w.controller.endStopWarning != s.controller.endStopWarning ||
       w.controller.controllerBeeps != s.controller.controllerBeeps ||
       w.user.frontFrequency != s.user.frontFrequency ||
       w.user.backFrequency != s.user.backFrequency) &&
      online) {
    engine.requests().sendRequest(
        owner,
        cmd::soundSettings(w.controller.endStopWarning != s.controller.endStopWarning ? 1 : 0,
                           w.controller.controllerBeeps != s.controller.controllerBeeps ? 1 : 0,
                           w.user.backFrequency, w.user.frontFrequency),
        RequestEngine::acceptHandler());
    sent = true;
  }

  // 6.
  if (w.controller.auxSwitchActive != s.controller.auxSwitchActive && online) {
    engine.requests().sendRequest(owner, cmd::auxSwitch(w.controller.auxSwitchActive, false),
                                  RequestEngine::acceptHandler());
    sent = true;
  }

  // 7.
  if (w.controller.tipTable.currentTip != s.controller.tipTable.currentTip) {
    engine.requests().sendRequest(owner, cmd::selectTip(w.controller.tipTable.currentTip, true),
                                  RequestEngine::acceptHandler());
    sent = true;
  }

  // 8.
  if (captureSettingsEdited) store = true;
  if (w.user.bufferFontSize != s.user.bufferFontSize) {
    const int oldSize = s.user.bufferFontSize;
    s.user.bufferFontSize = w.user.bufferFontSize;
    if (context.remakeBufferFont) context.remakeBufferFont(oldSize, w.user.bufferFontSize);
    store = true;
  }

  // 9. The alignment is the controller's, kept up to date by its echoes; the
  // dialog's copy of it may be older than the last echo and never replaces it.
  const CurrentAlignment alignment = s.controller.alignment;
  s = w;
  s.controller.alignment = alignment;

  // 10. The controller's answer to all of it.
  if (sent)
    engine.requests().sendRequest(engine.window(), cmd::status, engine.replies().statusHandler());

  // 11.
  if (store) writeSettings(s);
}

}  // namespace config
