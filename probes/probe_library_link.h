// The link to the probe library module, loaded from the program folder when
// present. Without the module the program runs with its built-in probe dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "calib/probe_library_api.h"
#include "platform/manual_reset_event.h"
#include "platform/module.h"

class ProbeLibraryLink {
 public:
  // Loads the module "ProbeLibrary" (an empty name: none).
  explicit ProbeLibraryLink(const QString& moduleName = QStringLiteral("ProbeLibrary"));
  virtual ~ProbeLibraryLink();
  ProbeLibraryLink(const ProbeLibraryLink&) = delete;
  ProbeLibraryLink& operator=(const ProbeLibraryLink&) = delete;

  // True when the module is loaded and has its dialog entry.
  bool available() const { return dialog_ != nullptr; }
  bool hasProbeQuery() const { return probe_ != nullptr; }
  bool hasCurrentProbeQuery() const { return currentProbe_ != nullptr; }

  // The owner of the library's dialog, set at the start of each loop.
  void setOwner(void* owner) { owner_ = owner; }

  // The library's dialog. The result is 1 (OK), 2 (Cancel), 9 (Help) or
  // 1024 + an index into the method list of the record as passed; anything
  // else, and a missing dialog entry, counts as Cancel.
  int runDialog(double unitScale, ProbeLibraryRecord& record);
  // The queries: 1 when the library answered, otherwise 0 (also when missing).
  int currentProbe(double unitScale, ProbeLibraryRecord& record);
  int probe(double unitScale, ProbeLibraryRecord& record);

  // The library's name for its current probe when it answers for `tip`; the
  // name is read up to the record's field even without a terminator.
  std::optional<std::string> currentProbeName(int tip, double unitFactor);

  // The reply event; made by the first loop, closed with the link.
  platform::ManualResetEvent* replyEvent() { return event_.get(); }
  platform::ManualResetEvent& makeReplyEvent();

 private:
  platform::Module module_;
  KelmProbeLibraryDlgFn dialog_ = nullptr;
  GetKelmCurrentProbeFn currentProbe_ = nullptr;
  GetKelmProbeFn probe_ = nullptr;
  void* owner_ = nullptr;
  std::unique_ptr<platform::ManualResetEvent> event_;
};

// The unit scale handed to the library: 1.0 in inches, 25.4 in millimetres.
constexpr double libraryUnitScale(double unitFactor) {
  return unitFactor <= 25.0 ? 1.0 : 25.4;
}

// A zeroed record of this form with its size set.
ProbeLibraryRecord emptyProbeLibraryRecord();
