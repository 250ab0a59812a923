// The program's shared records, owned by the application for the whole run.
// Procedures take the records they use by reference; a test builds a fresh one.
#pragma once

#include <mutex>

#include "capture/button_targets.h"
#include "capture/capture_state.h"
#include "link/position_sample.h"
#include "config/settings_record.h"
#include "files/data_file.h"
#include "files/printer_selection.h"
#include "link/fault_log.h"
#include "link/link_state.h"

struct AppState {
  SettingsRecord settings;
  LinkState link;
  PositionSample sample;
  UnitChangeFlags units;
  ButtonTargetRegistry buttons;
  CaptureState capture;
  files::DataBufferState dataBuffer;
  FaultLog faultLog;
  files::PrinterSelection printer;

  // Set while the main window is closing or the session is ending; the
  // certification tests read it.
  bool exiting = false;

  // Held while the buffer window's point counter is drawn (UI and writer threads).
  std::mutex counterLock;
  // Held while captured text is appended to the buffer (button events, writer).
  std::mutex bufferLock;
};
