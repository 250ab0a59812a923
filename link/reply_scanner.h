// Reads a controller reply field by field the way a scanf-style format with
// blank separators does: every read first skips any run of white space (line
// ends included), a number takes as many characters as form one, and the first
// failed conversion stops the scan (every later read fails too). Words are cut
// to their field instead of overrunning it, and the text is never read past its
// end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ReplyScanner {
 public:
  explicit ReplyScanner(std::string_view text);

  bool readInt(int32_t& value);    // %d
  bool readUInt(uint32_t& value);  // %u
  bool readHex(uint32_t& value);   // %lx into 32 bits
  bool readFloat(float& value);    // %f
  bool readDouble(double& value);  // %lf
  bool readChar(char& value);      // " %c"
  // %s into a field of `capacity` bytes: the whole word is consumed, at most
  // capacity - 1 characters are kept, and the field is always terminated.
  bool readWord(char* field, std::size_t capacity);
  bool skipInt();    // %*d
  bool skipFloat();  // %*f
  bool skipWord();   // %*s

  // Number of values stored so far (skips do not count).
  int fields() const { return fields_; }
  bool failed() const { return failed_; }

 private:
  // Marks the scan failed; false.
  bool fail();
  bool skipSpace();
  bool scanInt(int64_t& value);
  bool scanUnsigned(uint64_t& value, int base);
  bool scanReal(double& value, bool single, float* singleValue);
  bool readUnsigned(uint32_t& value, int base);

  std::string text_;  // NUL-terminated copy
  std::size_t pos_ = 0;
  int fields_ = 0;
  bool failed_ = false;
};
