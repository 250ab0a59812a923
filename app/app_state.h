// The program's shared records, owned by the application for the whole run.
// Procedures take the records they use by reference; a test builds a fresh one.
#pragma once

#include <mutex>

#include "config/settings_record.h"

struct AppState {
  SettingsRecord settings;

  // Set while the main window is closing or the session is ending; the
  // certification tests read it.
  bool exiting = false;

  // Held while the main window's title is composed.
  std::mutex titleLock;
  // Held while the buffer window's point counter is drawn (UI and writer threads).
  std::mutex counterLock;
};
