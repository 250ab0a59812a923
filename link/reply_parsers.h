// The controller's reply records and their parsers. Each parser reads a reply
// text (never past its end) and reports what it found; what the program does
// with the values is the request engine's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The status word is the first number of every reply: bit 1 FRONT, bit 0
// BACK, bits 2..7 a fault code, bits 8 and up a subcode.
constexpr bool hasFaultCode(int32_t status) {
  return (status & 0xFC) != 0;
}

// The text of a reply record: up to its terminator, at most `size` characters.
std::string_view replyText(const char* reply, std::size_t size);

// Handlers that start with a length check read at most this many characters.
constexpr std::size_t kCheckedReplyChars = 99;
std::string_view checkedReplyText(std::string_view text);

// "%d": the status word; false when the reply does not start with a number.
bool parseStatusWord(std::string_view text, int32_t& status);

enum class PositionCommand { P, K, F };
// Minimum reply length of each position command.
std::size_t positionReplyMinimum(PositionCommand command);

struct PositionNumbers {
  float x = 0, y = 0, z = 0;
  float a = 0, b = 0, c = 0;
  float option1 = 0, option2 = 0;
};
// The numbers after the status word. _P gives x y z a b c (6 fields), _K and
// _F add two option values (8). With the angles locked the three angles are
// skipped (3 and 5 fields). Returns true when exactly the expected fields were
// read; `fields` tells how many.
bool parsePositionNumbers(std::string_view text, PositionCommand command, bool lockAngles,
                          PositionNumbers& numbers, int& fields);

// The ball-bar reply "%*d %f %f %f %f %f %f %f %f": x y z a b c, bar length,
// temperature; true with all 8.
struct BallBarNumbers {
  float x = 0, y = 0, z = 0, a = 0, b = 0, c = 0, barLength = 0, temperature = 0;
};
bool parseBallBarNumbers(std::string_view text, BallBarNumbers& numbers);

// The status reply, three lines. Fields that the reply does not hold keep the
// values the record had before parsing; serial number and calibration date are
// cut to their fields without shifting the fields that follow.
struct StatusReply {
  int32_t status = 0;
  float version = 0.0f;
  std::array<char, 30> serialNumber{};
  std::array<char, 32> calibrationDate{};
  int32_t optionFlags = 0;
  double unitFactor = 0.0;
  float temperature = 0.0f;
  std::array<std::array<float, 3>, 4> tipOffsets{};
  int32_t currentTip = 0;
  float currentTipError = 0.0f;
  std::array<float, 6> pose{};  // x y z a b c
};
// Returns the number of fields read (0..30), in the reply's order:
// status 1, version 2, serial 3, date 4, flags 5, unit 6, temperature 7,
// tips 8..19, current tip 20, tip error 21, pose 22..27.
int parseStatusReply(std::string_view text, StatusReply& reply);
// The arm type, the status reply's third word ("<status> ARM <type> AXES ..."):
// 0 when that word is not a number.
int32_t statusArmType(std::string_view text);
namespace status_field {
constexpr int kStatus = 1, kVersion = 2, kSerial = 3, kDate = 4, kFlags = 5, kUnit = 6,
              kTemperature = 7, kTipsFirst = 8, kCurrentTip = 20, kTipError = 21, kPoseFirst = 22,
              kAll = 27;
}
// Controller version number: ceil(version x 99.9); 4.60 gives 460.
int32_t controllerVersionNumber(float version);

// "%ld %c %d %d": baud, parity, data bits, stop bits; true with all four.
struct PortParameters {
  int32_t baud = 0;
  char parity = 'n';
  int32_t dataBits = 0;
  int32_t stopBits = 0;
};
bool parsePortParameters(std::string_view text, PortParameters& parameters);

// "%lx" x 7: one extended fault record.
bool parseFaultRecord(std::string_view text, std::array<uint32_t, 7>& record);
// "%d %lx" x 9: the fault statistics (the leading status is dropped).
bool parseFaultStats(std::string_view text, std::array<uint32_t, 9>& stats);

// "%u %lf %lf %lf %lf": the tip query reply (tip, X, Y, Z, error).
struct TipReply {
  uint32_t tip = 0;
  double x = 0, y = 0, z = 0, error = 0;
};
bool parseTipQueryReply(std::string_view text, TipReply& reply);
// "%*d %u %f %f %f %f": the status-first form of the tip set reply (six
// words; a reply in the query's form is refused, not misread).
bool parseTipSetReply(std::string_view text, int32_t& status, TipReply& reply);
