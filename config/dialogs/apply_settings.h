// The settings apply step: a configuration dialog hands back its working copy,
// the differences from the shared record go to the controller, the copy
// becomes the shared record and the settings file is rewritten when a stored
// setting changed.
#pragma once

#include <functional>

#include "capture/capture_state.h"
#include "link/position_sample.h"
#include "config/settings_record.h"
#include "files/data_file.h"
#include "link/link_state.h"

class QWidget;
class ArmLink;

namespace config {

// The records and windows the apply step reaches.
struct SettingsApplyContext {
  SettingsRecord& settings;
  LinkState& link;
  ArmLink& engine;
  UnitChangeFlags& units;
  CaptureState& capture;
  files::DataBufferState& dataBuffer;
  // The open data file and the window around it; both null (or a host without
  // a buffer text) when no buffer window exists.
  files::DataFile* dataFile = nullptr;
  files::DataFileHost* dataHost = nullptr;
  // The buffer window's font made again at the new size (its height scaled by
  // newSize / oldSize while the buffer font is the fixed face). Called after
  // the shared record holds the new size.
  std::function<void(int oldSize, int newSize)> remakeBufferFont;
};

// Compares `working` with the shared record, sends what the differences call
// for (only on line), copies `working` over the shared record, asks for the
// controller's status when anything was sent and writes the settings file when
// a stored setting changed. `dialog` owns the question and the requests; it
// may be null. `working` may be changed (units refused by the operator).
void applySettings(QWidget* dialog, SettingsRecord& working, SettingsApplyContext& context);

// The question asked before units change under a buffer that holds points.
inline constexpr const char* kMixUnitsQuestion = files::kMixUnitsQuestion;
// Shown when a change of unit is refused because a certification test runs.
inline constexpr const char* kUnitsDuringTest =
    "The units cannot be changed while a certification test is running.";

}  // namespace config
