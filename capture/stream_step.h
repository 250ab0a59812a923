// Stream capture: while FRONT is held, a point every time the probe has
// travelled the stream resolution from the last recorded point, along the
// straight line between position samples.
#pragma once

#include "capture/captured_point.h"
#include "geometry/vector3.h"

namespace capture {

// Above this many points from one sample the operator is asked first.
constexpr long kStreamStepsWithoutQuestion = 1000;
// Counts are clamped here before they are converted to an integer.
constexpr long kMaxStreamSteps = 1L << 62;

struct StreamState {
  bool streamActive = false;
  Vector3 streamCurrent{};  // the latest sample position
  Vector3 streamLast{};     // the last recorded point; the remainder is carried from here
};

class StreamHost : public PassHost {
 public:
  // The probe moved steps resolutions in one sample: the two "too quickly"
  // questions. True to record them all; also false when the buffer or its
  // writer went away while the questions were open.
  virtual bool confirmManySteps(long steps) = 0;
};

// The number of whole resolutions in length, clamped to what a long holds so
// that an absurd jump cannot overflow the conversion. 0 for a resolution that
// is not a finite positive number.
long streamSteps(double length, float resolution);

// One position reply in stream collection. The sample is taken by value: the
// questions run the event loop, and the global sample moves on meanwhile.
// Does nothing unless resolution is finite and above 0.
void streamStep(StreamState& state, PositionSample sample, float resolution, StreamHost& host);

// A unit change converts the stream state with the sample.
void scaleStreamState(StreamState& state, double factor);

}  // namespace capture
