// The six numbers of an alignment as they cross the controller link: what is
// sent with "_C2", and the controller's echo that updates the current alignment.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "align/current_alignment.h"
#include "geometry/coord_system.h"
#include "geometry/pose_record.h"

// The six numbers to send for a system, or nothing when any of them is not a
// finite number (a degenerate frame must never reach the controller).
std::optional<PoseRecord> poseToSend(const CoordSystem& system);

// An echo of "_C2": the status and the six numbers "%d %f %f %f %f %f %f".
struct AlignmentEcho {
  // False when the reply does not begin with a number.
  bool hasStatus = false;
  int32_t status = 0;
  // Numbers read after the status (0 to 6); missing ones keep the previous values.
  int fields = 0;
  PoseRecord pose{};
};
AlignmentEcho readAlignmentEcho(std::string_view reply, const PoseRecord& previous);

// A controller status with any of the bits 0xFC set reports a fault.
inline bool alignmentStatusHasFault(int32_t status) {
  return (status & 0xFC) != 0;
}

// Takes the echo into the alignment when it holds all six numbers; a shorter
// echo changes nothing (the caller then asks for the controller's status).
// True when the alignment was taken.
bool takeAlignmentEcho(CurrentAlignment& alignment, const AlignmentEcho& echo);
