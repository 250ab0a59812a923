// The point writer: numbering, batches, the point limit, stopping.
#include "capture/point_writer.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace capture;

CapturedPoint point(float x) {
  CapturedPoint p;
  p.x = x;
  p.y = -2.5f;
  p.z = 1000.125f;
  p.a = 90;
  p.i = 0.5f;  // travels along, never written
  p.opt1 = 0.25f;
  p.opt2 = -1;
  return p;
}

TEST(PointWriter, FormatsQueuedPointsIntoNumberedBatches) {
  std::atomic<int> ready{0};
  PointWriter writer([&] { ++ready; });
  ASSERT_TRUE(writer.startWriter());
  writer.setLastIndex(41);
  EXPECT_TRUE(writer.enqueuePoint(point(1), {}));
  EXPECT_TRUE(writer.enqueuePoint(point(2), {true, false}));
  EXPECT_TRUE(writer.enqueuePoint(point(3), {false, true}));
  const auto batches = writer.drain();
  ASSERT_FALSE(batches.empty());
  QString text;
  for (const auto& b : batches) text += b.text;
  EXPECT_EQ(batches.front().firstIndex, 42u);
  EXPECT_EQ(batches.back().lastIndex, 44u);
  EXPECT_EQ(text,
            "0042 +0001.0000 -0002.5000 +1000.1250 +0090.0000 +0000.0000 +0000.0000\r\n"
            "0043 +00002.000 -00002.500 +01000.125 +0090.0000 +0000.0000 +0000.0000\r\n"
            "0044 +0003.0000 -0002.5000 +1000.1250 +0090.0000 +0000.0000 +0000.0000 "
            "+0.2500 -1.0000\r\n");
  // The writer calls its ready callback just after it hands the batch over, so
  // drain() may return first: wait for the call rather than expect it done.
  for (int i = 0; i < 2000 && ready.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(ready.load(), 1);
  EXPECT_EQ(writer.pointsQueued(), 0u);
  EXPECT_TRUE(writer.takeBatches().empty());
}

TEST(PointWriter, StopsAtTheLimitWithOneIndexLeft) {
  PointWriter writer;
  ASSERT_TRUE(writer.startWriter());
  writer.setLastIndex(9998);
  EXPECT_TRUE(writer.enqueuePoint(point(1), {}));
  EXPECT_FALSE(writer.enqueuePoint(point(2), {}));
  EXPECT_FALSE(writer.enqueuePoint(point(3), {}));
  EXPECT_TRUE(writer.limitReached());
  const auto batches = writer.drain();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches[0].text.startsWith("9999 +0001.0000"));
  EXPECT_EQ(batches[0].text.count("\r\n"), 1);
  // A new pass below the limit numbers again.
  writer.setLastIndex(10);
  EXPECT_FALSE(writer.limitReached());
  EXPECT_TRUE(writer.enqueuePoint(point(1), {}));
  EXPECT_EQ(writer.drain().front().firstIndex, 11u);
}

TEST(PointWriter, QueuesNothingWithoutItsThreadAndStopsCleanly) {
  PointWriter writer;
  EXPECT_FALSE(writer.enqueuePoint(point(1), {}));
  EXPECT_TRUE(writer.drain().empty());
  ASSERT_TRUE(writer.startWriter());
  for (int n = 0; n < 5000; ++n) writer.enqueuePoint(point(float(n)), {});
  writer.stopWriter();  // joins; whatever was not formatted is gone
  EXPECT_FALSE(writer.running());
  EXPECT_EQ(writer.pointsQueued(), 0u);
  EXPECT_TRUE(writer.takeBatches().empty());
  EXPECT_FALSE(writer.enqueuePoint(point(1), {}));
  // Started again it works as new.
  ASSERT_TRUE(writer.startWriter());
  writer.setLastIndex(0);
  EXPECT_TRUE(writer.enqueuePoint(point(7), {}));
  EXPECT_EQ(writer.drain().front().lastIndex, 1u);
}

TEST(PointWriter, ClearedQueueFreesItsIndexes) {
  PointWriter writer;
  writer.setLastIndex(5);
  ASSERT_TRUE(writer.startWriter());
  auto all = writer.drain();
  // Queue and clear at once: what the writer had not yet taken is gone and
  // the numbering goes on after what it had.
  for (int n = 0; n < 200; ++n) writer.enqueuePoint(point(float(n)), {});
  writer.clearPointQueue();
  all = writer.drain();
  uint32_t last = 5;
  for (const auto& b : all) {
    EXPECT_EQ(b.firstIndex, last + 1);
    last = b.lastIndex;
  }
  EXPECT_EQ(writer.lastQueuedIndex(), last);
}

}  // namespace
