/*
 * Places a window by half the screen's size less half its frame's; with no window or no screen
 * nothing moves.
 */
#include "platform/centre_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

void centreWindow(QWidget* window) {
  if (!window) return;
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize area = screen->size();
  const QSize size = window->frameGeometry().size();
  // A 1920 wide screen and a 400 wide frame give x = 960 - 200 = 760.
  window->move(area.width() / 2 - size.width() / 2, area.height() / 2 - size.height() / 2);
}

}  // namespace platform
