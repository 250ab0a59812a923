/*
 * Turns calibration replies into tip-table values and prepares the numbers that go the other way.
 * A reply is parsed completely and applied to a copy of the table, which replaces the caller's
 * only at the end, so a failure leaves the table untouched. The command builder and the parser for
 * typed numbers return nothing when their input is out of range.
 */
#include "probes/calibration_reply.h"

#include <cmath>
#include <cstdio>

#include "link/reply_parsers.h"
#include "link/reply_scanner.h"
#include "link/tip_values.h"

CalibrationReplyOutcome applyCalibrationReply(TipTable& tips, std::string_view reply,
                                              int32_t controllerVersion, double unitFactor) {
  CalibrationReplyOutcome out;
  ReplyScanner scan(checkedReplyText(reply));
  if (!scan.readInt(out.status)) return out;
  if (hasFaultCode(out.status)) {
    out.kind = CalibrationReplyOutcome::Kind::fault;
    return out;
  }
  float error = 0, x = 0, y = 0, z = 0;
  // The single reads aren't tested; the field count is, and it must be 5: the status and four
  // values.
  scan.readFloat(error);
  scan.readFloat(x);
  scan.readFloat(y);
  scan.readFloat(z);
  if (scan.fields() != 5) return out;
  if (tips.currentTip < 0 || tips.currentTip > 3) return out;

  // With a factor of 25.4, an offset of 0.5 from version 350 is stored as 12.7, while version 400
  // has its values taken as they are.
  const bool inchReply = controllerVersion >= 300 && controllerVersion <= 369;
  const double scale = inchReply ? unitFactor : 1.0;
  TipTable next = tips;
  auto& offsets = next.tipOffsets[tips.currentTip];
  offsets = {static_cast<float>(x * scale), static_cast<float>(y * scale),
             static_cast<float>(z * scale)};
  next.currentTipError = static_cast<float>(error * scale);
  next.reportedTipOffsets[tips.currentTip] = offsets;
  next.reportedTipErrors[tips.currentTip] = next.currentTipError;
  next.reportedTipErrorKnown[tips.currentTip] = true;
  if (needsTipRounding(controllerVersion)) roundTipValues(next, unitFactor);
  // Copied after the rounding, so the tip's stored error and the current error are the same
  // number.
  next.tipErrors[tips.currentTip] = next.currentTipError;
  tips = next;
  out.kind = CalibrationReplyOutcome::Kind::applied;
  return out;
}

std::optional<std::string> sphereCalibrationCommand(double tipDiameterInches, double unitFactor) {
  if (!(std::isfinite(tipDiameterInches) && tipDiameterInches >= 0.0 &&
        tipDiameterInches <= kMaxTipDiameter))
    return std::nullopt;
  char text[32];
  // A 0.25 inch ball gives 0.125 + 0.5 = 0.625, so the command is "_B00.6250" with a factor of 1
  // and "_B15.8750" with 25.4.
  std::snprintf(text, sizeof text, "_B%07.4lf", (tipDiameterInches / 2.0 + 0.5) * unitFactor);
  return std::string(text);
}

std::optional<double> parseBoundedNumber(std::string_view text, double limit, bool zeroAllowed) {
  // strtod() needs a terminated string, which a string view does not promise.
  std::string copy(text);
  const char* begin = copy.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // After the number only blanks may follow: "1.5 " passes, "1.5x" does not. Text without a number
  // fails the same way, because end then stays at its first character.
  if (!end || *end != '\0' || !std::isfinite(v) || v < 0.0 || (v == 0.0 && !zeroAllowed) ||
      v > limit)
    return std::nullopt;
  return v;
}
