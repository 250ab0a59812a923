// The controller's four tip definitions as mirrored by the program, plus the
// program's own tip diameters and the display name of the active probe.
#pragma once

#include <array>
#include <cstdint>

#include "config/fixed_text.h"

// Offsets and errors are in controller units (the current display unit);
// diameters are always stored in inches.
struct TipTable {
  // X, Y, Z of the probe-ball centre of tips 0..3; from the status reply, the
  // _a replies and the calibration replies.
  std::array<std::array<float, 3>, 4> tipOffsets{};
  // The active tip, 0..3; from the status reply, set before _H is sent.
  int32_t currentTip = 0;
  // Calibration error of the active tip; from the status reply and the _a replies.
  float currentTipError = 0.0f;
  // Calibration error of each tip; from the _a<n> query replies and the calibration replies.
  std::array<float, 4> tipErrors{};
  // The probe dialog's floating-sphere diameter as last handed back by the probe
  // library (display units); the stored value lives in the registry.
  float sphereDiameter = 0.0f;
  // Ball diameter of each tip in inches (TIP_DIAMETER_1 .. TIP_DIAMETER_4).
  std::array<float, 4> tipDiameters{};
  // The offsets and errors as the controller last reported them, before the
  // rounding older controllers need: what goes back for a value nobody changed.
  // A tip's error is known from a status reply (the tip then current), a tip
  // reply or a calibration reply.
  std::array<std::array<float, 3>, 4> reportedTipOffsets{};
  std::array<float, 4> reportedTipErrors{};
  std::array<bool, 4> reportedTipErrorKnown{};
  // Display name of the active probe, zero-terminated, at most 29 characters.
  FixedText<30> probeName;

  bool operator==(const TipTable&) const = default;
};
