// The job description a procedure hands to the guided digitize dialog: the
// steps, their texts and pictures, the hit counts, and per-step feature kinds
// (0 point, 1 circle, 2 sphere). All fields are zero unless set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kFeatureKindPoint = 0;
inline constexpr int kFeatureKindCircle = 1;
inline constexpr int kFeatureKindSphere = 2;

struct DigitizeSetup {
  static constexpr int kMaxSteps = 8;
  static constexpr int kKindCount = 10;
  static constexpr std::size_t kTitleLength = 127;
  static constexpr std::size_t kKindLabelLength = 15;

  // Dialog caption when not empty (at most kTitleLength characters).
  std::string title;
  // String-table entry of the overview text; the instruction of step i is textId + i + 1.
  int32_t textId = 0;
  // Bitmap resource shown in the picture frame.
  int32_t pictureId = 0;
  // Number of steps, 1 to kMaxSteps.
  int32_t stepCount = 0;
  // Step shown first.
  int32_t startStep = 0;
  // Hit count at which a step completes by itself.
  int32_t maxHits = 0;
  // Hits a step needs before it can complete.
  int32_t minHits = 0;
  // The forward step button is enabled at start.
  bool allowStepping = false;
  // "Delete Point" is enabled while the current step has hits.
  bool allowDelete = false;
  // Caption of the OK button; empty gives the string-table "Solve".
  std::string okText;
  // OK is available once the current step has its minimum, and a double BACK
  // on a step without hits ends the dialog.
  bool finishAnyTime = false;
  // Steps carry feature kinds: step icons are drawn and "Mode" works.
  bool perStepKinds = false;
  // Label of each kind on the "Mode" button (at most kKindLabelLength
  // characters); an empty label means the kind does not exist.
  std::array<std::string, kKindCount> kindLabel{};
  // Feature kind of the current step.
  int32_t currentKind = 0;
  std::array<int32_t, kKindCount> kindMaxHits{};
  std::array<int32_t, kKindCount> kindMinHits{};
  std::array<int32_t, kKindCount> kindTextId{};
  std::array<int32_t, kKindCount> kindPictureId{};
  std::array<int32_t, kKindCount> kindIconId{};
  // Feature kind of each step.
  std::array<int32_t, kKindCount> stepKind{};
  // Chain of single-step setups (block calibration only); not owned.
  DigitizeSetup* prevSetup = nullptr;
  DigitizeSetup* nextSetup = nullptr;

  bool operator==(const DigitizeSetup&) const = default;
};
