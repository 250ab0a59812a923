/*
 * Turns the text of the arm's replies into numbers. replyText and checkedReplyText give views into
 * the caller's buffer, not copies, so the buffer must stay alive while they are used. A
 * ReplyScanner then walks the text, and the order of the read calls must match the order of the
 * words in the reply. The record parsers replace their result only after a complete read; the
 * position, ball-bar and status parsers write as they go, so their callers must check the returned
 * value before using the numbers.
 */
#include "link/reply_parsers.h"

#include <cmath>
#include <cstring>

#include "link/reply_scanner.h"

namespace {

// Reads a record into a fresh copy with `read`; the copy replaces `record`
// only when the scan stored exactly `fields` values.
template <class Record, class Read>
bool readWhole(std::string_view text, int fields, Record& record, Read read) {
  ReplyScanner scan(text);
  Record fresh{};
  read(scan, fresh);
  // Too few values fail here, and the caller's record keeps its old contents.
  if (scan.fields() != fields) return false;
  record = fresh;
  return true;
}

}  // namespace

std::string_view replyText(const char* reply, std::size_t size) {
  // The search stops at size, so a buffer filled to the end without a terminator is taken whole.
  const void* end = std::memchr(reply, '\0', size);
  const std::size_t length =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - reply) : size;
  return std::string_view(reply, length);
}

std::string_view checkedReplyText(std::string_view text) {
  // A shorter text, even an empty one, comes back unchanged.
  return text.substr(0, kCheckedReplyChars);
}

bool parseStatusWord(std::string_view text, int32_t& status) {
  ReplyScanner scan(text);
  return scan.readInt(status);
}

std::size_t positionReplyMinimum(PositionCommand command) {
  switch (command) {
    case PositionCommand::P:
      return 74;
    case PositionCommand::K:
      return 90;
    case PositionCommand::F:
      return 96;
  }
  return 74;
}

bool parsePositionNumbers(std::string_view text, PositionCommand command, bool lockAngles,
                          PositionNumbers& n, int& fields) {
  ReplyScanner scan(text);
  scan.skipInt();
  scan.readFloat(n.x);
  scan.readFloat(n.y);
  scan.readFloat(n.z);
  if (lockAngles) {
    // The locked angles must still be stepped over, because the option values come after them.
    // n.a, n.b and n.c are not written.
    scan.skipFloat();
    scan.skipFloat();
    scan.skipFloat();
  } else {
    scan.readFloat(n.a);
    scan.readFloat(n.b);
    scan.readFloat(n.c);
  }
  const bool withOptions = command != PositionCommand::P;
  if (withOptions) {
    scan.readFloat(n.option1);
    scan.readFloat(n.option2);
  }
  fields = scan.fields();
  // The status word and skipped angles are not in this count: P needs 6 numbers, or 3 under the
  // lock; K and F need 8, or 5.
  const int expected = (lockAngles ? 3 : 6) + (withOptions ? 2 : 0);
  return fields == expected;
}

bool parseBallBarNumbers(std::string_view text, BallBarNumbers& n) {
  ReplyScanner scan(text);
  scan.skipInt();
  for (float* f : {&n.x, &n.y, &n.z, &n.a, &n.b, &n.c, &n.barLength, &n.temperature})
    scan.readFloat(*f);
  return scan.fields() == 8;
}

int32_t statusArmType(std::string_view text) {
  ReplyScanner scan(text);
  scan.skipInt();
  scan.skipWord();
  int32_t type = 0;
  // The type is the third word of the status reply; 0 stands for a reply where it cannot be read.
  return scan.readInt(type) ? type : 0;
}

