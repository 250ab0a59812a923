/*
 * Polls a condition against a deadline while Qt events are handled; the condition is tested before
 * the clock, so one that already holds succeeds even with 0 ms.
 */
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace testsupport {

bool waitUntil(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    // Returns early when no events are pending.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace testsupport
