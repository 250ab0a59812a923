// The capture settings that are lengths "in the current unit": when the
// controller's unit changes while the program runs they are converted with the
// position sample, so a 0.25 inch stream resolution becomes 6.35 mm and not
// 0.25 mm.
#pragma once

#include "config/settings_record.h"

namespace config {

// Converts a single-precision length in double precision, as the sample is.
inline float convertedLength(float value, bool toMillimetres) {
  return static_cast<float>(toMillimetres ? double(value) * 25.4 : double(value) / 25.4);
}

// STREAM, the locked-plane begin, increment and end, and the user plane's
// translation.
inline void convertCaptureLengths(SettingsRecord& s, bool toMillimetres) {
  for (float* v :
       {&s.user.streamResolution, &s.user.rangeBegin, &s.user.rangeEnd, &s.user.increment})
    *v = convertedLength(*v, toMillimetres);
  const double factor = toMillimetres ? 25.4 : 1.0 / 25.4;
  s.user.userPlane.translation = s.user.userPlane.translation * factor;
}

}  // namespace config
