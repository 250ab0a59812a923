// Every command the program sends to the arm controller, in one place: the
// command text (or its format), the expected reply length, the time-out and the
// retry count. Senders name a command from here and add their reply handler.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

struct CommandSpec {
  const char* text;
  uint32_t replyLength;
  uint32_t timeoutMs;
  uint32_t retries;
};

// A command whose text is formatted from values.
struct FormattedCommand {
  std::array<char, 256> text{};
  uint32_t replyLength = 0;
  uint32_t timeoutMs = 0;
  uint32_t retries = 0;
  const char* c_str() const { return text.data(); }
};

namespace cmd {

// Position polling; the reply handler follows the collection mode.
inline constexpr CommandSpec positionP{"_P", 74, 1000, 3};
inline constexpr CommandSpec positionK{"_K", 90, 1000, 3};
inline constexpr CommandSpec positionF{"_F", 96, 1000, 3};
// The temperature monitor's position request.
inline constexpr CommandSpec temperatureF{"_F", 96, 550, 1};
// Status: connection start, settings apply, probe dialogs (one of them with 0 retries).
inline constexpr CommandSpec status{"_G", 285, 2000, 1};
// Port parameters after a new port was chosen.
inline constexpr CommandSpec portParameters{"_I", 14, 1000, 1};
// The short "_I" with no handler: diagnostic display start, close and help.
inline constexpr CommandSpec idle{"_I", 12, 1000, 0};
// Transducer angles at connection start with the diagnostic display open.
inline constexpr CommandSpec displaySixAxis{"_O", 129, 1000, 0};
inline constexpr CommandSpec displaySevenAxis{"_O", 139, 1000, 0};
// The diagnostic display's own "_O" requests.
inline constexpr CommandSpec displayProbe{"_O", 140, 350, 0};
inline constexpr CommandSpec displayPoll{"_O", 129, 1000, 1};
inline constexpr CommandSpec resetController{"_M", 0, 600, 0};
inline constexpr CommandSpec clearAlignment{"_C2 0.0 0.0 0.0 0.0 0.0 0.0\r\n", 74, 1000, 3};
// The fault-log collection runs beside the polling; with no retries a single
// dropped reply of it put the serial time-out question on screen and the arm
// off line for the next click. They are sent again (by the engine, behind the
// polling: RequestEngine::sendBackground), and like position requests wait
// only as long as their reply takes on the line (time-out 0 is derived from
// the length and BAUD): the line serves one request at a time, so a fixed
// second for a lost reply held the polling for a second and hid a press made
// meanwhile.
inline constexpr CommandSpec faultRecord{"_Y1", 64, 0, 3};
inline constexpr CommandSpec faultStats{"_G STATS", 89, 0, 3};
inline constexpr CommandSpec calibrateSphere{"_W", 43, 15000, 0};
inline constexpr CommandSpec unitsInch{"_D0", 0, 500, 0};
inline constexpr CommandSpec unitsMillimetre{"_D1", 0, 500, 0};
inline constexpr CommandSpec volumeUpFull{"_d VOLUME +31", 7, 1000, 0};
inline constexpr CommandSpec volumeDownFull{"_d VOLUME -31", 7, 1000, 0};
inline constexpr CommandSpec volumeUp{"_d VOLUME +1", 7, 1000, 0};
inline constexpr CommandSpec volumeDown{"_d VOLUME -1", 7, 1000, 0};
inline constexpr CommandSpec soundTest{"_d SOUND 1000 250", 7, 1000, 0};

// Reply lengths of a command typed into the terminal.
inline constexpr uint32_t kTerminalShortReply = 12;
inline constexpr uint32_t kTerminalStatusReply = 285;
inline constexpr uint32_t kTerminalLongReply = 140;
inline constexpr uint32_t kTerminalTimeoutMs = 1000;

// "_C2 %+014.9f ..." the alignment sent by sendAlignment (0 retries).
FormattedCommand alignment(const float pose[6]);
// "_C2 %+09.4f ..." the key-in alignment.
FormattedCommand keyInAlignment(const float pose[6]);
// "_C2 %+09.4lf ..." the block calibration's alignment.
FormattedCommand blockAlignment(const double pose[6]);
// "_Y2 %010lu": the controller's clock, once after the first status reply.
FormattedCommand firstStatusStamp(std::time_t now);
// "_a%d\r\n": query tip n.
FormattedCommand tipQuery(int tip);
// "_a%d %+09.4f %+09.4f %+09.4f %+09.5f\r\n": write tip n (reply 43 or 44).
FormattedCommand tipSet(int tip, float x, float y, float z, float error, uint32_t replyLength);
// "_a%d 0000.0000 0000.0000 0000.0000 000.00000\r\n": clear tip n.
FormattedCommand tipZero(int tip, uint32_t replyLength);
// "_H%d" or "_H%d\r\n": make tip n the active tip.
FormattedCommand selectTip(int tip, bool lineEnd);
// "_J%+09.5f": probe length of the active tip.
FormattedCommand probeLength(float length);
// "_B%07.4lf": hole calibration with the given diameter.
FormattedCommand calibrateHole(double diameter);
// "_L%d PERIOD" (query), "_L%d PERIOD %ld" (set), "_L%d PERIOD\r\n" (probe thread).
FormattedCommand periodQuery(int auxSwitch, bool lineEnd);
FormattedCommand periodSet(int auxSwitch, int32_t periodMs);
// "_L%d" or "_L%d\r\n": auxiliary switch, no data expected.
FormattedCommand auxSwitch(int active, bool lineEnd);
// "_S%1d %1d %04d %04d": toggle the end-stop warning (1), toggle the controller
// beeps (1), the back and the front button frequencies.
FormattedCommand soundSettings(int toggleEndStop, int toggleBeeps, int backFrequency,
                               int frontFrequency);
// "_A%06ld %c %d %d": new port parameters; its handler closes the link.
FormattedCommand portChange(int32_t baud, char parity, int dataBits, int stopBits);

}  // namespace cmd
