// The point writer of stream and locked-plane capture. Points are numbered
// and queued on the user-interface thread; the writer thread formats them as
// point lines, a whole batch into one text; the user-interface thread takes
// the batches and puts each into the buffer with one insertion. The writer
// never touches the buffer, a window or the data-buffer state.
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/captured_point.h"

namespace capture {

// The point-line format a point was queued with.
struct LineFormat {
  bool millimetres = false;
  bool optionPort = false;
};

// Formatted lines, each ending with CR LF, for the indexes firstIndex to
// lastIndex.
struct PointBatch {
  QString text;
  uint32_t firstIndex = 0;
  uint32_t lastIndex = 0;
};

class PointWriter {
 public:
  // ready runs on the writer thread after a batch was put out; its owner posts
  // itself a call that takes the batches on its own thread.
  explicit PointWriter(std::function<void()> ready = {});
  ~PointWriter();
  PointWriter(const PointWriter&) = delete;
  PointWriter& operator=(const PointWriter&) = delete;

  // Starts the thread; false (and capture never writes) when it cannot be made.
  bool startWriter();
  // Stops and joins the thread. Points and batches not yet taken are lost:
  // the buffer they were meant for is going.
  void stopWriter();
  bool running() const { return thread_.joinable(); }

  // User-interface thread. The next queued point gets lastIndex + 1.
  void setLastIndex(uint32_t lastIndex);
  uint32_t lastQueuedIndex() const { return lastQueued_; }
  // Queues a point with the next index. Refused at the point limit (the
  // limit flag is raised) and without a running writer.
  bool enqueuePoint(const CapturedPoint& point, LineFormat format);
  // A point was refused at the limit since the last setLastIndex.
  bool limitReached() const { return limitReached_; }
  // Points queued and not yet formatted are dropped; their indexes are free again.
  void clearPointQueue();
  // The batches formatted so far, oldest first.
  std::vector<PointBatch> takeBatches();
  // Waits until every queued point is formatted, then takes the batches.
  std::vector<PointBatch> drain();
  // Points queued and not yet formatted.
  std::size_t pointsQueued() const;

 private:
  struct QueuedPoint {
    uint32_t index;
    CapturedPoint point;
    LineFormat format;
  };

  void run();

  std::function<void()> ready_;
  std::thread thread_;
  // The queue lock: guards everything below it.
  mutable std::mutex queueLock_;
  std::condition_variable pointsQueued_;
  std::condition_variable batchDone_;
  std::deque<QueuedPoint> queue_;
  std::vector<PointBatch> batches_;
  bool formatting_ = false;
  bool stop_ = false;
  // User-interface thread only.
  uint32_t lastQueued_ = 0;
  bool limitReached_ = false;
};

// The point line of one queued point (the i, j, k travel along unwritten).
QString pointLineOf(uint32_t index, const CapturedPoint& point, LineFormat format);

}  // namespace capture