int parseStatusReply(std::string_view text, StatusReply& r) {
  ReplyScanner scan(text);
  scan.readInt(r.status);
  // These five words include the arm type, which statusArmType reads separately.
  for (int w = 0; w < 5; ++w) scan.skipWord();
  scan.readFloat(r.version);
  scan.skipWord();
  scan.skipWord();
  scan.readWord(r.serialNumber.data(), r.serialNumber.size());
  scan.skipWord();
  scan.skipWord();
  scan.readWord(r.calibrationDate.data(), r.calibrationDate.size());
  scan.readInt(r.optionFlags);
  scan.readDouble(r.unitFactor);
  scan.readFloat(r.temperature);
  for (auto& tip : r.tipOffsets)
    for (float& v : tip) scan.readFloat(v);
  scan.readInt(r.currentTip);
  scan.readFloat(r.currentTipError);
  for (float& v : r.pose) scan.readFloat(v);
  // Success is not judged here: a short reply leaves r partly filled, and the count tells the
  // caller how far the scan got.
  return scan.fields();
}

int32_t controllerVersionNumber(float version) {
  // Rounding up after a factor just under 100 gives hundredths: 1.1 becomes 109.89, then 110. With
  // a factor of 100, the float nearest 1.1 lies slightly above it and would give 111.
  const double scaled = std::ceil(static_cast<double>(version) * 99.9);
  // Written as a negated range so that NaN, which fails both comparisons, also returns 0 and never
  // reaches the integer cast.
  if (!(scaled > -1e6 && scaled < 1e6)) return 0;
  return static_cast<int32_t>(scaled);
}

bool parsePortParameters(std::string_view text, PortParameters& p) {
  return readWhole(text, 4, p, [](ReplyScanner& scan, PortParameters& read) {
    scan.readInt(read.baud);
    scan.readChar(read.parity);
    scan.readInt(read.dataBits);
    scan.readInt(read.stopBits);
  });
}

bool parseFaultRecord(std::string_view text, std::array<uint32_t, 7>& record) {
  return readWhole(text, 7, record, [](ReplyScanner& scan, std::array<uint32_t, 7>& read) {
    for (uint32_t& v : read) scan.readHex(v);
  });
}

bool parseFaultStats(std::string_view text, std::array<uint32_t, 9>& stats) {
  // Ten fields for nine counters: the leading status is read so that it counts, then dropped.
  return readWhole(text, 10, stats, [](ReplyScanner& scan, std::array<uint32_t, 9>& read) {
    int32_t status = 0;
    scan.readInt(status);
    for (uint32_t& v : read) scan.readHex(v);
  });
}

bool parseTipQueryReply(std::string_view text, TipReply& reply) {
  return readWhole(text, 5, reply, [](ReplyScanner& scan, TipReply& read) {
    scan.readUInt(read.tip);
    scan.readDouble(read.x);
    scan.readDouble(read.y);
    scan.readDouble(read.z);
    scan.readDouble(read.error);
  });
}

bool parseTipSetReply(std::string_view text, int32_t& status, TipReply& reply) {
  // The query's form has five numbers; scanned as this one, its X would give
  // a tip number and the rest of X a sixth field ("2 1.5 ..." as status 2,
  // tip 1). Only a reply of six words is this form.
  int words = 0;
  bool inWord = false;
  for (char ch : text) {
    // A NUL separates words too, so terminators at the end of the text add none.
    const bool blank = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\0';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  if (words != 6) return false;
  ReplyScanner scan(text);
  // status is written here, before the rest is known to read, so it may have changed even when the
  // result is false; reply changes only on success.
  if (!scan.readInt(status)) return false;
  TipReply read;
  // Read as float and then widened, so the stored doubles carry float precision, unlike those of
  // parseTipQueryReply.
  float x = 0, y = 0, z = 0, e = 0;
  scan.readUInt(read.tip);
  scan.readFloat(x);
  scan.readFloat(y);
  scan.readFloat(z);
  scan.readFloat(e);
  if (scan.fields() != 6) return false;
  read.x = x;
  read.y = y;
  read.z = z;
  read.error = e;
  reply = read;
  return true;
}
