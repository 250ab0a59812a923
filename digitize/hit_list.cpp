/*
 * Keeps the doubly linked hit list consistent while records are added, moved and freed. Every
 * change updates the neighbours' links, or head and tail where there is no neighbour. Sorting
 * relinks the existing records, so pointers to them stay valid, while deletion and freeing end
 * their life.
 */
#include "digitize/hit_list.h"

#include <new>
#include <utility>

HitList::HitList(HitList&& other) noexcept
    : head(std::exchange(other.head, nullptr)), tail(std::exchange(other.tail, nullptr)) {}

HitList& HitList::operator=(HitList&& other) noexcept {
  if (this != &other) {
    // The old records must go before head is overwritten, or nothing would reach them. The
    // self-assignment test keeps this from freeing the records about to be taken.
    freeHitList(*this);
    head = std::exchange(other.head, nullptr);
    tail = std::exchange(other.tail, nullptr);
  }
  return *this;
}

HitList::~HitList() {
  freeHitList(*this);
}

HitRecord* appendHit(HitList& list, const HitSample& sample, uint32_t step) {
  auto* hit = new (std::nothrow) HitRecord;
  if (hit == nullptr) return nullptr;
  hit->pose() = sample;
  hit->step = step;
  hit->prev = list.tail;
  if (list.tail != nullptr)
    list.tail->next = hit;
  else
    list.head = hit;
  list.tail = hit;
  return hit;
}

void freeHitList(HitList& list) {
  HitRecord* hit = list.head;
  while (hit != nullptr) {
    HitRecord* next = hit->next;
    delete hit;
    hit = next;
  }
  list.head = nullptr;
  list.tail = nullptr;
}

namespace {

// hit must belong to list. It is detached but not freed, so it can be inserted again or deleted.
void unlink(HitList& list, HitRecord* hit) {
  if (hit->prev != nullptr)
    hit->prev->next = hit->next;
  else
    list.head = hit->next;
  if (hit->next != nullptr)
    hit->next->prev = hit->prev;
  else
    list.tail = hit->prev;
  hit->next = hit->prev = nullptr;
}

// Puts hit directly after `after` (nullptr: at the head).
void insertAfter(HitList& list, HitRecord* after, HitRecord* hit) {
  hit->prev = after;
  hit->next = after != nullptr ? after->next : list.head;
  if (hit->next != nullptr)
    hit->next->prev = hit;
  else
    list.tail = hit;
  if (after != nullptr)
    after->next = hit;
  else
    list.head = hit;
}

}  // namespace

void sortHitList(HitList& list) {
  HitRecord* hit = list.head;
  while (hit != nullptr) {
    // Fetched before the move, because insertAfter gives hit a new next.
    HitRecord* next = hit->next;
    if (hit->prev != nullptr && hit->step < hit->prev->step) {
      // Move it back past every predecessor with a larger step; equal steps
      // stay in front of it, so capture order within a step is kept.
      HitRecord* after = hit->prev;
      while (after != nullptr && hit->step < after->step) after = after->prev;
      // With steps 0, 2, 2, 1 the last hit finds the 0 as its place, giving 0, 1, 2, 2.
      unlink(list, hit);
      insertAfter(list, after, hit);
    }
    hit = next;
  }
}

int countHitsOfStep(const HitList& list, uint32_t step) {
  int count = 0;
  for (const HitRecord* hit = list.head; hit != nullptr; hit = hit->next)
    if (hit->step == step) ++count;
  return count;
}

bool deleteLastHitOfStep(HitList& list, uint32_t step) {
  for (HitRecord* hit = list.tail; hit != nullptr; hit = hit->prev) {
    if (hit->step == step) {
      unlink(list, hit);
      delete hit;
      return true;
    }
  }
  return false;
}
