// The registered position tasks and the precedence between them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "config/settings_record.h"
#include "link/position_task.h"

// The places a task registers into. Registering is one line where the task's
// owner is made; the order of precedence is the table in position_tasks.cpp.
enum class TaskSlot {
  diagnosticDisplay,
  buildMode,
  probeCalibration,
  stream,
  lockedPlane,
  ballBar,
  stepGauge,
  sphereToSphere,
  singlePoint,
  count
};

// When a slot's task polls: always when registered (claimed), or under the
// session modes.
struct TaskPrecedence {
  TaskSlot slot;
  enum class Collection { any, stream, lockedPlane, other } collection;
  std::optional<CertificationMode> certification;
};

// The precedence table, first row first.
std::span<const TaskPrecedence> taskPrecedence();

class PositionTasks {
 public:
  // Registers task in the slot (replacing what was there); nullptr empties it.
  void add(TaskSlot slot, PositionTask* task) { tasks_[std::size_t(slot)] = task; }
  void remove(TaskSlot slot, const PositionTask* task) {
    if (tasks_[std::size_t(slot)] == task) tasks_[std::size_t(slot)] = nullptr;
  }
  PositionTask* at(TaskSlot slot) const { return tasks_[std::size_t(slot)]; }

  // The first row of the table that holds for the modes and has a task; its
  // slot, or nothing when no registered task polls.
  std::optional<TaskSlot> currentSlot(const SessionModes& modes) const;
  PositionTask* current(const SessionModes& modes) const {
    const auto slot = currentSlot(modes);
    return slot ? at(*slot) : nullptr;
  }

 private:
  std::array<PositionTask*, std::size_t(TaskSlot::count)> tasks_{};
};
