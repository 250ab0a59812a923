/*
 * Builds the output text of the line-oriented formats by appending to a string the caller owns.
 * For one file the header comes first, then records and remarks in input order, then the trailer,
 * which closes what the header opened. Nothing is remembered between calls, so the caller passes
 * the same format and input header throughout and says at the end whether a point was written. For
 * IGES these functions append nothing.
 */
#include "files/translate_records.h"

#include <cmath>

#include "files/fixed_number.h"
#include "geometry/units.h"

namespace files {

namespace {

constexpr std::string_view eol = "\r\n";

// 1.5 becomes "+0001.5000". The width is a minimum: 12345.5 takes 11 characters and pushes the
// following columns right.
constexpr FixedFormat coordinate{4, 10, true, true};  // "%+010.4f"
// Direction components lie within -1 and 1, so sign, digit, point and seven decimals fill the ten
// columns exactly.
constexpr FixedFormat component{7, 10, true, true};   // "%+010.7f"
// The shortest result, such as "+0.0000", already has seven characters, so the width of 5 never
// pads.
constexpr FixedFormat voltage{4, 5, true, true};      // "%+05.4f"
constexpr FixedFormat plain{6, 0, false, false};      // "%f"
constexpr FixedFormat acl{5, 7, false, false};        // "%7.5f"

// The cast needs an index that is not negative, which parseTranslateLine ensures by accepting
// digits only. 7 becomes "0007", 12345 stays whole.
void appendIndex(std::string& out, std::int32_t index) {  // "%04d"
  appendUnsigned(out, static_cast<unsigned long long>(index), 4, '0');
}

void appendCoordinateTitles(std::string& out, const TranslateHeader& input) {
  // The inch mark carries a blank to be as wide as "mm", so the titles stay in the same columns
  // for both units.
  const char* unit = input.millimetres ? "mm" : "\" ";
  out += "Index     X";
  out += unit;
  out += "        Y";
  out += unit;
  out += "        Z";
  out += unit;
}

void appendField(std::string& out, float value, const FixedFormat& format) {
  appendFixed(out, value, format);
  out.push_back(' ');
}

// Needs no leading blank, since appendField has left one after the last number.
void appendVoltages(std::string& out, const TranslateHeader& input, const TranslatePoint& point) {
  if (!input.optionVoltages) return;
  appendFixed(out, point.opt1, voltage);
  out.push_back(' ');
  appendFixed(out, point.opt2, voltage);
}

}  // namespace

// This is the Z axis after turning by A about Z and B about X, the third column of zxzRotation in
// geometry/coord_system.cpp. B = 0 gives (0, 0, 1) whatever A is; A = 90 and B = 90 give (1, 0, 0)
// up to rounding. The length is 1.
Direction intoPartDirection(float aDegrees, float bDegrees) {
  const double a = aDegrees * kDegreesToRadians;
  const double b = bDegrees * kDegreesToRadians;
  return {static_cast<float>(std::sin(a) * std::sin(b)),
          static_cast<float>(-std::cos(a) * std::sin(b)), static_cast<float>(std::cos(b))};
}

Direction outOfPartDirection(float aDegrees, float bDegrees) {
  const Direction into = intoPartDirection(aDegrees, bDegrees);
  return {-into.i, -into.j, -into.k};
}

void appendUnsigned(std::string& out, unsigned long long value, int width, char fill) {
  char digits[24];
  // Digits are written from the end of the array backwards; 24 places hold the 20 digits of the
  // largest 64-bit value.
  int pos = sizeof digits;
  // The loop body runs at least once, so that 0 gives "0" and not an empty text.
  do {
    digits[--pos] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const int length = static_cast<int>(sizeof digits) - pos;
  // A number wider than the column is written whole, never cut: 42 in width 4 with '0' gives
  // "0042", 12345 gives "12345".
  if (width > length) out.append(static_cast<size_t>(width - length), fill);
  out.append(digits + pos, static_cast<size_t>(length));
}

void appendTranslateHeader(std::string& out, TranslateFormat format, const TranslateHeader& input,
                           double unitFactor, std::string_view partNumber) {
  switch (format) {
    case TranslateFormat::XyzAbc:
      appendCoordinateTitles(out, input);
      out += "     A(deg)     B(deg)     C(deg)";
      // Depends on the same flag as appendVoltages, so the titles and the data columns appear
      // together.
      if (input.optionVoltages) out += "   Opt1(V) Opt2(V)";
      out += eol;
      break;
    case TranslateFormat::XyzIjkIntoPart:
    case TranslateFormat::XyzIjkOutOfPart:
      appendCoordinateTitles(out, input);
      out += format == TranslateFormat::XyzIjkIntoPart ? "        Ii         Ij         Ik"
                                                       : "        Oi         Oj         Ok";
      if (input.optionVoltages) out += "    Opt1(V) Opt2(V)";
      out += eol;
      break;
    case TranslateFormat::XyzOnly:
      appendCoordinateTitles(out, input);
      if (input.optionVoltages) out += "   Opt1(V) Opt2(V)";
      out += eol;
      break;
    case TranslateFormat::Special:
      // The threshold only separates two cases: a factor of 1.0 gives "UNIT25.4", a factor of 25.4
      // gives "UNIT1.0".
      out += unitFactor < 2.0 ? "UNIT25.4" : "UNIT1.0";
      out += eol;
      out += "COL 1\r\nLAY000\r\n";
      break;
    case TranslateFormat::Dxf:
      // Opens the ENTITIES section, which stays open for the points until appendTranslateTrailer
      // writes ENDSEC.
      out += "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
      break;
    case TranslateFormat::Acl:
      if (!partNumber.empty()) {
        out += "PARTNO ";
        out += partNumber;
        out += eol;
      }
      break;
    case TranslateFormat::Iges:
      break;
  }
}

void appendTranslateRecord(std::string& out, TranslateFormat format, const TranslateHeader& input,
                           const TranslatePoint& point) {
  switch (format) {
    case TranslateFormat::XyzAbc:
      appendIndex(out, point.index);
      out.push_back(' ');
      for (float v : {point.x, point.y, point.z, point.a, point.b, point.c})
        appendField(out, v, coordinate);
      appendVoltages(out, input, point);
      out += eol;
      break;
    case TranslateFormat::XyzIjkIntoPart:
    case TranslateFormat::XyzIjkOutOfPart: {
      // The two formats share the layout and differ only in the sign of the direction.
      const Direction d = format == TranslateFormat::XyzIjkIntoPart
                              ? intoPartDirection(point.a, point.b)
                              : outOfPartDirection(point.a, point.b);
      appendIndex(out, point.index);
      out.push_back(' ');
      for (float v : {point.x, point.y, point.z}) appendField(out, v, coordinate);
      for (float v : {d.i, d.j, d.k}) appendField(out, v, component);
      appendVoltages(out, input, point);
      out += eol;
      break;
    }
    case TranslateFormat::XyzOnly:
      appendIndex(out, point.index);
      out.push_back(' ');
      for (float v : {point.x, point.y, point.z}) appendField(out, v, coordinate);
      appendVoltages(out, input, point);
      out += eol;
      break;
    case TranslateFormat::Special:
      // Only the position is written; the angles and option voltages have no place in this format.
      out += "XYZ";
      appendFixed(out, point.x, plain);
      out.push_back(' ');
      appendFixed(out, point.y, plain);
      out.push_back(' ');
      appendFixed(out, point.z, plain);
      out += eol;
      break;
    case TranslateFormat::Dxf:
      // DXF alternates group codes and values: 0 starts the POINT entity, 8 gives its layer, and
      // 10, 20 and 30 carry X, Y and Z.
      out += "0\r\nPOINT\r\n  8\r\n1\r\n 10\r\n";
      appendFixed(out, point.x, plain);
      out += "\r\n 20\r\n";
      appendFixed(out, point.y, plain);
      out += "\r\n 30\r\n";
      appendFixed(out, point.z, plain);
      out += eol;
      break;
    case TranslateFormat::Acl: {
      // ACL takes the direction out of the part, the opposite of intoPartDirection.
      const Direction d = outOfPartDirection(point.a, point.b);
      out += "GOTO/";
      bool first = true;
      for (float v : {point.x, point.y, point.z, d.i, d.j, d.k}) {
        // Commas stand between the six numbers only, with none after the slash or at the end.
        if (!first) out.push_back(',');
        first = false;
        appendFixed(out, v, acl);
      }
      out += eol;
      break;
    }
    case TranslateFormat::Iges:
      break;
  }
}

void appendTranslateRemark(std::string& out, TranslateFormat format, std::string_view line) {
  switch (format) {
    case TranslateFormat::XyzAbc:
    case TranslateFormat::XyzIjkIntoPart:
    case TranslateFormat::XyzIjkOutOfPart:
    case TranslateFormat::XyzOnly:
      out += line;
      out += eol;
      break;
    case TranslateFormat::Acl: {
      // After "REM" and its two blanks; "REM  " alone is an empty line, a
      // shorter remark has no sixth character and gives no line.
      if (line.size() < 5) break;
      // The length test above is needed because substr throws when the start lies beyond the end.
      // The five characters are dropped unseen: "REM  PROBE" gives "PROBE", but "REMARK 1" gives
      // "K 1".
      out += line.substr(5, 74);
      out += eol;
      break;
    }
    case TranslateFormat::Special:
    case TranslateFormat::Dxf:
    case TranslateFormat::Iges:
      break;
  }
}

void appendTranslateTrailer(std::string& out, TranslateFormat format, bool anyPoint) {
  switch (format) {
    case TranslateFormat::Dxf:
      // A DXF entity runs until the next group 0, so this colour group still belongs to the last
      // point and must come before ENDSEC.
      if (anyPoint) out += "  62\r\n7\r\n";
      out += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
      break;
    case TranslateFormat::Acl:
      out += "END\r\nFINI\r\n";
      break;
    default:
      break;
  }
}

}  // namespace files
