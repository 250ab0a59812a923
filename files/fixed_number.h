// Fixed-point number text as printf's "%f" conversions write it, without the
// cost of a format string per number (translations write millions of them).
#pragma once

#include <string>

namespace files {

struct FixedFormat {
  int precision = 6;     // digits after the point
  int width = 0;         // minimum field width
  bool plus = false;     // '+' before non-negative values
  bool zeroPad = false;  // pad with zeros after the sign instead of blanks before it
};

// Appends value as std::snprintf with "%<flags><width>.<precision>f" would
// write it for the value promoted to double (same rounding, same "-0.0000").
void appendFixed(std::string& out, float value, const FixedFormat& format);

}  // namespace files
