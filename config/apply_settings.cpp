#include "config/apply_settings.h"

#include "config/settings_file.h"
#include "link/command_set.h"
#include "link/request_engine.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace config {

namespace {

constexpr float kMillimetresPerInch = 25.4f;

bool bufferWindowExists(const SettingsApplyContext& c) {
  return c.dataHost != nullptr && c.dataHost->bufferText() != nullptr;
}

// The stored settings that only the other configuration dialogs change.
bool storedCaptureSettingDiffers(const SettingsRecord& s, const SettingsRecord& w) {
  const int tip = w.tipTable.currentTip;
  const bool tipInRange = tip >= 0 && tip < static_cast<int>(w.tipTable.tipDiameters.size());
  return (tipInRange && w.tipTable.tipDiameters[tip] != s.tipTable.tipDiameters[tip]) ||
         w.lockedPlane != s.lockedPlane || w.rangeNumber != s.rangeNumber ||
         w.rangeBegin != s.rangeBegin || w.increment != s.increment ||
         !(w.userPlane == s.userPlane) || w.streamResolution != s.streamResolution ||
         w.droXyz != s.droXyz || w.droAbc != s.droAbc || w.droIjk != s.droIjk ||
         w.captureXyz != s.captureXyz || w.captureAbc != s.captureAbc ||
         w.captureIjk != s.captureIjk || w.captureFollow != s.captureFollow ||
         w.autoSave != s.autoSave || w.beepOnCapture != s.beepOnCapture;
}

}  // namespace

void applySettings(QWidget* dialog, SettingsRecord& working, SettingsApplyContext& context) {
  SettingsRecord& s = context.settings;
  SettingsRecord& w = working;
  RequestEngine& engine = context.engine;
  const bool online = context.link.online;
  // The replies of these commands are not used and the dialog closes right
  // after, so they are owned by the main window.
  QObject* owner = engine.window();
  bool store = false;
  bool sent = false;

  // 1. The option port decides the position command and the header's columns.
  if (w.optionPort != s.optionPort) {
    w.requestedTriggerMode = w.optionPort ? 1 : 0;
    s.requestedTriggerMode = w.requestedTriggerMode;
    s.optionPort = w.optionPort;
    // An untouched, empty buffer gets the header for the new setting.
    if (context.dataFile && bufferWindowExists(context)) context.dataFile->refreshHeaderLine();
    store = true;
  }

  // 2. Units: the controller converts; a buffer with points is asked first.
  if (w.unitFactor != s.unitFactor && online) {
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
      w.unitLabel = s.unitLabel;
      w.unitFactor = s.unitFactor;
    } else {
      // The readout and capture display show no values until the controller's
      // status reply confirms the new unit.
      context.units.unitsChanged = true;
      context.units.unitsChangePending = true;
      const bool millimetres = w.unitFactor > 25.0;
      engine.sendRequest(owner, millimetres ? cmd::unitsMillimetre : cmd::unitsInch,
                         RequestEngine::acceptHandler());
      if (context.capture.capturePending) {
        for (int i = 0; i < 3; ++i) {
          float& v = context.capture.capturedPoint[static_cast<std::size_t>(i)];
          v = millimetres ? v * kMillimetresPerInch : v / kMillimetresPerInch;
        }
      }
      sent = true;
    }
  }

  // The build-mode position tolerance is a length in the current unit: it
  // follows the unit taken (on line after the question, off line at once).
  if (w.unitFactor != s.unitFactor)
    w.buildModeXyz = static_cast<float>(w.unitFactor > 25.0 ? double(w.buildModeXyz) * 25.4
                                                            : double(w.buildModeXyz) / 25.4);

  // 3. Port parameters: the controller switches its line, then ours closes.
  if (w.baud != s.baud || w.dataBits != s.dataBits || w.parity != s.parity) {
    if (online) {
      s.port = w.port;
      s.baud = w.baud;
      s.dataBits = w.dataBits;
      s.parity = w.parity;
      engine.sendRequest(owner, cmd::portChange(w.baud, w.parity, w.dataBits, 1),
                         engine.linkClosingHandler());
    }
    store = true;
  } else if (w.port != s.port) {
    if (online) {
      s.port = w.port;
      CompletedRequest none;
      engine.onLinkClosingReply(none);
    }
    store = true;
  }

  // 4.
  if (w.sound != s.sound) store = true;

  // 5. The two switches are toggles on the controller.
  if ((w.endStopWarning != s.endStopWarning || w.controllerBeeps != s.controllerBeeps ||
       w.frontFrequency != s.frontFrequency || w.backFrequency != s.backFrequency) &&
      online) {
    engine.sendRequest(owner,
                       cmd::soundSettings(w.endStopWarning != s.endStopWarning ? 1 : 0,
                                          w.controllerBeeps != s.controllerBeeps ? 1 : 0,
                                          w.backFrequency, w.frontFrequency),
                       RequestEngine::acceptHandler());
    sent = true;
  }

  // 6.
  if (w.auxSwitchActive != s.auxSwitchActive && online) {
    engine.sendRequest(owner, cmd::auxSwitch(w.auxSwitchActive, false),
                       RequestEngine::acceptHandler());
    sent = true;
  }

  // 7.
  if (w.tipTable.currentTip != s.tipTable.currentTip) {
    engine.sendRequest(owner, cmd::selectTip(w.tipTable.currentTip, true),
                       RequestEngine::acceptHandler());
    sent = true;
  }

  // 8.
  if (storedCaptureSettingDiffers(s, w)) store = true;
  if (w.bufferFontSize != s.bufferFontSize) {
    const int oldSize = s.bufferFontSize;
    s.bufferFontSize = w.bufferFontSize;
    if (context.remakeBufferFont) context.remakeBufferFont(oldSize, w.bufferFontSize);
    store = true;
  }

  // 9.
  s = w;

  // 10. The controller's answer to all of it.
  if (sent) engine.sendRequest(engine.window(), cmd::status, engine.statusHandler());

  // 11.
  if (store) writeSettings(s);
}

}  // namespace config
