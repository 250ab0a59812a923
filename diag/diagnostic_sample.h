// The controller's diagnostic sample ("_O"): status letter, buttons, machine
// X Y Z, the transducer angles and the temperature; and what the display
// shows of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace diag {

// Reply lengths of the two sample kinds; the request and the check of its
// reply use the same number.
inline constexpr uint32_t kSixAxisSample = 129;
inline constexpr uint32_t kSevenAxisSample = 140;

struct DiagnosticSample {
  char status = 'N';
  int buttons = 0;  // bit 0 BACK, bit 1 FRONT; bit 4 added for the status letter 'H'
  float x = 0, y = 0, z = 0;
  std::array<float, 7> angles{};  // the seventh only for a seven-axis arm
  float temperature = 0;
};

// Which kind the first reply says the arm is. Arm types 1 and 2 never have a
// seventh transducer, whatever the reply's length.
enum class SampleKind { unknown, sixAxis, sevenAxis };
SampleKind detectSampleKind(std::size_t replyLength, int armType);

// Parses a reply of the kind; nothing when it is too short or does not parse.
std::optional<DiagnosticSample> parseDiagnosticSample(std::string_view reply, SampleKind kind);

// The eleven values as the display last showed them, and the indicators.
// Everything starts unknown, so the first sample is shown whole, zeros too.
class DiagnosticView {
 public:
  enum Field {
    fieldX,
    fieldY,
    fieldZ,
    fieldAngle1,
    fieldTemperature = fieldAngle1 + 6,
    fieldAngle7,
    fieldCount
  };
  // The texts of the fields that changed since the last sample; empty for
  // unchanged ones. unitLabel follows X, Y, Z; degree is the degree sign.
  struct Update {
    std::array<std::optional<std::string>, fieldCount> texts;
    std::optional<bool> front, back;  // set when the indicator changed
  };
  Update show(const DiagnosticSample& sample, SampleKind kind, std::string_view unitLabel,
              std::string_view degree);

 private:
  std::array<float, fieldCount> last_ = unknownValues();
  int lastFront_ = -1, lastBack_ = -1;
  static std::array<float, fieldCount> unknownValues();
};

}  // namespace diag
