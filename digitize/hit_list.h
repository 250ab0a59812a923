// The list of confirmed hits that the guided digitize dialog fills and the
// fitting procedures read: a doubly linked list in capture order, owning its
// records. Callers empty it with freeHitList after using the hits.
#pragma once

#include <cstdint>

#include "geometry/pose_record.h"

// The pose: the position sample at the FRONT press, probe position in the
// current alignment and the probe angles.
struct HitRecord : PoseRecord {
  // 0-based index of the step in which the hit was taken.
  uint32_t step = 0;
  HitRecord* next = nullptr;
  HitRecord* prev = nullptr;
};

// The six numbers of a sample that a hit keeps.
using HitSample = PoseRecord;

struct HitList {
  HitRecord* head = nullptr;
  HitRecord* tail = nullptr;

  HitList() = default;
  HitList(const HitList&) = delete;
  HitList& operator=(const HitList&) = delete;
  HitList(HitList&& other) noexcept;
  HitList& operator=(HitList&& other) noexcept;
  ~HitList();

  bool empty() const { return head == nullptr; }
};

// Appends a hit at the tail; returns it, or nullptr when no memory could be had
// (the list is then unchanged).
HitRecord* appendHit(HitList& list, const HitSample& sample, uint32_t step);

// Frees every record and leaves the list empty.
void freeHitList(HitList& list);

// Stable insertion sort by step: records of the same step keep capture order.
void sortHitList(HitList& list);

// Number of hits with the given step.
int countHitsOfStep(const HitList& list, uint32_t step);

// Removes and frees the most recent hit of the step (searched from the tail);
// false when the step has none.
bool deleteLastHitOfStep(HitList& list, uint32_t step);
