/*
 * Turns button samples into points of the data file in two steps: FRONT stores the position as
 * pending in the shared CaptureState, BACK appends it and moves the Next Index field on.
 * onArmButtons filters out re-entered events and other collection modes and holds the buffer lock
 * around takeSinglePoint. recordFeaturePoint goes the same way to the file without buttons, and
 * locks for itself.
 */
#include "capture/single_point_capture.h"

#include "files/data_file.h"
#include "link/position_sample.h"

namespace capture {

SinglePointCapture::SinglePointCapture(SettingsRecord& settings, CaptureState& capture,
                                       files::DataBufferState& dataBuffer, std::mutex& bufferLock,
                                       files::DataFile& dataFile, PositionReaders& readers,
                                       CaptureView& view)
    : settings_(settings),
      capture_(capture),
      dataBuffer_(dataBuffer),
      bufferLock_(bufferLock),
      dataFile_(dataFile),
      readers_(readers),
      view_(view) {}

PositionRequest SinglePointCapture::positionRequest(TriggerMode trigger) {
  return triggerPositionRequest(readers_, trigger);
}

bool SinglePointCapture::singlePointWithoutTest() const {
  return settings_.modes.collectionMode == CollectionMode::singlePoint &&
         settings_.modes.certificationMode == CertificationMode::none;
}

void SinglePointCapture::onArmButtons(PositionSample& sample) {
  // A box opened by an event (a failed automatic save, the out-of-space
  // message) keeps the position requests going, so a further event can arrive
  // inside it. It is dropped: taking the buffer lock again on this thread
  // would lock the program up.
  if (handlingButtons_) return;
  handlingButtons_ = true;
  {
    std::lock_guard<std::mutex> lock(bufferLock_);
    if (singlePointWithoutTest()) takeSinglePoint(sample);
  }
  handlingButtons_ = false;
}

void SinglePointCapture::takeSinglePoint(PositionSample& sample) {
  if (view_.captureClosed()) return;
  // A further FRONT before BACK replaces the pending point. A sample with both buttons pressed
  // takes the point and goes on to append it in the same call.
  if (sample.frontPressed) {
    capture_.capturedPoint = capturedPointFrom(sample);
    capture_.capturePending = true;
    view_.repaintCapture();
  }
  if (!sample.backPressed || !capture_.capturePending) return;
  // Cleared before the append, so a point the file refuses is not kept; FRONT has to take a new
  // one.
  capture_.capturePending = false;
  view_.repaintCapture();
  // Applied before the append so that a number typed in the field counts for this point. Ten
  // characters are enough for the largest 32-bit index, 4294967295.
  if (dataFile_.applyNextIndexField(view_.nextIndexText().left(10))) view_.repaintCapture();
  switch (dataFile_.appendPoint(pointValuesOf(capture_.capturedPoint))) {
    case files::PointResult::Appended:
      view_.repaintCapture();  // the status line shows the new count
      view_.setNextIndex(dataBuffer_.lastPointIndex + 1, true);
      dataFile_.autoSaveIfDue();
      break;
    case files::PointResult::OutOfSpace:
      if (!view_.destroyed()) view_.setNextIndex(dataBuffer_.lastPointIndex + 1, false);
      break;
    default:
      break;
  }
}

// Takes bufferLock_ itself around the append, so the caller must not hold it: a std::mutex cannot
// be locked twice by one thread.
bool SinglePointCapture::recordFeaturePoint(const QString& remark,
                                            const files::PointValues& values) {
  if (view_.captureClosed()) return false;
  if (dataFile_.applyNextIndexField(view_.nextIndexText().left(10))) view_.repaintCapture();
  files::PointResult result;
  {
    std::lock_guard<std::mutex> lock(bufferLock_);
    result = dataFile_.appendPoint(values, remark);
  }
  switch (result) {
    case files::PointResult::Appended:
      view_.repaintCapture();
      view_.setNextIndex(dataBuffer_.lastPointIndex + 1, true);
      dataFile_.autoSaveIfDue();
      return true;
    case files::PointResult::OutOfSpace:
      if (!view_.destroyed()) view_.setNextIndex(dataBuffer_.lastPointIndex + 1, false);
      return false;
    default:
      return false;
  }
}

}  // namespace capture
