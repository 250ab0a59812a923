// What a calibration reply (_W, _B) does to the tip table: read whole, then
// rounded and converted as the controller version needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/tip_table.h"

struct CalibrationReplyOutcome {
  enum class Kind { applied, fault, unreadable } kind = Kind::unreadable;
  int32_t status = 0;  // the leading status word (for the fault report)
};

// "status  error  X  Y  Z": the current tip's new error and offsets. Nothing is
// stored unless all four values were read and the status has no fault code.
// Versions 300..369 answer in inches: the values are converted to the unit
// factor first and rounded after, so no precision is lost to the conversion;
// versions 300..469 are rounded as every tip report is.
CalibrationReplyOutcome applyCalibrationReply(TipTable& tips, std::string_view reply,
                                              int32_t controllerVersion, double unitFactor);

// "_B%07.4lf": the sum of the probe-ball radius and the one-inch sphere's radius
// in the current unit. nullopt for a diameter that is not finite or not within
// 0 <= d <= kMaxTipDiameter inches (0: a point probe): such a command is never sent.
inline constexpr double kMaxTipDiameter = 2.0;
std::optional<std::string> sphereCalibrationCommand(double tipDiameterInches, double unitFactor);

// A typed length or diameter, read strictly: the whole text is one finite
// number with 0 < value <= limit (0 <= value with zeroAllowed: a point probe
// has no ball). nullopt otherwise (the old value stays).
std::optional<double> parseBoundedNumber(std::string_view text, double limit,
                                         bool zeroAllowed = false);
