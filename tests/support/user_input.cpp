/*
 * Sends a synthetic click to a widget's top-level window, at the widget's centre in window
 * coordinates.
 */
#include "tests/support/user_input.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

void clickAsUser(QWidget* widget) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  // No native window exists yet, so no click is sent.
  if (window == nullptr) return;
  const QPoint at = widget->mapTo(top, widget->rect().center());
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace testsupport
