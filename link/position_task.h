// Whoever takes over the arm's position polling (single point, stream, locked
// plane, the certification tests, the diagnostic display, build mode, the probe
// calibrations) is one position task. The link asks the current task for each
// position request; which task is current follows from the session modes and
// the precedence table in link/position_tasks.cpp.
#pragma once

#include "config/settings_record.h"
#include "link/command_set.h"
#include "link/completed_request.h"

struct PositionSample;

// One position request: the command, the handler of its reply, and the window
// the reply belongs to (nullptr: the main window).
struct PositionRequest {
  const CommandSpec* command = nullptr;
  ReplyHandler handler;
  QObject* owner = nullptr;
};

class PositionTask {
 public:
  virtual ~PositionTask() = default;

  // The next position request under the trigger mode (TRIGGER_MODE).
  virtual PositionRequest positionRequest(TriggerMode trigger) = 0;

  // FRONT and BACK as the button dispatch found them (frontPressed,
  // backPressed), for the task whose window holds the buttons.
  virtual void onArmButtons(PositionSample&) {}

  // True for a task that restarts itself when control is obtained: the link
  // then sends the idle command, the status request and this task's request,
  // and arms no position request of its own (the diagnostic display).
  virtual bool restartsOnControl() const { return false; }
};

// The link's readers of the position replies, for tasks to hand out as their
// reply handlers: each fills the position sample and arms the next request.
class PositionReaders {
 public:
  virtual ~PositionReaders() = default;
  // "_P", "_K" or "_F" of the trigger mode, read by the reply's command.
  virtual ReplyHandler positionReader(PositionCommand command) = 0;
  // The same with the angles always taken, whatever Lock Angles says: the
  // point set of a calibration needs them.
  virtual ReplyHandler anglesTakenReader(PositionCommand command) = 0;
  // A certification "_P" without a length check; startX (when it returns a
  // value) is subtracted from x.
  virtual ReplyHandler certificationReader(std::function<std::optional<float>()> startX) = 0;
  // The ball-bar "_F" with bar length and temperature.
  virtual ReplyHandler ballBarReader() = 0;
};

// The command and reply kind of a trigger mode; a mode outside the three polls "_P".
const CommandSpec& positionCommandFor(TriggerMode trigger);
PositionCommand positionKindFor(TriggerMode trigger);

// The plain request of the trigger mode, read by the link's position reader:
// what single point asks for, and what is sent when no task claims polling.
PositionRequest triggerPositionRequest(PositionReaders& readers, TriggerMode trigger);
