/*
 * Checks sorting, deletion, moving and freeing of the linked hit list. Each hit's x holds its
 * place in the capture order, so the results show which record went where. The helper that reads a
 * list back also compares prev and tail with the next links.
 */
#include <gtest/gtest.h>

#include <vector>

#include "digitize/hit_list.h"

namespace {

struct Tagged {
  uint32_t step;
  float x;  // capture order
  bool operator==(const Tagged&) const = default;
};

HitList listOf(const std::vector<uint32_t>& steps) {
  HitList list;
  float order = 0;
  for (uint32_t s : steps) appendHit(list, {order++, 0, 0, 0, 0, 0}, s);
  return list;
}

// Walks the list both ways and checks that the links agree.
std::vector<Tagged> contents(const HitList& list) {
  std::vector<Tagged> forward;
  const HitRecord* last = nullptr;
  for (const HitRecord* h = list.head; h != nullptr; h = h->next) {
    EXPECT_EQ(h->prev, last);
    forward.push_back({h->step, h->x});
    last = h;
  }
  EXPECT_EQ(list.tail, last);
  return forward;
}

TEST(SortHitList, StableByStep) {
  // Steps 1, 0, 1, 0 sort to captures 1, 3, 0, 2: hits of the same step keep their order.
  struct Case {
    std::vector<uint32_t> steps;
    std::vector<Tagged> sorted;
  };
  const Case cases[] = {
      {{1, 0, 1, 0}, {{0, 1}, {0, 3}, {1, 0}, {1, 2}}},
      {{2, 1, 0}, {{0, 2}, {1, 1}, {2, 0}}},
      {{0, 0, 1}, {{0, 0}, {0, 1}, {1, 2}}},
      {{3}, {{3, 0}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    HitList list = listOf(c.steps);
    sortHitList(list);
    EXPECT_EQ(contents(list), c.sorted);
  }
}

TEST(HitList, AppendDeleteCountAndFree) {
  HitList list = listOf({0, 1, 0, 1});
  EXPECT_EQ(countHitsOfStep(list, 0), 2);
  EXPECT_TRUE(deleteLastHitOfStep(list, 1));  // the tail
  EXPECT_TRUE(deleteLastHitOfStep(list, 0));
  // Captures 3 and 2 are gone, the last of step 1 and of step 0.
  EXPECT_EQ(contents(list), (std::vector<Tagged>{{0, 0}, {1, 1}}));
  EXPECT_TRUE(deleteLastHitOfStep(list, 0));  // the head
  EXPECT_FALSE(deleteLastHitOfStep(list, 0));
  EXPECT_EQ(contents(list), (std::vector<Tagged>{{1, 1}}));

  HitList moved = std::move(list);
  EXPECT_TRUE(list.empty());
  freeHitList(moved);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.tail, nullptr);
  // A freed list can be filled again.
  appendHit(moved, {1, 2, 3, 4, 5, 6}, 7);
  EXPECT_EQ(moved.head, moved.tail);
  EXPECT_EQ(moved.head->c, 6.0f);
}

}  // namespace
