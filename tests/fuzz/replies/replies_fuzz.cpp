// Arbitrary bytes as controller replies: the first byte picks the parser or the
// handler, the rest is the reply text (up to the record's 512 characters, not
// necessarily terminated).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "link/position_sample.h"
#include "config/settings_file.h"
#include "config/settings_record.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/link_state.h"
#include "link/reply_parsers.h"
#include "link/arm_link.h"
#include "link/tip_values.h"
#include "platform/message_box.h"

namespace {

// Holds all the state the reply handlers work on. The engine is declared last because members are
// built in declaration order, and its constructor is given the ones above it.
struct Engine {
  Engine() : engine(library, settings, link, sample, units, faultLog) {
    // Every message box is answered No at once, so a handler that asks something cannot stop the
    // run.
    platform::setMessageBoxResponder(
        [](const platform::MessageBoxRecord&) { return static_cast<int>(platform::IDNO); });
    config::setDefaultSettings(settings);
  }
  CommLibrary library;  // not bound: every send is refused
  SettingsRecord settings;
  LinkState link;
  PositionSample sample;
  UnitChangeFlags units;
  FaultLog faultLog;
  ArmLink engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Built once and kept for all inputs, so what one reply leaves in the settings, link or fault
  // log is there for the next. A failure may therefore need the inputs before it to show again.
  static Engine e;
  const uint8_t selector = data[0];
  CompletedRequest reply;
  // The size check above keeps size - 1 from wrapping. A text that fills the whole array leaves no
  // room for a terminator.
  const size_t n = std::min(size - 1, sizeof reply.record.reply);
  std::memcpy(reply.record.reply, data + 1, n);
  const std::string_view text = reply.reply();

  PositionNumbers position;
  int fields = 0;
  BallBarNumbers ballBar;
  StatusReply status;
  PortParameters port;
  std::array<uint32_t, 7> record;
  std::array<uint32_t, 9> stats;
  TipReply tip;
  int32_t word = 0;
  // Set again for each input because the link state outlives the call.
  e.link.online = true;
  e.settings.modes.lockAngles = selector & 1;
  // Bit 0 sets the angle lock, bit 1 the version, and bits 2 to 5 the case. Selector 26 gives no
  // lock, version 470, case 6 and, as 26 % 3 is 2, PositionCommand(2).
  e.settings.controller.controllerVersion = (selector & 2) ? 470 : 350;
  switch ((selector >> 2) % 16) {
    case 0:
      parsePositionNumbers(text, PositionCommand(selector % 3), selector & 8, position, fields);
      break;
    case 1:
      parseBallBarNumbers(text, ballBar);
      break;
    case 2:
      parseStatusReply(text, status);
      controllerVersionNumber(status.version);
      break;
    case 3:
      parsePortParameters(text, port);
      break;
    case 4:
      parseFaultRecord(text, record);
      parseFaultStats(text, stats);
      break;
    case 5:
      // Only a reply that parsed is stored in the tip table, which lasts into later inputs.
      if (parseTipQueryReply(text, tip)) storeTipReply(e.settings.controller.tipTable, tip);
      parseTipSetReply(text, word, tip);
      break;
    case 6:
      e.engine.polling().onPositionReply(reply, PositionCommand(selector % 3));
      break;
    case 7:
      e.engine.polling().onCertificationPositionReply(reply);
      break;
    case 8:
      e.engine.polling().onBallBarReply(reply);
      break;
    case 9:
      e.engine.replies().onStatusReply(reply);
      break;
    case 10:
      e.engine.replies().onPortParameterReply(reply);
      e.engine.replies().onStatusOnlyReply(reply);
      break;
    case 11:
      e.engine.replies().onTipQueryReply(reply);
      break;
    case 12:
      e.engine.faults().onFaultRecordReply(reply);
      e.engine.faults().onFaultStatsReply(reply);
      // Emptying a completed collection lets later inputs start a new one in the same log.
      if (e.faultLog.faultRecordsComplete.isSet()) e.faultLog.clearCollection();
      break;
    // Takes 13 to 15. The fault is reported even if the parse fails; word starts at 0.
    default:
      parseStatusWord(checkedReplyText(text), word);
      e.engine.faults().reportFault(nullptr, word);
      break;
  }
  return 0;
}
