/*
 * Checks the compaction of data file lines in two ways: against a table of cases with known
 * results, and against a slow model that carries out the steps one by one on random buffers. Both
 * compare the resulting lines and the changed flag. The model first reads the lines and applies
 * deletions, then orders them, then removes older points with their remarks, and each stage relies
 * on the one before.
 */
#include <gtest/gtest.h>

#include <random>

#include "files/data_compaction.h"
#include "files/data_file_lines.h"

namespace {

using files::LineKind;

const QString H = "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)";

// The tag tells two points with the same index apart, so a test can see which one was kept.
QString p(int index, const char* tag = "a") {
  return QString::asprintf("%04d +0001.0000 %s", index, tag);
}
QString rem(int index, const char* text) {
  return QString::asprintf("REM  FOR_%04d %s", index, text);
}
QString del(int index) {
  return QString::asprintf("REM  DELETE_POINT %d", index);
}

struct CompactionCase {
  const char* name;
  QStringList in;
  QStringList out;
  bool changed;
};

TEST(Compaction, DocumentedCases) {
  const CompactionCase cases[] = {
      {"in order: untouched",
       {H, p(1), p(2), rem(3, "r"), p(3)},
       {H, p(1), p(2), rem(3, "r"), p(3)},
       false},
      {"deletion of point 2 and its remarks",
       {H, p(1), rem(2, "r"), p(2), p(3), del(2)},
       {H, p(1), p(3)},
       true},
      {"deletion before the point does not touch it", {H, del(2), p(2)}, {H, p(2)}, true},
      {"re-measured point: the later one wins",
       {H, p(1), p(2, "old"), p(3), p(2, "new")},
       {H, p(1), p(2, "new"), p(3)},
       true},
      {"re-measured point keeps only its own remarks",
       {H, p(1), rem(2, "old"), p(2, "old"), p(3), rem(2, "new"), p(2, "new")},
       {H, p(1), rem(2, "new"), p(2, "new"), p(3)},
       true},
      {"remark for 5 added after 7 moves behind the last line of 5 or less",
       {H, p(4), p(5), p(6), p(7), rem(5, "late")},
       {H, p(4), p(5), rem(5, "late"), p(6), p(7)},
       true},
      {"empty lines move behind the header and collapse",
       {H, p(1), "", p(2), ""},
       {H, "", p(1), p(2)},
       true},
      {"a free remark does not move, nor what follows it",
       {H, p(3), "REM note", p(1)},
       {H, p(3), "REM note", p(1)},
       false},
      {"garbage lines are dropped", {H, p(1), "garbage", p(2)}, {H, p(1), p(2)}, true},
      {"a line before which nothing is small enough stays",
       {p(5), p(3), p(4)},
       {p(5), p(3), p(4)},
       false},
      {"reverse order", {H, p(3), p(2), p(1)}, {H, p(1), p(2), p(3)}, true},
      {"a deletion line without a number deletes nothing",
       {H, p(1), "REM  DELETE_POINT"},
       {H, p(1)},
       true},
      {"headers are never deleted", {H, p(0, "zero"), del(0)}, {H}, true},
  };
  for (const CompactionCase& c : cases) {
    const files::CompactionResult result = files::compactLines(c.in);
    EXPECT_EQ(result.lines, c.out) << c.name;
    EXPECT_EQ(result.changed, c.changed) << c.name;
  }
}

// The documented steps, done literally: every pass of the ordering starts again
// from the head, deletions scan the whole list.
struct RefLine {
  LineKind kind;
  uint32_t index;
  // The number of remarks for this index directly above the point when it was read. After
  // ordering, remarks of an older point can adjoin them, and this count then tells which ones
  // belong to this point.
  uint32_t lead;
  QString text;
};

QStringList referenceCompact(const QStringList& input, bool& changed) {
  changed = false;
  std::vector<RefLine> list;
  for (const QString& text : input) {
    const files::DataFileLine l = files::classifyLine(text);
    if (l.kind == LineKind::Delete) {
      changed = true;
      if (!l.valid) continue;
      // The list holds only the lines read so far, so a deletion cannot reach a point that follows
      // it. The kind is tested too, which keeps a header with the same index, as in a deletion of
      // point 0.
      std::erase_if(list, [&](const RefLine& r) {
        return (r.kind == LineKind::Point || r.kind == LineKind::Remark) && r.index == l.index;
      });
      continue;
    }
    if (!l.valid) {
      changed = true;
      continue;
    }
    uint32_t lead = 0;
    if (l.kind == LineKind::Point)
      for (auto r = list.rbegin();
           r != list.rend() && r->kind == LineKind::Remark && r->index == l.index; ++r)
        ++lead;
    list.push_back({l.kind, l.index, lead, l.text});
  }
  for (bool movedInPass = true; movedInPass;) {
    movedInPass = false;
    for (std::size_t at = 0; at + 1 < list.size(); ++at) {
      // Only a point followed by a smaller index starts a move; after a free remark the next line
      // stays.
      if (list[at].kind != LineKind::Point || list[at + 1].index >= list[at].index) continue;
      const uint32_t s = list[at + 1].index;
      // Looks upwards for the nearest line whose index is not larger. If there is none, the line
      // stays and the pass goes on: 5, 3, 4 is left as it is. From header, 3, 2, 1, the 2 moves
      // behind the header, then the 1 does.
      for (std::ptrdiff_t l = std::ptrdiff_t(at) - 1; l >= 0; --l) {
        if (list[l].index > s) continue;
        // Copied first, because the erase would invalidate a reference. The target lies before the
        // erased position, so l + 1 is still right afterwards.
        const RefLine moving = list[at + 1];
        list.erase(list.begin() + at + 1);
        list.insert(list.begin() + l + 1, moving);
        movedInPass = changed = true;
        break;
      }
      if (movedInPass) break;
    }
  }
  // Runs from the end, so the last point of an index is met first and the earlier ones are
  // removed.
  for (std::ptrdiff_t c = std::ptrdiff_t(list.size()) - 1; c >= 0; --c) {
    if (list[c].kind != LineKind::Point) continue;
    const uint32_t index = list[c].index;
    bool removed = false;
    std::ptrdiff_t x = c - 1;
    while (x >= 0 && list[x].index == index) {
      if (list[x].kind == LineKind::Point) {
        list.erase(list.begin() + x);
        // A line above c has gone, so c must move up by one to stay on the same point.
        --c;
        removed = true;
      } else if (list[x].kind != LineKind::Remark) {
        break;
      }
      --x;
    }
    if (!removed) continue;
    changed = true;
    // Counts upwards from the point, so its own remarks, the nearest ones, are kept. With old
    // remark, new remark and new point, lead is 1: the new remark stays and the old one goes.
    uint32_t kept = 0;
    for (std::ptrdiff_t r = c - 1;
         r >= 0 && list[r].kind == LineKind::Remark && list[r].index == index; --r) {
      if (kept < list[c].lead) {
        ++kept;
      } else {
        list.erase(list.begin() + r);
        --c;
      }
    }
  }
  QStringList out;
  for (const RefLine& r : list) out << r.text;
  return changed ? out : input;
}

QString randomLine(std::mt19937& rng) {
  // Ten indexes for up to 45 lines make repeated and out-of-order points frequent.
  const int index = std::uniform_int_distribution<int>(0, 9)(rng);
  switch (std::uniform_int_distribution<int>(0, 15)(rng)) {
    case 0:
      return H;
    case 1:
      return rem(index, "r");
    case 2:
      return rem(index, "s");
    case 3:
      return "REM free";
    case 4:
      return del(index);
    case 5:
      return "";
    case 6:
      return "  ";
    case 7:
      return "junk";
    case 8:
      return QString::asprintf(" %d spaced", index);
    case 9:
      return p(9999, "last");
    default:
      return p(index, std::uniform_int_distribution<int>(0, 1)(rng) ? "a" : "b");
  }
}

TEST(Compaction, EqualsTheLiteralStepsOnRandomBuffers) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20240531);
  for (int round = 0; round < 4000; ++round) {
    QStringList lines;
    const int count = std::uniform_int_distribution<int>(0, 45)(rng);
    // Three of four buffers begin with a header; the others test ordering with no such line at the
    // top.
    if (std::uniform_int_distribution<int>(0, 3)(rng)) lines << H;
    for (int i = 0; i < count; ++i) lines << randomLine(rng);
    bool changed = false;
    const QStringList expected = referenceCompact(lines, changed);
    const files::CompactionResult result = files::compactLines(lines);
    ASSERT_EQ(result.lines, expected) << "round " << round << ":\n"
                                      << lines.join("\n").toStdString();
    ASSERT_EQ(result.changed, changed) << "round " << round;
  }
}

}  // namespace
