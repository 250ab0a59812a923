// What the link needs of the window it serves, and of the probe subsystem,
// reached through small callbacks and one interface. Each may stay empty.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

struct LinkHooks {
  // The measurement file name shown in the title; empty when none is known.
  std::function<QString()> dataFileName;
  // The button dispatch after every completion and link-timer tick.
  std::function<void()> dispatchButtons;
  // The buffer header refresh after a unit change (runs every on-line tick).
  std::function<void()> refreshBufferHeader;
  // The readout refresh; false when no readout window exists.
  std::function<bool()> refreshReadout;
  // The buffer window repainted with erasing after a unit change.
  std::function<void()> repaintBuffer;
  // The unit changed while the program runs and the capture lengths of the
  // settings were converted: whatever holds lengths of its own converts them.
  std::function<void(bool toMillimetres)> lengthsConverted;
};

// The probe library's side of the status and tip replies, implemented by the
// probe subsystem.
class ProbeReplies {
 public:
  virtual ~ProbeReplies() = default;
  // The library's name for its current probe, when it answers for the current tip.
  virtual std::optional<std::string> libraryProbeName() = 0;
  // A status reply of the probe preparation or a tip reply has been read.
  virtual void probeReplyArrived() = 0;
};
