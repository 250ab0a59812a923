/*
 * Looks up three entry points by name in a module loaded at run time and wraps each call, so a
 * missing module or entry ends as Cancel, 0 or no name. The module writes its answers into a
 * record the caller passes, and the wrappers check the results before handing them on.
 */
#include "probes/probe_library_link.h"

#include <cstring>

ProbeLibraryLink::ProbeLibraryLink(const QString& moduleName) {
  if (moduleName.isEmpty() || !module_.load(moduleName)) return;
  dialog_ = reinterpret_cast<KelmProbeLibraryDlgFn>(module_.symbol("KelmProbeLibraryDlg"));
  currentProbe_ = reinterpret_cast<GetKelmCurrentProbeFn>(module_.symbol("GetKelmCurrentProbe"));
  probe_ = reinterpret_cast<GetKelmProbeFn>(module_.symbol("GetKelmProbe"));
}

ProbeLibraryLink::~ProbeLibraryLink() = default;

int ProbeLibraryLink::runDialog(double unitScale, ProbeLibraryRecord& record) {
  if (!dialog_) return PROBE_LIBRARY_CANCEL;
  // Taken before the call because the module gets a writable record and could change the count.
  // With 3 methods passed in, results 1024 to 1026 are accepted and 1027 becomes Cancel.
  const uint32_t methods = std::min<uint32_t>(record.methodCount, PROBE_LIBRARY_MAX_METHODS);
  const int result = dialog_(owner_, unitScale, &record);
  if (result == PROBE_LIBRARY_OK || result == PROBE_LIBRARY_CANCEL || result == PROBE_LIBRARY_HELP)
    return result;
  if (result >= PROBE_LIBRARY_METHOD_BASE &&
      static_cast<uint32_t>(result - PROBE_LIBRARY_METHOD_BASE) < methods)
    return result;
  return PROBE_LIBRARY_CANCEL;
}

int ProbeLibraryLink::currentProbe(double unitScale, ProbeLibraryRecord& record) {
  return currentProbe_ && currentProbe_(owner_, unitScale, &record) == 1 ? 1 : 0;
}

int ProbeLibraryLink::probe(double unitScale, ProbeLibraryRecord& record) {
  return probe_ && probe_(owner_, unitScale, &record) == 1 ? 1 : 0;
}

std::optional<std::string> ProbeLibraryLink::currentProbeName(int tip, double unitFactor) {
  if (!currentProbe_ || tip < 0 || tip > 3) return std::nullopt;
  ProbeLibraryRecord record = emptyProbeLibraryRecord();
  record.currentTip = tip;
  // The tip is compared again because the module may answer for another tip than the one asked
  // about.
  if (currentProbe(libraryUnitScale(unitFactor), record) != 1 || record.currentTip != tip)
    return std::nullopt;
  return std::string(record.probeName, strnlen(record.probeName, sizeof record.probeName));
}

platform::ManualResetEvent& ProbeLibraryLink::makeReplyEvent() {
  // Made only once, so later calls return the same event and pointers to it stay good while the
  // link exists.
  if (!event_) event_ = std::make_unique<platform::ManualResetEvent>();
  return *event_;
}

ProbeLibraryRecord emptyProbeLibraryRecord() {
  ProbeLibraryRecord record;
  std::memset(&record, 0, sizeof record);
  record.size = PROBE_LIBRARY_RECORD_SIZE;
  return record;
}
