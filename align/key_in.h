// The key-in alignment: the controller's own six numbers typed in (X, Y, Z the
// translation, A, B, C the Z-X-Z angles in degrees).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "geometry/pose_record.h"

// A key-in field is read up to this many characters, so that a value with four
// digits before the point and four after ("-1234.5679") is sent whole.
inline constexpr int kKeyInFieldLength = 16;

// The six fields the dialog opens with: the pose "%+7.4f".
std::array<std::string, 6> keyInFieldTexts(const PoseRecord& pose);

// The six values of the fields; nothing when a field does not begin with a
// finite number (index of the first bad field in badField).
std::optional<PoseRecord> parseKeyInFields(const std::array<std::string, 6>& fields,
                                           int* badField = nullptr);
