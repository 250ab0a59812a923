// The six-number form of a coordinate system as it crosses the controller link
// and is written to files: a position and Z-X-Z Euler angles in degrees,
// rotation Rz(a)*Rx(b)*Rz(c). Single precision on purpose: every value that
// passes through this form is rounded to float.
#pragma once

struct PoseRecord {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;

  // The six numbers of a record of the family (the position sample, a hit, a
  // captured point, a point line's values), which all start with them.
  PoseRecord& pose() { return *this; }
  const PoseRecord& pose() const { return *this; }

  bool operator==(const PoseRecord&) const = default;
};

// The same six numbers held in double precision, for computations (the rigid
// best fit) whose pose must not be rounded.
struct DoublePose {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;

  bool operator==(const DoublePose&) const = default;
};
