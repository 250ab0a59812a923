// Reading a measurement file for translation: the header's unit and option
// columns, and each further line as a point, a remark or something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QIODevice;

namespace files {

struct TranslateHeader {
  bool millimetres = false;     // the word after "X" begins with "mm"
  bool optionVoltages = false;  // longer than 71 characters with its line break
};

TranslateHeader parseTranslateHeader(std::string_view line);

struct TranslatePoint {
  std::int32_t index = 0;
  float x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;
  float opt1 = 0, opt2 = 0;
};

enum class TranslateLineKind {
  Point,
  Remark,      // first word begins with "REM"
  Blank,       // no first word: skipped
  Unreadable,  // neither: the first word is no index, or a coordinate is no number
};

// Reads one line (without its line break). A point needs an index of digits
// and six finite numbers X Y Z A B C; with option voltages two more follow,
// taken as 0 when they are missing.
TranslateLineKind parseTranslateLine(std::string_view line, bool optionVoltages,
                                     TranslatePoint& point);

// Lines from a device without their LF or CR LF; a last line without a line
// break is taken as well. A line is kept in its first kMaxLineBytes bytes (the
// rest up to its line break is skipped), so input without line breaks, however
// long, never needs more memory than that.
class LineReader {
 public:
  static constexpr size_t kMaxLineBytes = 1 << 20;

  explicit LineReader(QIODevice& device) : device_(device) {}
  // False at the end of the input or when the device fails (see failed()).
  bool next(std::string_view& line);
  bool failed() const { return failed_; }

 private:
  bool fill();
  // The current line is longer than kMaxLineBytes: drops the rest of it.
  void skipRestOfLine();

  QIODevice& device_;
  std::string buffer_;
  size_t start_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

}  // namespace files
