/*
 * Turns a reply text into numbers, characters and words by moving one cursor, pos_, forward
 * through an owned copy of the text. The number readers rest on scanInt, scanUnsigned and
 * scanReal, which work on a local position and commit it to pos_ only once a number was found. A
 * miss latches failed_, which skipSpace tests first, so later reads return false and leave their
 * outputs untouched. Callers therefore read the fields in the order the reply holds them.
 */
#include "link/reply_scanner.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Steps over a sign at `p` (which is inside the text); true for a minus.
bool skipSign(std::string_view text, std::size_t& p) {
  if (text[p] != '+' && text[p] != '-') return false;
  return text[p++] == '-';
}

}  // namespace

ReplyScanner::ReplyScanner(std::string_view text) : text_(text) {}

bool ReplyScanner::fail() {
  failed_ = true;
  return false;
}

// Reaching the end of the text counts as a failure, so after true the callers may index
// text_[pos_] without a check of their own.
bool ReplyScanner::skipSpace() {
  if (failed_) return false;
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return fail();
  return true;
}

bool ReplyScanner::scanInt(int64_t& value) {
  if (!skipSpace()) return false;
  std::size_t p = pos_;
  const bool negative = skipSign(text_, p);
  if (p >= text_.size() || !isDigit(text_[p])) return fail();
  int64_t magnitude = 0;
  constexpr int64_t limit = int64_t{1} << 40;  // far beyond any 32-bit value
  while (p < text_.size() && isDigit(text_[p])) {
    // Past the limit, digits are still consumed but no longer added, so a long run can neither
    // overflow nor leave a tail for the next field.
    if (magnitude < limit) magnitude = magnitude * 10 + (text_[p] - '0');
    ++p;
  }
  pos_ = p;
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ReplyScanner::scanUnsigned(uint64_t& value, int base) {
  if (!skipSpace()) return false;
  std::size_t p = pos_;
  const bool negative = skipSign(text_, p);
  // The prefix is skipped only when a hex digit follows it: "0x1F" gives 31, while "0xZ" reads as
  // 0 and leaves the cursor on the x.
  if (base == 16 && p + 1 < text_.size() && text_[p] == '0' &&
      (text_[p + 1] == 'x' || text_[p + 1] == 'X') && p + 2 < text_.size() &&
      isHexDigit(text_[p + 2]))
    p += 2;
  auto digitOk = [&](char c) { return base == 16 ? isHexDigit(c) : isDigit(c); };
  if (p >= text_.size() || !digitOk(text_[p])) return fail();
  uint64_t magnitude = 0;
  while (p < text_.size() && digitOk(text_[p])) {
    const char c = text_[p];
    // Setting bit 0x20 folds upper case to lower: 'B' becomes 98, and 98 - 97 + 10 = 11.
    const unsigned digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    // Keep the low 32 bits exactly (as a 32-bit conversion wraps) without overflow.
    magnitude = (magnitude * base + digit) & 0xFFFFFFFFull;
    ++p;
  }
  pos_ = p;
  // A minus gives the 32-bit two's complement, so "-1" is stored as 0xFFFFFFFF.
  value = negative ? (~magnitude + 1) & 0xFFFFFFFFull : magnitude;
  return true;
}

bool ReplyScanner::scanReal(double& value, bool single, float* singleValue) {
  if (!skipSpace()) return false;
  std::size_t p = pos_;
  const bool negative = skipSign(text_, p);
  // Digits or a point must follow: words like "inf" or "nan" are not numbers here.
  if (p >= text_.size() || !(isDigit(text_[p]) || text_[p] == '.')) return fail();
  // from_chars does not accept a leading plus, so it starts behind the sign, which is applied
  // afterwards.
  const char* first = text_.data() + p;
  const char* last = text_.data() + text_.size();
  std::from_chars_result result;
  if (single) {
    float f = 0.0f;
    result = std::from_chars(first, last, f, std::chars_format::general);
    value = f;
    if (singleValue && result.ec == std::errc()) *singleValue = negative ? -f : f;
  } else {
    double d = 0.0;
    result = std::from_chars(first, last, d, std::chars_format::general);
    value = d;
  }
  // A number outside the type's range is an error too: 1e39 fails as a float but reads as a
  // double.
  if (result.ec != std::errc() || result.ptr == first || !std::isfinite(value)) return fail();
  if (negative) value = -value;
  pos_ = static_cast<std::size_t>(result.ptr - text_.data());
  return true;
}

bool ReplyScanner::readInt(int32_t& value) {
  int64_t v = 0;
  if (!scanInt(v)) return false;
  // Out-of-range values are clamped here, unlike the unsigned reads, which wrap: 3000000000 is
  // stored as 2147483647.
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
  value = static_cast<int32_t>(v);
  ++fields_;
  return true;
}

bool ReplyScanner::readUnsigned(uint32_t& value, int base) {
  uint64_t v = 0;
  if (!scanUnsigned(v, base)) return false;
  value = static_cast<uint32_t>(v);
  ++fields_;
  return true;
}

bool ReplyScanner::readUInt(uint32_t& value) {
  return readUnsigned(value, 10);
}

bool ReplyScanner::readHex(uint32_t& value) {
  return readUnsigned(value, 16);
}

bool ReplyScanner::readFloat(float& value) {
  double d = 0.0;
  float f = 0.0f;
  if (!scanReal(d, true, &f)) return false;
  value = f;
  ++fields_;
  return true;
}

bool ReplyScanner::readDouble(double& value) {
  double d = 0.0;
  if (!scanReal(d, false, nullptr)) return false;
  value = d;
  ++fields_;
  return true;
}

bool ReplyScanner::readChar(char& value) {
  if (!skipSpace()) return false;
  value = text_[pos_++];
  ++fields_;
  return true;
}

bool ReplyScanner::readWord(char* field, std::size_t capacity) {
  if (!skipSpace()) return false;
  std::size_t kept = 0;
  while (pos_ < text_.size() && !isSpace(text_[pos_])) {
    // One byte stays free for the terminator: with capacity 4, "ABCDEF" is kept as "ABC".
    if (kept + 1 < capacity) field[kept++] = text_[pos_];
    ++pos_;
  }
  if (capacity > 0) field[kept] = '\0';
  ++fields_;
  return true;
}

bool ReplyScanner::skipInt() {
  int64_t v = 0;
  return scanInt(v);
}

// Scans as double, so it can pass over a number that readFloat would refuse.
bool ReplyScanner::skipFloat() {
  double d = 0.0;
  return scanReal(d, false, nullptr);
}

bool ReplyScanner::skipWord() {
  if (!skipSpace()) return false;
  while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
  return true;
}
