#include "files/fixed_number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace files {

namespace {

constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

void appendWithPrintf(std::string& out, double value, const FixedFormat& format) {
  char spec[24];
  std::snprintf(spec, sizeof spec, "%%%s%s%d.%df", format.plus ? "+" : "",
                format.zeroPad ? "0" : "", format.width, format.precision);
  char text[512];
  const int length = std::snprintf(text, sizeof text, spec, value);
  if (length > 0) out.append(text, static_cast<size_t>(length));
}

}  // namespace

void appendFixed(std::string& out, float value, const FixedFormat& format) {
  const double v = value;
  // A float has 24 significant bits and 10^p = 5^p * 2^p with 5^9 < 2^21, so
  // |v| * 10^p is exact in a double; rounding it to an integer in the current
  // rounding mode is exactly what printf does with the decimal expansion.
  if (format.precision < 0 || format.precision > 9 || !std::isfinite(v) || std::fabs(v) >= 1e9) {
    appendWithPrintf(out, v, format);
    return;
  }
  const bool negative = std::signbit(v);
  std::uint64_t scaled =
      static_cast<std::uint64_t>(std::nearbyint(std::fabs(v) * powersOfTen[format.precision]));

  char digits[32];  // written from the end
  int pos = sizeof digits;
  for (int i = 0; i < format.precision; ++i) {
    digits[--pos] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (format.precision > 0) digits[--pos] = '.';
  do {
    digits[--pos] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0);

  const int bodyLength = static_cast<int>(sizeof digits) - pos;
  const bool hasSign = negative || format.plus;
  const int padding = format.width - bodyLength - (hasSign ? 1 : 0);
  if (padding > 0 && !format.zeroPad) out.append(static_cast<size_t>(padding), ' ');
  if (hasSign) out.push_back(negative ? '-' : '+');
  if (padding > 0 && format.zeroPad) out.append(static_cast<size_t>(padding), '0');
  out.append(digits + pos, static_cast<size_t>(bodyLength));
}

}  // namespace files
