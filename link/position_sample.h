// The program's picture of where the probe is: the values of the latest
// position reply, the state of the two handle buttons, and the few values that
// other replies bring (temperature, bar length). One instance, written and read
// on the user-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/pose_record.h"

// The pose: probe centre (current unit and coordinate system) and probe
// angles in degrees.
struct PositionSample : PoseRecord {
  int32_t status = 0;         // status word of the last reply read into the sample
  bool frontPressed = false;  // FRONT went down at the last button dispatch
  bool backPressed = false;   // BACK went down at the last button dispatch
  bool front = false;         // FRONT held in the last position reply (status bit 1)
  bool back = false;          // BACK held in the last position reply (status bit 0)
  bool previousFront = false;
  bool previousBack = false;
  float i = 0.0f, j = 0.0f, k = 0.0f;  // probe direction
  float temperature = 0.0f;
  float barLength = 0.0f;
  float option1 = 0.0f, option2 = 0.0f;  // option port voltages, or the extra numbers of _F
};

// The two unit flags that travel with the sample.
struct UnitChangeFlags {
  // Raised when the settings apply sends _D0/_D1, cleared by the next status
  // reply; while raised the readout and the capture display paint no values.
  bool unitsChangePending = false;
  // Raised by a status reply whose unit factor differs from the current one;
  // cleared by the readout refresh (or the link timer without a readout).
  bool unitsChanged = false;
  // A status reply has reported the unit in this run. The lengths of the
  // settings file are taken in the unit of the first one; only later changes
  // convert them.
  bool unitReported = false;
};
