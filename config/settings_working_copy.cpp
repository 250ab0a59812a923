#include "config/settings_working_copy.h"

namespace config {

namespace {

template <typename T>
bool take(T& copy, T& base, const T& shared) {
  if (shared == base) return false;
  copy = shared;
  base = shared;
  return true;
}

}  // namespace

bool SettingsWorkingCopy::refresh(const SettingsRecord& shared) {
  SettingsRecord& c = copy_;
  SettingsRecord& b = base_;
  bool changed = false;
  // Units change together: label and factor are one setting.
  if (shared.unitFactor != b.unitFactor || !(shared.unitLabel == b.unitLabel)) {
    c.unitFactor = b.unitFactor = shared.unitFactor;
    c.unitLabel = b.unitLabel = shared.unitLabel;
    changed = true;
  }
  changed |= take(c.alignment, b.alignment, shared.alignment);
  TipTable& ct = c.tipTable;
  TipTable& bt = b.tipTable;
  const TipTable& st = shared.tipTable;
  changed |= take(ct.tipOffsets, bt.tipOffsets, st.tipOffsets);
  changed |= take(ct.currentTip, bt.currentTip, st.currentTip);
  changed |= take(ct.currentTipError, bt.currentTipError, st.currentTipError);
  changed |= take(ct.tipErrors, bt.tipErrors, st.tipErrors);
  changed |= take(ct.probeName, bt.probeName, st.probeName);
  changed |= take(c.armSerial, b.armSerial, shared.armSerial);
  changed |= take(c.calibrationDate, b.calibrationDate, shared.calibrationDate);
  changed |= take(c.controllerVersion, b.controllerVersion, shared.controllerVersion);
  changed |= take(c.controllerOptions, b.controllerOptions, shared.controllerOptions);
  changed |= take(c.endStopWarning, b.endStopWarning, shared.endStopWarning);
  changed |= take(c.controllerBeeps, b.controllerBeeps, shared.controllerBeeps);
  changed |= take(c.auxSwitchActive, b.auxSwitchActive, shared.auxSwitchActive);
  changed |= take(c.debouncePeriod, b.debouncePeriod, shared.debouncePeriod);
  // The link's own updates: port parameters in use, the trigger mode taken at
  // the next position request.
  changed |= take(c.port, b.port, shared.port);
  changed |= take(c.baud, b.baud, shared.baud);
  changed |= take(c.parity, b.parity, shared.parity);
  changed |= take(c.dataBits, b.dataBits, shared.dataBits);
  changed |= take(c.stopBits, b.stopBits, shared.stopBits);
  changed |= take(c.triggerMode, b.triggerMode, shared.triggerMode);
  changed |= take(c.requestedTriggerMode, b.requestedTriggerMode, shared.requestedTriggerMode);
  return changed;
}

}  // namespace config
