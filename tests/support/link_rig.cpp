#include "tests/support/link_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testsupport {

bool waitUntil(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

bool EngineWindow::event(QEvent* e) {
  if (engine && engine->handleEvent(e)) return true;
  return QObject::event(e);
}

void LinkRig::makeEngine(EngineWindow& window) {
  engine = std::make_unique<RequestEngine>(library, settings, link, sample, units, faultLog);
  engine->setWindow(&window, nullptr);
  window.engine = engine.get();
}

void LinkRig::dropEngine(EngineWindow& window) {
  window.engine = nullptr;
  engine.reset();
}

}  // namespace testsupport
