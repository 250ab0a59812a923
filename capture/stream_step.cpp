/*
 * Cuts the path between position samples into points one resolution apart. streamStep opens a pass
 * on the first sample with FRONT held, measures later ones from streamLast, and closes the pass on
 * release without recording a point. Distance too short for another point is left between
 * streamLast and the sample, and counts towards the next step.
 */
#include "capture/stream_step.h"

#include <cmath>

namespace capture {

namespace {

bool usableResolution(float resolution) {
  return std::isfinite(resolution) && resolution > 0.0f;
}

}  // namespace

long streamSteps(double length, float resolution) {
  if (!usableResolution(resolution) || !(length > 0.0)) return 0;
  const double steps = length / static_cast<double>(resolution);
  // The negated test also catches an infinite quotient. Below the clamp the fraction is dropped:
  // length 0.875 at resolution 0.25 gives 3.
  if (!(steps < static_cast<double>(kMaxStreamSteps))) return kMaxStreamSteps;
  return static_cast<long>(steps);
}

void streamStep(StreamState& state, PositionSample sample, float resolution, StreamHost& host) {
  if (!usableResolution(resolution)) return;
  const Vector3 position = samplePosition(sample);
  if (!isFinite(position)) return;

  if (!state.streamActive) {
    if (!sample.front) return;
    host.passStarted();
    state.streamCurrent = position;
    state.streamLast = position;
    host.queuePoint(capturedPointFrom(sample));
    state.streamActive = true;
    return;
  }
  if (!sample.front) {
    state.streamActive = false;
    state.streamCurrent = position;
    host.passEnded();
    return;
  }

  state.streamCurrent = position;
  const Vector3 d = state.streamCurrent - state.streamLast;
  const double length = ::length(d);
  const long steps = streamSteps(length, resolution);
  if (steps == 0) return;
  // streamLast stays where it is when the operator declines, so the next
  // sample measures from the same point (and asks again if still too far).
  if (steps > kStreamStepsWithoutQuestion && !host.confirmManySteps(steps)) return;

  const double stride = static_cast<double>(resolution);
  const Vector3 s = d / length * stride;
  Vector3 p = state.streamLast + s;
  // With streamLast at 0, resolution 0.25 and the sample at 0.875, points fall at 0.25, 0.5 and
  // 0.75, and 0.125 is carried over.
  for (double t = stride; t <= length; t += stride) {
    // A refused point ends the loop before streamLast moves, so the next sample measures from the
    // point before it.
    if (!host.queuePoint(capturedPointAt(sample, p))) break;
    state.streamLast = p;
    p = p + s;
  }
}

void scaleStreamState(StreamState& state, double factor) {
  state.streamCurrent = state.streamCurrent * factor;
  state.streamLast = state.streamLast * factor;
}

}  // namespace capture
