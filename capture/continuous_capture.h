// Stream and locked-plane collection as the program runs them: the two steps,
// the point writer, and the user-interface side of the writer (each batch
// goes into the buffer with one insertion; the count, the Next Index field and
// the point sound follow; the point-limit message is shown once).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "capture/locked_plane_step.h"
#include "capture/point_writer.h"
#include "capture/stream_step.h"

namespace files {
class BufferText;
class DataFile;
}  // namespace files

namespace capture {

// What collection needs of the buffer window and the main window.
class CaptureSite {
 public:
  virtual ~CaptureSite() = default;
  // The buffer's text; null while no buffer window exists.
  virtual files::BufferText* bufferText() = 0;
  // The text of the Next Index field; a null QString without a field.
  virtual QString nextIndexText() = 0;
  // The Next Index field shows lastPointIndex + 1 (empty beyond the limit),
  // focused with its text selected.
  virtual void showNextIndex() = 0;
  // The buffer window repaints (a changed index, a new count).
  virtual void redrawCount() = 0;
  // "POINT_SND" when Beep On Capture is on.
  virtual void playPointSound() = 0;
  // The two "too quickly" questions, owned by the main window. True to record
  // all the points; false as well when the buffer window or its writer went
  // away while the questions were open.
  virtual bool confirmManySteps(long steps) = 0;
  // The 9999-point message, with capture suspended around it.
  virtual void showPointLimit() = 0;
};

class ContinuousCapture {
 public:
  // ready: see PointWriter; the owner posts itself insertReadyBatches().
  ContinuousCapture(files::DataFile& dataFile, CaptureSite& site, std::function<void()> ready = {});
  ~ContinuousCapture();

  bool startWriter() { return writer_.startWriter(); }
  void stopWriter() { writer_.stopWriter(); }
  PointWriter& writer() { return writer_; }

  // One position reply in collection mode 1 or 2; the callers skip them while
  // capture is suspended or no buffer window exists.
  void streamStep(const PositionSample& sample, float resolution, LineFormat format);
  void lockedPlaneStep(const PositionSample& sample, const PlaneRange& range, LineFormat format);

  // The batches formatted so far go into the buffer (the writer's ready call).
  void insertReadyBatches() { insertBatches(false); }
  // Every queued point is formatted and in the buffer when this returns: before
  // the buffer is saved, compacted, written or closed.
  void drainIntoBuffer() { insertBatches(true); }

  // A unit change converts the pass state with the sample.
  void scaleLengths(double factor);
  // A new buffer window, a mode change: no pass is running.
  void resetPasses();

  const StreamState& streamState() const { return stream_; }
  const PlaneState& planeState() const { return plane_; }

 private:
  class Host;
  void passStarted();
  void passEnded();
  bool queuePoint(const CapturedPoint& point);
  void insertBatches(bool drain);

  files::DataFile& dataFile_;
  CaptureSite& site_;
  PointWriter writer_;
  StreamState stream_;
  PlaneState plane_;
  std::unique_ptr<Host> host_;
  LineFormat format_;
  bool limitShown_ = false;
  bool inserting_ = false;
};

}  // namespace capture
