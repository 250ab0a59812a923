// What the link does to the tip table when the controller reports tips: the
// probe name rule, the rounding older controllers need, and the tip reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/tip_table.h"
#include "link/reply_parsers.h"

// Controller versions whose tip values are rounded after every report.
constexpr bool needsTipRounding(int32_t controllerVersion) {
  return controllerVersion >= 300 && controllerVersion <= 469;
}

// Offsets above zero: + 0.0005 and cut to 3 decimals (inches) or + 0.005 and
// cut to 2 decimals (millimetres). The current tip error: + 0.0001 (inches) or
// + 0.0005 and cut to 3 decimals (millimetres).
void roundTipValues(TipTable& tips, double unitFactor);

// Tips 0..2 are named "Point Probe", "Ball Probe", "Custom #1"; tip 3 takes
// the probe library's name when it reported one, else "Custom #2". The name
// is cut to 29 characters.
void applyProbeName(TipTable& tips, const std::optional<std::string>& libraryName);

// Stores a tip reply: tip n's offsets and error, and the current tip error when
// n is the current tip. A reply naming a tip above 3 changes nothing (false).
bool storeTipReply(TipTable& tips, const TipReply& reply);
