#include "link/position_tasks.h"

namespace {

using C = TaskPrecedence::Collection;

// A task that claims polling while it is registered comes first; then the
// collection modes, whose requests win over any certification mode; then the
// certification tests, which take over single-point collection; single point
// last. A row whose slot holds no task is passed over.
constexpr TaskPrecedence kPrecedence[] = {
    {TaskSlot::diagnosticDisplay, C::any, std::nullopt},
    {TaskSlot::buildMode, C::any, std::nullopt},
    {TaskSlot::probeCalibration, C::any, std::nullopt},
    {TaskSlot::stream, C::stream, std::nullopt},
    {TaskSlot::lockedPlane, C::lockedPlane, std::nullopt},
    {TaskSlot::ballBar, C::other, CertificationMode::ballBar},
    {TaskSlot::stepGauge, C::other, CertificationMode::stepGauge},
    {TaskSlot::sphereToSphere, C::other, CertificationMode::sphereToSphere},
    {TaskSlot::singlePoint, C::any, std::nullopt},
};

bool holds(const TaskPrecedence& row, const SessionModes& modes) {
  const CollectionMode mode = modes.collectionMode;
  switch (row.collection) {
    case C::any:
      break;
    case C::stream:
      if (mode != CollectionMode::stream) return false;
      break;
    case C::lockedPlane:
      if (mode != CollectionMode::lockedPlane) return false;
      break;
    case C::other:
      if (mode == CollectionMode::stream || mode == CollectionMode::lockedPlane) return false;
      break;
  }
  return !row.certification || *row.certification == modes.certificationMode;
}

}  // namespace

std::span<const TaskPrecedence> taskPrecedence() {
  return kPrecedence;
}

std::optional<TaskSlot> PositionTasks::currentSlot(const SessionModes& modes) const {
  for (const TaskPrecedence& row : kPrecedence)
    if (at(row.slot) && holds(row, modes)) return row.slot;
  return std::nullopt;
}

const CommandSpec& positionCommandFor(TriggerMode trigger) {
  switch (trigger) {
    case TriggerMode::K:
      return cmd::positionK;
    case TriggerMode::F:
      return cmd::positionF;
    default:
      return cmd::positionP;
  }
}

PositionCommand positionKindFor(TriggerMode trigger) {
  switch (trigger) {
    case TriggerMode::K:
      return PositionCommand::K;
    case TriggerMode::F:
      return PositionCommand::F;
    default:
      return PositionCommand::P;
  }
}

PositionRequest triggerPositionRequest(PositionReaders& readers, TriggerMode trigger) {
  return {&positionCommandFor(trigger), readers.positionReader(positionKindFor(trigger)), nullptr};
}
