// The table that turns a help topic into a page of the manual: the count, then
// (topic, page) pairs, all 32-bit little-endian numbers, pages counted from 1.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

namespace diag {

class HelpMap {
 public:
  HelpMap() = default;
  // Reads the table from its bytes. A count larger than the bytes hold takes
  // only the pairs that are there, so a damaged table never reads past its end.
  static HelpMap fromBytes(const QByteArray& bytes);
  // The program's own table, compiled in as "HELPMAP/IDR_HELPMAP".
  static HelpMap program();

  // The page (from 1) of the first pair with this topic; 1 when there is none.
  // A page of 0 in the table counts as 1.
  uint32_t pageOf(uint32_t topic) const;
  const std::vector<std::pair<uint32_t, uint32_t>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
};

}  // namespace diag
