/*
 * Turns the raw text of a diagnostic reply into numbers, and those into the few display texts that
 * differ from what was shown before. The length of a reply first settles the sample kind, the kind
 * then selects the format in which later replies are parsed, and the parsed sample passes through
 * the view. Only the view keeps state between calls: the last values and button indicators it
 * compares against.
 */
#include "diag/diagnostic_sample.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace diag {

SampleKind detectSampleKind(std::size_t replyLength, int armType) {
  // With arm type 3 a 140-character reply gives sevenAxis; the same reply with type 1 drops
  // through to sixAxis, and 128 characters give unknown.
  if (replyLength >= kSevenAxisSample && armType != 1 && armType != 2) return SampleKind::sevenAxis;
  if (replyLength < kSixAxisSample) return SampleKind::unknown;
  return SampleKind::sixAxis;
}

std::optional<DiagnosticSample> parseDiagnosticSample(std::string_view reply, SampleKind kind) {
  if (kind == SampleKind::unknown) return std::nullopt;
  const bool seven = kind == SampleKind::sevenAxis;
  if (reply.size() < (seven ? kSevenAxisSample : kSixAxisSample)) return std::nullopt;
  // sscanf needs a zero-terminated string, which a string_view does not promise.
  const std::string text(reply);
  DiagnosticSample s;
  float* a = s.angles.data();
  int fields;
  if (seven) {
    fields = std::sscanf(text.c_str(), "%c %d %f %f %f %f %f %f %f %f %f %f %f", &s.status,
                         &s.buttons, &s.x, &s.y, &s.z, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5],
                         &a[6], &s.temperature);
    // sscanf returns how many fields it stored, so a reply garbled midway gives fewer than 13 and
    // is dropped whole.
    if (fields != 13) return std::nullopt;
  } else {
    fields =
        std::sscanf(text.c_str(), "%c %d %f %f %f %f %f %f %f %f %f %f", &s.status, &s.buttons,
                    &s.x, &s.y, &s.z, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &s.temperature);
    if (fields != 12) return std::nullopt;
  }
  if (s.status == 'H') s.buttons |= 16;
  return s;
}

std::array<float, DiagnosticView::fieldCount> DiagnosticView::unknownValues() {
  std::array<float, fieldCount> values;
  values.fill(std::numeric_limits<float>::quiet_NaN());
  return values;
}

DiagnosticView::Update DiagnosticView::show(const DiagnosticSample& sample, SampleKind kind,
                                            std::string_view unitLabel, std::string_view degree) {
  Update update;
  const std::string unit(unitLabel), deg(degree);
  char text[64];
  // Stores the value while testing it, so it may be called only once per field and sample.
  const auto changed = [&](int field, float value) {
    // A NaN never equals anything, so the first sample always shows.
    if (last_[field] == value) return false;
    last_[field] = value;
    return true;
  };
  const float xyz[3] = {sample.x, sample.y, sample.z};
  for (int i = 0; i < 3; ++i) {
    if (!changed(fieldX + i, xyz[i])) continue;
    // Sign, zero padding and four decimals in ten characters: 12.5 becomes +0012.5000.
    std::snprintf(text, sizeof text, "%+010.4f%s", double(xyz[i]), unit.c_str());
    update.texts[fieldX + i] = text;
  }
  const int angles = kind == SampleKind::sevenAxis ? 7 : 6;
  for (int i = 0; i < angles; ++i) {
    // The seventh angle lies behind the temperature in the field order; fieldAngle1 + 6 would
    // overwrite the temperature.
    const int field = i < 6 ? fieldAngle1 + i : fieldAngle7;
    if (!changed(field, sample.angles[i])) continue;
    std::snprintf(text, sizeof text, "%+09.4f%1s", double(sample.angles[i]), deg.c_str());
    update.texts[field] = text;
  }
  if (changed(fieldTemperature, sample.temperature)) {
    std::snprintf(text, sizeof text, "%+010.4f%1sC", double(sample.temperature), deg.c_str());
    update.texts[fieldTemperature] = text;
  }
  const int back = sample.buttons & 1 ? 1 : 0;
  const int front = sample.buttons & 2 ? 1 : 0;
  if (back != lastBack_) update.back = back != 0;
  if (front != lastFront_) update.front = front != 0;
  lastBack_ = back;
  lastFront_ = front;
  return update;
}

}  // namespace diag
