// A point computed by stream or locked-plane capture, on its way to the
// writer: the position sample with x, y, z replaced by the computed point.
#pragma once

#include "link/position_sample.h"
#include "files/data_file_lines.h"
#include "geometry/pose_record.h"
#include "geometry/vector3.h"

namespace capture {

// The pose, then i j k opt1 opt2, single precision as the sample holds them.
// The writer writes all but i, j, k.
struct CapturedPoint : PoseRecord {
  float i = 0, j = 0, k = 0;
  float opt1 = 0, opt2 = 0;

  bool operator==(const CapturedPoint&) const = default;
};

inline CapturedPoint capturedPointFrom(const PositionSample& s) {
  return {s.pose(), s.i, s.j, s.k, s.option1, s.option2};
}

// The values in the order x y z a b c i j k opt1 opt2 (n from 0 to 10).
inline float component(const CapturedPoint& p, int n) {
  const float values[] = {p.x, p.y, p.z, p.a, p.b, p.c, p.i, p.j, p.k, p.opt1, p.opt2};
  return values[n];
}

// The values of its point line.
inline files::PointValues pointValuesOf(const CapturedPoint& p) {
  return {p.pose(), p.opt1, p.opt2};
}

// The sample with its position replaced (rounded to single precision).
inline CapturedPoint capturedPointAt(const PositionSample& s, const Vector3& p) {
  CapturedPoint point = capturedPointFrom(s);
  point.x = static_cast<float>(p.x);
  point.y = static_cast<float>(p.y);
  point.z = static_cast<float>(p.z);
  return point;
}

inline Vector3 samplePosition(const PositionSample& s) {
  return {s.x, s.y, s.z};
}

// What a stream or locked-plane pass needs from the program around it. A pass
// begins when a step sees FRONT held while no pass runs and ends when it sees
// FRONT released.
class PassHost {
 public:
  virtual ~PassHost() = default;
  // Before the first point of a pass: the Next Index field is taken.
  virtual void passStarted() = 0;
  // After the pass: its points go into the buffer, then the automatic save
  // and the Next Index field.
  virtual void passEnded() = 0;
  // Queues one point for the writer; false when it was refused (the point
  // limit, no writer), which ends the walk of the current sample.
  virtual bool queuePoint(const CapturedPoint& point) = 0;
};

}  // namespace capture
