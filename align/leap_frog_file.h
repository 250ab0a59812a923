// The leap-frog recovery file: the first set of positions (machine coordinates
// of the old base, with their feature kinds) and the frame they define in the
// alignment that was current before the base moved, so that a later run can
// take the second set only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QString>

#include "align/alignment_transfer.h"
#include "geometry/pose_record.h"
#include "geometry/vector3.h"

inline constexpr const char* kRecoveryFileName = "leapfrog.rcv";

struct LeapFrogRecovery {
  std::array<int32_t, 3> kind{};
  std::array<Vector3, 3> position{};
  // The frame of the first set as six numbers (translation, Z-X-Z angles).
  PoseRecord frame{};

  bool operator==(const LeapFrogRecovery&) const = default;
};

// The recovery content of a first set and its frame.
LeapFrogRecovery makeRecovery(const std::array<int32_t, 3>& kind,
                              const std::array<Vector3, 3>& position, const TriangleFrame& frame);

// The frame back as axes and origin.
TriangleFrame recoveredFrame(const LeapFrogRecovery& recovery);

// Fifteen lines: per position its kind and x, y, z ("%lf"), then "SYSTEM" and
// two lines "%f %f %f" (x y z, then a b c).
bool writeRecoveryFile(const QString& path, const LeapFrogRecovery& recovery);

// Nothing when the file is missing or not valid: valid means exactly fifteen
// numbers were read, nine coordinates of three positions and the six of the
// frame. A kind line is recognised by its beginning ("POINTS" is a point);
// lines of any other kind are skipped.
std::optional<LeapFrogRecovery> readRecoveryFile(const QString& path);
