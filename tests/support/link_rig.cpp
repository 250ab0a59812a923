/*
 * Offers the test window's events to the request engine first, and ties or unties the two through
 * the window's plain pointer.
 */
#include "tests/support/link_rig.h"

namespace testsupport {

bool EngineWindow::event(QEvent* e) {
  if (engine && engine->handleEvent(e)) return true;
  return QObject::event(e);
}

void LinkRig::makeEngine(EngineWindow& window) {
  engine = std::make_unique<ArmLink>(library, settings, link, sample, units, faultLog);
  engine->setWindow(&window, nullptr);
  window.engine = engine.get();
}

void LinkRig::dropEngine(EngineWindow& window) {
  // Cleared first, so the window never points at a destroyed engine.
  window.engine = nullptr;
  engine.reset();
}

}  // namespace testsupport
