// Single-point capture: FRONT takes the point, BACK confirms it.
#pragma once

#include <array>

struct CaptureState {
  // The sample taken by the last FRONT: x y z a b c i j k opt1 opt2.
  std::array<float, 11> capturedPoint{};
  // A FRONT press has taken capturedPoint and waits for BACK.
  bool capturePending = false;
};
