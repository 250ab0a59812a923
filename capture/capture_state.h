// Single-point capture: FRONT takes the point, BACK confirms it.
#pragma once

#include "capture/captured_point.h"

struct CaptureState {
  // The sample taken by the last FRONT.
  capture::CapturedPoint capturedPoint;
  // A FRONT press has taken capturedPoint and waits for BACK.
  bool capturePending = false;
};
