// The probe library module's three entry points.
#include <cstring>

#include <QApplication>
#include <QWidget>

#include "calib/probe_library_api.h"
#include "calib/probe_library_dialog.h"
#include "calib/probe_store.h"

#define PROBE_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool usable(const ProbeLibraryRecord* record, double unitScale) {
  return record && record->size == PROBE_LIBRARY_RECORD_SIZE &&
         (unitScale == 1.0 || unitScale == 25.4);
}

// The store as saved; a damaged file counts as none, and is not overwritten
// until the operator saves from the dialog.
calib::ProbeStore loadStore() {
  calib::ProbeStore store;
  store.load(calib::ProbeStore::defaultPath());
  return store;
}

}  // namespace

PROBE_LIBRARY_EXPORT int32_t KelmProbeLibraryDlg(void* owner, double unitScale,
                                                 ProbeLibraryRecord* record) {
  if (!usable(record, unitScale) || !qApp) return PROBE_LIBRARY_CANCEL;
  calib::ProbeStore store = loadStore();
  calib::ProbeLibraryDialog dialog(static_cast<QWidget*>(owner), unitScale, *record, store,
                                   calib::ProbeStore::defaultPath());
  dialog.exec();
  return dialog.result32();
}

// The probe on the arm for the record's current tip: its name and tip.
PROBE_LIBRARY_EXPORT int32_t GetKelmCurrentProbe(void*, double unitScale,
                                                 ProbeLibraryRecord* record) {
  if (!usable(record, unitScale) || record->currentTip < 0 || record->currentTip > 3) return 0;
  calib::ProbeStore store = loadStore();
  const calib::LibraryProbe* p = store.probeOfTip(record->currentTip);
  if (!p) return 0;
  std::memset(record->probeName, 0, sizeof record->probeName);
  std::memcpy(record->probeName, p->name.data(),
              std::min(p->name.size(), sizeof record->probeName - 1));
  record->currentTip = p->tip;
  return 1;
}

// The named probe's calibration error, into the error slot of the record's
// current tip.
PROBE_LIBRARY_EXPORT int32_t GetKelmProbe(void*, double unitScale, ProbeLibraryRecord* record) {
  if (!usable(record, unitScale) || record->currentTip < 0 || record->currentTip > 3) return 0;
  calib::ProbeStore store = loadStore();
  const std::string name(record->probeName, strnlen(record->probeName, sizeof record->probeName));
  const calib::LibraryProbe* p = store.find(name);
  if (!p || p->calibrated.empty()) return 0;
  record->tipErrors[record->currentTip] = p->error * unitScale;
  return 1;
}
