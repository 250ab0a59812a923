#include "probes/probe_library_link.h"

ProbeLibraryLink::ProbeLibraryLink() {
  module_.load(QStringLiteral("ProbeLibrary"));
}

ProbeLibraryLink::~ProbeLibraryLink() = default;
