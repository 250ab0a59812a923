// Display texts of the position sample's values, and the unit rules that keep
// the sample consistent with the current unit.
#pragma once

#include <QString>

#include "link/position_sample.h"

struct SettingsRecord;

namespace capture {

enum class Quantity { X, Y, Z, A, B, C, I, J, K, BarLength, HalfRange, Temperature };

// The unit state the formats depend on.
struct Units {
  double unitFactor = 1.0;  // 1.0 inch, 25.4 millimetre
  QString unitLabel;        // the inch mark and a blank, or "mm"
};
Units unitsOf(const SettingsRecord& settings);
Units inchUnits();
Units millimetreUnits();

// The text of value shown as quantity: signed, zero-padded to ten characters,
// followed by the unit label (lengths) or the degree sign (angles, temperature).
QString formatValue(Quantity quantity, float value, const Units& units);
QString formatValue(Quantity quantity, float value, const SettingsRecord& settings);

// The two unit flags (UnitChangeFlags, beside the position sample). While
// units-change-pending is raised the readout and the capture display paint no
// values; units-changed makes the next readout refresh redraw everything and
// the buffer header be rebuilt.
inline bool valuesShown(const UnitChangeFlags& flags) {
  return !flags.unitsChangePending;
}

}  // namespace capture
