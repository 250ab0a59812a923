#include "files/data_compaction.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "files/data_file_lines.h"

namespace files {

namespace {

constexpr int kNone = -1;

// The lines as a doubly linked list over a vector, so that moving and removing
// are constant time and a line keeps its slot.
struct LineList {
  std::vector<DataFileLine> lines;
  std::vector<int> prev, next;
  int head = kNone, tail = kNone;

  void pushBack(DataFileLine line) {
    const int at = int(lines.size());
    lines.push_back(std::move(line));
    prev.push_back(tail);
    next.push_back(kNone);
    if (tail != kNone)
      next[tail] = at;
    else
      head = at;
    tail = at;
  }
  void unlink(int at) {
    if (prev[at] != kNone)
      next[prev[at]] = next[at];
    else
      head = next[at];
    if (next[at] != kNone)
      prev[next[at]] = prev[at];
    else
      tail = prev[at];
    prev[at] = next[at] = kNone;
  }
  void insertAfter(int at, int after) {
    prev[at] = after;
    next[at] = next[after];
    if (next[after] != kNone)
      prev[next[after]] = at;
    else
      tail = at;
    next[after] = at;
  }
};

bool isPoint(const DataFileLine& line) {
  return line.kind == LineKind::Point;
}
bool isRemark(const DataFileLine& line) {
  return line.kind == LineKind::Remark;
}

// Builds the list, applying deletion lines as they come. Returns whether a line
// was dropped or removed.
bool buildList(const QStringList& input, LineList& list) {
  bool removed = false;
  // Points and remarks by index, for the deletion lines; slots are checked for
  // being still linked when used.
  std::unordered_map<uint32_t, std::vector<int>> byIndex;
  std::vector<char> linked;
  list.lines.reserve(input.size());
  for (const QString& text : input) {
    DataFileLine line = classifyLine(text);
    if (line.kind == LineKind::Delete) {
      removed = true;  // the deletion line itself is never kept
      if (!line.valid) continue;
      const auto found = byIndex.find(line.index);
      if (found == byIndex.end()) continue;
      for (int at : found->second) {
        if (!linked[at]) continue;
        list.unlink(at);
        linked[at] = 0;
      }
      byIndex.erase(found);
      continue;
    }
    if (!line.valid) {
      removed = true;
      continue;
    }
    if (isPoint(line)) {
      uint32_t count = 0;
      for (int at = list.tail;
           at != kNone && isRemark(list.lines[at]) && list.lines[at].index == line.index;
           at = list.prev[at])
        ++count;
      line.leadingRemarks = count;
    }
    const bool deletable = line.kind != LineKind::Header;
    const uint32_t index = line.index;
    list.pushBack(std::move(line));
    linked.push_back(1);
    if (deletable) byIndex[index].push_back(list.tail);
  }
  return removed;
}

// Orders the lines by index. Each pass of the ordering walks from the head to
// the first point followed by a smaller index and moves that successor behind
// the nearest earlier line whose index is not greater. After such a move the
// lines before the point hold no inversion a later pass could act on (the
// moved line is not above the line it now follows nor below the one after it,
// and inversions that found no place earlier still find none), so the next
// pass would reach the same point again: the walk can stay where it is. The
// nearest earlier line with an index not above s is always a strict suffix
// minimum of the lines behind the walk; those minima rise strictly from left
// to right and are kept in a map by index.
bool orderByIndex(LineList& list) {
  bool moved = false;
  std::map<uint32_t, int> minima;
  int walk = list.head;
  while (walk != kNone) {
    const int successor = list.next[walk];
    if (successor != kNone && isPoint(list.lines[walk]) &&
        list.lines[successor].index < list.lines[walk].index) {
      const uint32_t s = list.lines[successor].index;
      auto place = minima.upper_bound(s);
      if (place != minima.begin()) {
        --place;
        const int after = place->second;
        list.unlink(successor);
        list.insertAfter(successor, after);
        moved = true;
        // The moved line is now the last line not above s behind the walk.
        if (place->first == s) minima.erase(place);
        minima.emplace(s, successor);
        continue;
      }
    }
    // The walk passes this line: it becomes the last line behind the walk.
    const uint32_t index = list.lines[walk].index;
    minima.erase(minima.lower_bound(index), minima.end());
    minima.emplace(index, walk);
    walk = successor;
  }
  return moved;
}

// Keeps only the last measurement of a point measured more than once, with the
// remarks that stood before it.
bool resolveRemeasured(LineList& list) {
  bool removedAny = false;
  for (int current = list.tail; current != kNone; current = list.prev[current]) {
    const DataFileLine& c = list.lines[current];
    if (!isPoint(c)) continue;
    bool removed = false;
    int look = list.prev[current];
    while (look != kNone && list.lines[look].index == c.index) {
      const int before = list.prev[look];
      if (isPoint(list.lines[look])) {
        list.unlink(look);
        removed = true;
      } else if (!isRemark(list.lines[look])) {
        break;
      }
      look = before;
    }
    if (!removed) continue;
    removedAny = true;
    uint32_t kept = 0;
    for (int at = list.prev[current];
         at != kNone && isRemark(list.lines[at]) && list.lines[at].index == c.index;) {
      const int before = list.prev[at];
      if (kept < c.leadingRemarks)
        ++kept;
      else
        list.unlink(at);
      at = before;
    }
  }
  return removedAny;
}

}  // namespace

CompactionResult compactLines(const QStringList& input) {
  LineList list;
  CompactionResult result;
  result.changed = buildList(input, list);
  if (orderByIndex(list)) result.changed = true;
  if (resolveRemeasured(list)) result.changed = true;
  if (!result.changed) {
    result.lines = input;
    return result;
  }
  for (int at = list.head; at != kNone; at = list.next[at])
    result.lines.push_back(list.lines[at].text);
  return result;
}

}  // namespace files
