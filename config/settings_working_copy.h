// The private copy of the settings that a configuration dialog edits. The
// shared record keeps changing while the dialog is open: status replies report
// the controller's units, alignment, tips, identity and switches, the period
// reply the auxiliary switch and de-bounce period, a control result the port
// parameters. refresh() takes every such change into the copy, so handing the
// copy back never reverts what the controller reported meanwhile nor computes
// toggles from stale values. Fields the user edited keep the user's value
// unless the shared record changed the same field since the last refresh.
#pragma once

#include "config/settings_record.h"

namespace config {

class SettingsWorkingCopy {
 public:
  explicit SettingsWorkingCopy(const SettingsRecord& shared) : copy_(shared), base_(shared) {}

  SettingsRecord& copy() { return copy_; }
  const SettingsRecord& copy() const { return copy_; }

  // Takes the controller-reported fields (the whole controller group) and the
  // link's port and trigger updates that changed in the shared record
  // since the copy was made (or last refreshed). Returns true when any did.
  bool refresh(const SettingsRecord& shared);

 private:
  SettingsRecord copy_;
  SettingsRecord base_;  // the shared record as last seen
};

}  // namespace config
