// The lines of a measurement file: the formats that capture writes and the
// view of a line that compaction works on.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

#include "geometry/pose_record.h"

struct SettingsRecord;

namespace files {

// A buffer line is taken in its first 127 characters by compaction and writing.
constexpr qsizetype kMaxLineLength = 127;
// A point file holds at most this many points.
constexpr uint32_t kMaxPointIndex = 9999;
// Index of a remark that does not name its point.
constexpr uint32_t kFreeRemarkIndex = 9999;

// The values of one point line: position, angles and the two option-port voltages.
struct PointValues : PoseRecord {
  float opt1 = 0, opt2 = 0;
};

// The column header for the unit label ("mm" or the inch mark and a blank),
// with the option-port columns when asked; without a line break.
QString headerLine(const QString& unitLabel, bool optionPort);
// The header for the current settings: the step-gauge variant during that test,
// none (a null QString) during the ball-bar and sphere-to-sphere tests.
QString headerLineFor(const SettingsRecord& settings);

// A point line with its CR LF. Millimetre formats when millimetres is set.
QString pointLine(uint32_t index, const PointValues& values, bool millimetres, bool optionPort);
// The point line as the current settings choose it.
QString pointLineFor(uint32_t index, const PointValues& values, const SettingsRecord& settings);
// "REM  FOR_%04u %s" with CR LF.
QString remarkLine(uint32_t index, const QString& text);
// "REM  DELETE_POINT %u" with CR LF.
QString deletionLine(uint32_t index);

enum class LineKind { Header, Point, Remark, Delete };

// One line as compaction sees it.
struct DataFileLine {
  LineKind kind = LineKind::Point;
  uint32_t index = 0;
  uint32_t leadingRemarks = 0;
  bool valid = true;  // false for a point line that neither is blank nor starts with a number
  QString text;       // at most kMaxLineLength characters, without its line break
};

// Kind, index and validity of a line (given without its line break).
DataFileLine classifyLine(QStringView line);

// True for a line that compaction drops because it is neither header, point,
// remark nor a deletion request: a point line with no number, a deletion line
// without one. (Deletion lines and the lines they delete are not counted.)
bool droppedByCompaction(QStringView line);

// Reads an unsigned number the way "%u" (maxDigits 0) or "%4u" does: leading
// white space skipped, then digits. Nothing when no digit follows. Values
// beyond 32 bits saturate.
bool readUnsigned(QStringView text, uint32_t& value, int maxDigits = 0);

}  // namespace files
