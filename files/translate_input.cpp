/*
 * Turns the text of a measurement file into typed values. LineReader cuts the device's bytes into
 * lines; the header line goes to parseTranslateHeader, whose optionVoltages result tells
 * parseTranslateLine whether to look for two further numbers. The parsers keep no state and work
 * on views, so they copy no text. A line handed out by LineReader points into its buffer and is
 * valid only until the next call of next().
 */
#include "files/translate_input.h"

#include <QIODevice>
#include <charconv>
#include <cmath>

namespace files {

namespace {

// The same six characters as isspace in the C locale, but independent of the locale and well
// defined for negative char values.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void skipBlanks(std::string_view& text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  text.remove_prefix(i);
}

// Consumes the word from text: "  12 3" gives "12" and leaves " 3". An empty result means that no
// word was left.
std::string_view takeWord(std::string_view& text) {
  skipBlanks(text);
  size_t i = 0;
  while (i < text.size() && !isBlank(text[i])) ++i;
  const std::string_view word = text.substr(0, i);
  text.remove_prefix(i);
  return word;
}

// The plain decimal form "+0001.2345" of a point line with few enough digits
// that a float division gives the correctly rounded value (both operands are
// exact floats: at most 24 bits of digits and 10^k with k <= 10).
bool readPlainDecimal(std::string_view word, float& value) {
  // The word must not be empty, which readNumber checks first. A false result only means that the
  // general parser has to decide.
  size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  std::uint64_t digits = 0;
  int decimals = 0, count = 0;
  bool point = false;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros count too; 18 digits cannot overflow the 64-bit sum.
      if (++count > 18) return false;
      // "+0001.2345" collects 12345 with 4 decimals, and 12345 / 10^4 gives 1.2345.
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0 || digits > (1u << 24) || decimals > 10) return false;
  constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const float magnitude = static_cast<float>(digits) / powers[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// A whole word as a finite number ("+0001.2345", "-2", "1e3").
bool readNumber(std::string_view word, float& value) {
  if (word.empty()) return false;
  if (readPlainDecimal(word, value)) return true;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  if (*first == '+') {
    ++first;
    // from_chars takes no leading plus, so it is skipped above. A second sign is refused here, or
    // "+-2" would pass as -2.
    if (first == last || *first == '-' || *first == '+') return false;
  }
  float parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  // Rejects trailing text as in "1.5mm", values beyond float such as "1e99", and the words "inf"
  // and "nan", which from_chars accepts.
  if (error != std::errc() || end != last || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

TranslateHeader parseTranslateHeader(std::string_view line) {
  TranslateHeader header;
  // Text mode counts the line break as one character.
  header.optionVoltages = line.size() + 1 > 71;
  std::string_view rest = line;
  takeWord(rest);
  skipBlanks(rest);
  if (!rest.empty() && rest.front() == 'X') {
    rest.remove_prefix(1);
    // Blanks after the X are skipped, so "Xmm" and "X mm" both give millimetres. The comparison is
    // case-sensitive.
    const std::string_view unit = takeWord(rest);
    header.millimetres = unit.substr(0, 2) == "mm";
  }
  return header;
}

TranslateLineKind parseTranslateLine(std::string_view line, bool optionVoltages,
                                     TranslatePoint& point) {
  std::string_view rest = line;
  const std::string_view first = takeWord(rest);
  if (first.empty()) return TranslateLineKind::Blank;
  if (first.substr(0, 3) == "REM") return TranslateLineKind::Remark;
  // Nine digits reach at most 999999999, which fits 32 bits; ten could overflow. Leading zeros
  // count as digits here.
  if (first.size() > 9) return TranslateLineKind::Unreadable;
  std::int32_t index = 0;
  for (char c : first) {
    if (c < '0' || c > '9') return TranslateLineKind::Unreadable;
    index = index * 10 + (c - '0');
  }
  // Filled separately so that the caller's point stays untouched unless the whole line is good.
  TranslatePoint read;
  read.index = index;
  float* const fields[] = {&read.x, &read.y, &read.z, &read.a, &read.b, &read.c};
  for (float* field : fields) {
    // A missing coordinate gives an empty word, which readNumber refuses.
    if (!readNumber(takeWord(rest), *field)) return TranslateLineKind::Unreadable;
  }
  if (optionVoltages) {
    for (float* field : {&read.opt1, &read.opt2}) {
      const std::string_view word = takeWord(rest);
      if (word.empty()) break;
      if (!readNumber(word, *field)) return TranslateLineKind::Unreadable;
    }
  }
  point = read;
  return TranslateLineKind::Point;
}

bool LineReader::fill() {
  if (atEnd_ || failed_) return false;
  // Drops the lines already handed out. This moves start_ to 0, so callers must keep positions
  // relative to start_ across the call.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  constexpr size_t chunk = 1 << 16;
  const size_t old = buffer_.size();
  buffer_.resize(old + chunk);
  const qint64 got = device_.read(buffer_.data() + old, static_cast<qint64>(chunk));
  if (got < 0) {
    failed_ = true;
    buffer_.resize(old);
    return false;
  }
  buffer_.resize(old + static_cast<size_t>(got));
  if (got == 0) atEnd_ = true;
  return got > 0;
}

void LineReader::skipRestOfLine() {
  // Relies on next() having found no line break in the buffer; the kept part stays and the rest is
  // read into a separate chunk.
  buffer_.resize(start_ + kMaxLineBytes);
  std::string chunk(1 << 16, '\0');
  while (!atEnd_ && !failed_) {
    const qint64 got = device_.read(chunk.data(), static_cast<qint64>(chunk.size()));
    if (got < 0) {
      failed_ = true;
    } else if (got == 0) {
      atEnd_ = true;
    } else {
      const std::string_view read(chunk.data(), static_cast<size_t>(got));
      const size_t newline = read.find('\n');
      if (newline != std::string_view::npos) {
        // The line break is kept along with what follows it, so next() ends the line normally and
        // later lines are not lost.
        buffer_.append(read.substr(newline));
        return;
      }
    }
  }
}

bool LineReader::next(std::string_view& line) {
  size_t searchFrom = start_;
  for (;;) {
    const size_t newline = buffer_.find('\n', searchFrom);
    if (newline != std::string::npos) {
      size_t end = newline;
      if (end > start_ && buffer_[end - 1] == '\r') --end;
      line = std::string_view(buffer_).substr(start_, end - start_);
      start_ = newline + 1;
      return true;
    }
    if (buffer_.size() - start_ > kMaxLineBytes) {
      skipRestOfLine();
      searchFrom = start_ + kMaxLineBytes;
      continue;
    }
    // Kept relative to start_ because fill() may move it: with start_ 100 and 500 bytes buffered,
    // the search resumes at 400 after start_ becomes 0, without rescanning.
    const size_t scanned = buffer_.size() - start_;
    if (!fill()) break;
    searchFrom = start_ + scanned;
  }
  // After a read error the unfinished last line is withheld, so that a cut number is not taken for
  // a whole one.
  if (failed_ || start_ >= buffer_.size()) return false;
  size_t end = buffer_.size();
  if (buffer_[end - 1] == '\r') --end;
  line = std::string_view(buffer_).substr(start_, end - start_);
  start_ = buffer_.size();
  return true;
}

}  // namespace files
