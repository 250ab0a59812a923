/*
 * Turns numbered points into text on a second thread, so queuing a point does not wait for
 * formatting. enqueuePoint numbers a point and wakes run, which swaps the whole queue out, formats
 * it without the lock and puts one batch in batches_; takeBatches or drain then hands the batches
 * over. startWriter must succeed before points are accepted, and the destructor stops the thread.
 */
#include "capture/point_writer.h"

#include <new>

#include "files/data_file_lines.h"

namespace capture {

QString pointLineOf(uint32_t index, const CapturedPoint& p, LineFormat format) {
  const files::PointValues values = pointValuesOf(p);
  return files::pointLine(index, values, format.millimetres, format.optionPort);
}

PointWriter::PointWriter(std::function<void()> ready) : ready_(std::move(ready)) {}

PointWriter::~PointWriter() {
  stopWriter();
}

bool PointWriter::startWriter() {
  if (running()) return true;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    stop_ = false;
    queue_.clear();
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::exception&) {
    // Without its thread, capture simply never writes.
    return false;
  }
  return true;
}

void PointWriter::stopWriter() {
  if (!running()) return;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    stop_ = true;
  }
  // The lock is already released here: run has to take it again to see stop_ and return, or join
  // would wait forever.
  pointsQueued_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.clear();
  batches_.clear();
  formatting_ = false;
  batchDone_.notify_all();
}

void PointWriter::setLastIndex(uint32_t lastIndex) {
  lastQueued_ = lastIndex;
  limitReached_ = false;
}

bool PointWriter::enqueuePoint(const CapturedPoint& point, LineFormat format) {
  if (!running()) return false;
  if (lastQueued_ >= files::kMaxPointIndex) {
    limitReached_ = true;
    return false;
  }
  try {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back({lastQueued_ + 1, point, format});
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Counted only after the push succeeded, so a failed allocation leaves no gap in the numbering.
  ++lastQueued_;
  pointsQueued_.notify_one();
  return true;
}

void PointWriter::clearPointQueue() {
  std::lock_guard<std::mutex> lock(queueLock_);
  // The oldest dropped point gives its number back: with 8 to 10 still queued, lastQueued_ returns
  // to 7. Points already swapped out by run keep their numbers.
  if (!queue_.empty()) lastQueued_ = queue_.front().index - 1;
  queue_.clear();
}

std::vector<PointBatch> PointWriter::takeBatches() {
  std::lock_guard<std::mutex> lock(queueLock_);
  std::vector<PointBatch> taken;
  taken.swap(batches_);
  return taken;
}

std::vector<PointBatch> PointWriter::drain() {
  {
    std::unique_lock<std::mutex> lock(queueLock_);
    // An empty queue alone is not enough: run empties it before formatting, and formatting_ covers
    // that time.
    batchDone_.wait(lock, [this] { return stop_ || (queue_.empty() && !formatting_); });
  }
  return takeBatches();
}

std::size_t PointWriter::pointsQueued() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

void PointWriter::run() {
  std::unique_lock<std::mutex> lock(queueLock_);
  for (;;) {
    pointsQueued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    // Take the whole queue in one go; the lock is not held while formatting.
    std::deque<QueuedPoint> points;
    points.swap(queue_);
    formatting_ = true;
    lock.unlock();

    PointBatch batch;
    try {
      batch.firstIndex = points.front().index;
      batch.lastIndex = points.back().index;
      // One block for the batch, sized from its length up front.
      batch.text.reserve(static_cast<qsizetype>(points.size()) * 100);
      for (const QueuedPoint& q : points) batch.text += pointLineOf(q.index, q.point, q.format);
    } catch (const std::bad_alloc&) {
      batch.text.clear();
    }

    lock.lock();
    // The flag and the batch change under one lock, so drain cannot wake between them and miss the
    // batch.
    formatting_ = false;
    bool delivered = false;
    if (!batch.text.isEmpty() && !stop_) {
      try {
        batches_.push_back(std::move(batch));
        delivered = true;
      } catch (const std::bad_alloc&) {
      }
    }
    batchDone_.notify_all();
    if (delivered && ready_) {
      // Released because ready_ may call takeBatches, which would deadlock on this non-recursive
      // mutex.
      lock.unlock();
      ready_();
      lock.lock();
    }
  }
}

}  // namespace capture
