/*
 * Builds display texts by choosing a printf format for the quantity and adding the unit label or
 * degree sign where one belongs. The value is printed as given: the units select decimals and
 * label and convert nothing. The overload taking settings builds its Units from them and calls the
 * other.
 */
#include "capture/value_format.h"

#include <cstdio>

#include "config/settings_record.h"
#include "resources/string_table.h"
#include "geometry/units.h"

namespace capture {

namespace {

QString degreeSign() {
  const QString sign = res::loadText(res::text::degreeSign);
  return sign.isEmpty() ? QString(QChar(0x00B0)) : sign;
}

QString printed(const char* format, float value) {
  char text[64];
  std::snprintf(text, sizeof text, format, double(value));
  return QString::fromLatin1(text);
}

bool millimetres(const Units& units) {
  return isMillimetres(units.unitFactor);
}

}  // namespace

Units unitsOf(const SettingsRecord& settings) {
  return Units{settings.controller.unitFactor,
               QString::fromLatin1(settings.controller.unitLabel.c_str())};
}

Units inchUnits() {
  return Units{1.0, QStringLiteral("\" ")};
}

Units millimetreUnits() {
  return Units{kMillimetresPerInch, QStringLiteral("mm")};
}

QString formatValue(Quantity quantity, float value, const Units& units) {
  switch (quantity) {
    case Quantity::X:
    case Quantity::Y:
    case Quantity::Z:
      // Ten characters is a minimum: 1.5 gives +00001.500 in millimetres and +0001.5000 in inches,
      // and a longer number is not cut.
      return printed(millimetres(units) ? "%+010.3f" : "%+010.4f", value) + units.unitLabel;
    case Quantity::A:
    case Quantity::B:
    case Quantity::C:
      return printed("%+010.5f", value) + degreeSign();
    case Quantity::I:
    case Quantity::J:
    case Quantity::K:
      return printed("%+010.7f", value);
    case Quantity::BarLength:
    case Quantity::HalfRange:
      return printed("%+010.4f", value) + units.unitLabel;
    case Quantity::Temperature:
      return printed("%+010.4f", value) + degreeSign();
  }
  return QString();
}

QString formatValue(Quantity quantity, float value, const SettingsRecord& settings) {
  return formatValue(quantity, value, unitsOf(settings));
}

}  // namespace capture
