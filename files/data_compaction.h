// Compaction of the data buffer: deletions applied, lines put in point-index
// order, only the last measurement of a re-measured point kept.
#pragma once

#include <QStringList>

namespace files {

struct CompactionResult {
  bool changed = false;  // a line was removed or moved
  QStringList lines;     // the compacted lines, without line breaks
};

// Compacts the buffer lines (without the buffer's last line, the one after the
// final line break). Throws std::bad_alloc only when memory runs out.
CompactionResult compactLines(const QStringList& lines);

}  // namespace files
