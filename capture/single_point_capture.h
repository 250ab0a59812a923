// Single-point capture: FRONT takes the probe's position, BACK confirms it as
// the next point of the measurement file. The buffer window shows the taken
// point and holds the buttons; this object does the capture and is the
// single-point position task.
#pragma once

#include <QString>
#include <cstdint>
#include <mutex>

#include "capture/capture_state.h"
#include "config/settings_record.h"
#include "files/data_file_lines.h"
#include "link/position_task.h"

namespace files {
class DataFile;
struct DataBufferState;
}  // namespace files

namespace capture {

// What capture needs of the window that shows it.
class CaptureView {
 public:
  virtual ~CaptureView() = default;
  // The Next Index field's text.
  virtual QString nextIndexText() const = 0;
  // Shows value in the Next Index field; with focus the field takes the focus.
  virtual void setNextIndex(uint32_t value, bool focus) = 0;
  // The capture display and status line are drawn again.
  virtual void repaintCapture() = 0;
  // The window has run its destruction steps.
  virtual bool destroyed() const = 0;
  // The window is going: destroyed, or closing after running out of space.
  virtual bool captureClosed() const = 0;
};

class SinglePointCapture : public PositionTask {
 public:
  SinglePointCapture(SettingsRecord& settings, CaptureState& capture,
                     files::DataBufferState& dataBuffer, std::mutex& bufferLock,
                     files::DataFile& dataFile, PositionReaders& readers, CaptureView& view);

  // The trigger mode's plain request.
  PositionRequest positionRequest(TriggerMode trigger) override;
  // Takes the point when no certification test runs in single-point collection.
  void onArmButtons(PositionSample& sample) override;
  // FRONT takes, BACK appends the taken point (under the buffer lock held by the caller).
  void takeSinglePoint(PositionSample& sample);
  // A measured feature: its remark line and its point line, numbered as the
  // next point (the Next Index field applies as for a captured point).
  // Nothing while the buffer has run out of space. True when recorded.
  bool recordFeaturePoint(const QString& remark, const files::PointValues& values);

  // Single-point collection without a certification test.
  bool singlePointWithoutTest() const;

 private:
  SettingsRecord& settings_;
  CaptureState& capture_;
  files::DataBufferState& dataBuffer_;
  std::mutex& bufferLock_;
  files::DataFile& dataFile_;
  PositionReaders& readers_;
  CaptureView& view_;
  bool handlingButtons_ = false;
};

}  // namespace capture
