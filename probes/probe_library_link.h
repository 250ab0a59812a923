// The link to the probe library module, loaded from the program folder when
// present. Without the module the program runs with its built-in probe table.
#pragma once

#include "platform/module.h"

class ProbeLibraryLink {
 public:
  ProbeLibraryLink();
  virtual ~ProbeLibraryLink();
  ProbeLibraryLink(const ProbeLibraryLink&) = delete;
  ProbeLibraryLink& operator=(const ProbeLibraryLink&) = delete;

  // True when the module is loaded.
  bool available() const { return module_.isLoaded(); }

 private:
  platform::Module module_;
};
