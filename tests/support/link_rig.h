// The link's records with a request engine on them and a window that hands the
// engine its completions; for tests that drive the engine against the library
// double or the emulator.
#pragma once

#include <QObject>
#include <memory>

#include "link/position_sample.h"
#include "config/settings_record.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/link_state.h"
#include "link/arm_link.h"

namespace testsupport {

// The main window's part: completions posted to it go to the engine.
class EngineWindow : public QObject {
 public:
  ArmLink* engine = nullptr;
  bool event(QEvent* e) override;
};

struct LinkRig {
  // A new engine on the records, bound to `window`.
  void makeEngine(EngineWindow& window);
  // The window lets go of the engine, and the engine is destroyed.
  void dropEngine(EngineWindow& window);

  CommLibrary library;
  SettingsRecord settings;
  LinkState link;
  PositionSample sample;
  UnitChangeFlags units;
  FaultLog faultLog;
  std::unique_ptr<ArmLink> engine;
};

}  // namespace testsupport
