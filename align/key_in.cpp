/*
 * Converts the controller's pose to six texts and back, both in the order x, y, z, a, b, c.
 */
#include "align/key_in.h"

#include <cmath>
#include <cstdio>

std::array<std::string, 6> keyInFieldTexts(const PoseRecord& pose) {
  std::array<std::string, 6> texts;
  const float v[6] = {pose.x, pose.y, pose.z, pose.a, pose.b, pose.c};
  for (int i = 0; i < 6; ++i) {
    char text[64];
    // 1.5 becomes "+1.5000"; longer numbers widen the text.
    std::snprintf(text, sizeof text, "%+7.4f", double(v[i]));
    texts[i] = text;
  }
  return texts;
}

std::optional<PoseRecord> parseKeyInFields(const std::array<std::string, 6>& fields,
                                           int* badField) {
  float v[6] = {};
  for (int i = 0; i < 6; ++i) {
    const std::string field = fields[i].substr(0, kKeyInFieldLength);
    // sscanf ignores what follows the number, so "12abc" reads as 12, while an empty field or
    // "nan" is refused.
    if (std::sscanf(field.c_str(), "%f", &v[i]) != 1 || !std::isfinite(v[i])) {
      if (badField != nullptr) *badField = i;
      return std::nullopt;
    }
  }
  return PoseRecord{v[0], v[1], v[2], v[3], v[4], v[5]};
}
