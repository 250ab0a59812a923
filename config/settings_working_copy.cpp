#include "config/settings_working_copy.h"

#include <type_traits>

#include "config/record_fields.h"

namespace config {

namespace {

template <typename T>
bool take(T& copy, T& base, const T& shared) {
  if (shared == base) return false;
  copy = shared;
  base = shared;
  return true;
}

// Every field of the group that the shared record changed since it was last
// seen; the tip table is taken tip field by tip field, as the probe dialogs
// edit some of them.
template <typename Group>
bool takeChangedFields(Group& copy, Group& base, const Group& shared) {
  bool changed = false;
  record_fields::forEachField(copy, base, shared, [&](auto& c, auto& b, const auto& s) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(c)>, TipTable>)
      changed |= takeChangedFields(c, b, s);
    else
      changed |= take(c, b, s);
  });
  return changed;
}

}  // namespace

bool SettingsWorkingCopy::refresh(const SettingsRecord& shared) {
  ControllerState& c = copy_.controller;
  ControllerState& b = base_.controller;
  const ControllerState& s = shared.controller;
  bool changed = false;
  // Units change together: label and factor are one setting.
  if (s.unitFactor != b.unitFactor || !(s.unitLabel == b.unitLabel)) {
    c.unitFactor = b.unitFactor = s.unitFactor;
    c.unitLabel = b.unitLabel = s.unitLabel;
    changed = true;
  }
  changed |= takeChangedFields(c, b, s);
  // The link's own updates: port parameters in use, the trigger mode taken at
  // the next position request.
  UserSettings& cu = copy_.user;
  UserSettings& bu = base_.user;
  const UserSettings& su = shared.user;
  changed |= take(cu.port, bu.port, su.port);
  changed |= take(cu.baud, bu.baud, su.baud);
  changed |= take(cu.parity, bu.parity, su.parity);
  changed |= take(cu.dataBits, bu.dataBits, su.dataBits);
  changed |= take(cu.stopBits, bu.stopBits, su.stopBits);
  SessionModes& cm = copy_.modes;
  SessionModes& bm = base_.modes;
  const SessionModes& sm = shared.modes;
  changed |= take(cm.triggerMode, bm.triggerMode, sm.triggerMode);
  changed |= take(cm.requestedTriggerMode, bm.requestedTriggerMode, sm.requestedTriggerMode);
  return changed;
}

}  // namespace config
