#include "capture/continuous_capture.h"

#include "files/buffer_text.h"
#include "files/data_file.h"

namespace capture {

class ContinuousCapture::Host : public StreamHost {
 public:
  explicit Host(ContinuousCapture& capture) : capture_(capture) {}
  void passStarted() override { capture_.passStarted(); }
  void passEnded() override { capture_.passEnded(); }
  bool queuePoint(const CapturedPoint& point) override { return capture_.queuePoint(point); }
  bool confirmManySteps(long steps) override { return capture_.site_.confirmManySteps(steps); }

 private:
  ContinuousCapture& capture_;
};

ContinuousCapture::ContinuousCapture(files::DataFile& dataFile, CaptureSite& site,
                                     std::function<void()> ready)
    : dataFile_(dataFile),
      site_(site),
      writer_(std::move(ready)),
      host_(std::make_unique<Host>(*this)) {}

ContinuousCapture::~ContinuousCapture() {
  writer_.stopWriter();
}

void ContinuousCapture::streamStep(const PositionSample& sample, float resolution,
                                   LineFormat format) {
  format_ = format;
  capture::streamStep(stream_, sample, resolution, *host_);
  // Points refused at the limit: the lines below it go in, then the message.
  if (writer_.limitReached()) drainIntoBuffer();
}

void ContinuousCapture::lockedPlaneStep(const PositionSample& sample, const PlaneRange& range,
                                        LineFormat format) {
  format_ = format;
  capture::lockedPlaneStep(plane_, sample, range, *host_);
  if (writer_.limitReached()) drainIntoBuffer();
}

void ContinuousCapture::passStarted() {
  // The previous pass ended with its points in the buffer, so the numbering
  // starts from the buffer's own index (after the Next Index field's).
  drainIntoBuffer();
  if (dataFile_.applyNextIndexField(site_.nextIndexText().left(10))) site_.redrawCount();
  writer_.setLastIndex(dataFile_.state().lastPointIndex);
  limitShown_ = false;
}

void ContinuousCapture::passEnded() {
  // The automatic save sees the whole pass.
  drainIntoBuffer();
  dataFile_.autoSaveIfDue();
  site_.showNextIndex();
}

bool ContinuousCapture::queuePoint(const CapturedPoint& point) {
  return writer_.enqueuePoint(point, format_);
}

void ContinuousCapture::insertBatches(bool drain) {
  // A box opened below (the limit message, out of space) runs the event loop,
  // where a further ready call can arrive: that one finds the batches taken.
  if (inserting_) return;
  inserting_ = true;
  if (writer_.limitReached()) drain = true;
  std::vector<PointBatch> batches = drain ? writer_.drain() : writer_.takeBatches();
  bool stopped = false;
  if (!batches.empty()) {
    files::BufferText* text = site_.bufferText();
    QString block;
    for (const PointBatch& batch : batches) block += batch.text;
    if (!text || !dataFile_.insertConfirmed(*text, block)) {
      // Out of space: the buffer window closes, which stops the writer; the
      // points are lost.
      stopped = true;
    } else {
      files::DataBufferState& buffer = dataFile_.state();
      buffer.lastPointIndex = batches.back().lastIndex;
      buffer.dataFileModified = true;
      site_.redrawCount();
      site_.showNextIndex();
      // One sound per insertion, not one per point.
      site_.playPointSound();
    }
  }
  if (!stopped && writer_.limitReached() && !limitShown_) {
    limitShown_ = true;
    writer_.clearPointQueue();
    site_.showPointLimit();
  }
  inserting_ = false;
}

void ContinuousCapture::scaleLengths(double factor) {
  scaleStreamState(stream_, factor);
  scalePlaneState(plane_, factor);
}

void ContinuousCapture::resetPasses() {
  stream_ = StreamState{};
  plane_ = PlaneState{};
}

}  // namespace capture
