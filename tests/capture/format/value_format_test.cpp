/*
 * Pins the exact text the formatter gives for each kind of value: sign, zero padding, decimals and
 * unit suffix. The units reach it either as an explicit choice or through the controller's label
 * and factor in the settings record.
 */
#include <gtest/gtest.h>

#include "capture/value_format.h"
#include "config/settings_record.h"

namespace {

using capture::Quantity;

struct FormatCase {
  Quantity quantity;
  float value;
  bool millimetres;
  // UTF-16, so the degree sign is one unit whatever the source encoding.
  const char16_t* expected;
};

TEST(ValueFormat, EveryQuantityInBothUnits) {
  const FormatCase cases[] = {
      {Quantity::X, 1.0f, false, u"+0001.0000\" "},
      {Quantity::Y, -0.25f, false, u"-0000.2500\" "},
      {Quantity::Z, 25.4f, true, u"+00025.400mm"},
      {Quantity::X, -1234.5678f, true, u"-01234.568mm"},
      {Quantity::X, 123456.0f, true, u"+123456.000mm"},  // wider than ten: never cut
      {Quantity::A, -12.5f, false, u"-012.50000\u00B0"},
      {Quantity::C, 180.0f, true, u"+180.00000\u00B0"},
      {Quantity::I, -1.0f, false, u"-1.0000000"},
      {Quantity::K, 0.5f, true, u"+0.5000000"},
      {Quantity::BarLength, 2.5f, false, u"+0002.5000\" "},
      {Quantity::HalfRange, 2.5f, true, u"+0002.5000mm"},  // four decimals in both units
      {Quantity::Temperature, 20.25f, false, u"+0020.2500\u00B0"},
  };
  for (const FormatCase& c : cases) {
    const capture::Units units = c.millimetres ? capture::millimetreUnits() : capture::inchUnits();
    EXPECT_EQ(capture::formatValue(c.quantity, c.value, units), QString::fromUtf16(c.expected))
        << int(c.quantity) << " " << c.value;
  }
}

TEST(ValueFormat, ReadoutValuesAreTwelveCharactersWithTheDegreeSignAsOne) {
  // Sign, three digits, point, five decimals and the degree sign make 11; in UTF-8 the degree sign
  // alone would take two bytes.
  EXPECT_EQ(capture::formatValue(Quantity::A, 359.99999f, capture::inchUnits()).size(), 11);
  EXPECT_EQ(capture::formatValue(Quantity::X, -99.0f, capture::inchUnits()).size(), 12);
}

TEST(ValueFormat, MillimetreFormFromAFactorOf25) {
  SettingsRecord settings;
  settings.controller.unitLabel = "mm";
  settings.controller.unitFactor = 25.0;
  // The factor selects the form without scaling the value: 1 stays 1, with three decimals here and
  // four at 24.99.
  EXPECT_EQ(capture::formatValue(Quantity::X, 1.0f, settings), "+00001.000mm");
  settings.controller.unitFactor = 24.99;
  settings.controller.unitLabel = "\" ";
  EXPECT_EQ(capture::formatValue(Quantity::X, 1.0f, settings), "+0001.0000\" ");
}

}  // namespace
