/*
 * Paints an arrow from a stored direction and shade. The setters only record a change and ask for
 * a repaint; paintEvent works out the corners afresh from the current size.
 */
#include "build/arrow_control.h"

#include <QPainter>

namespace build {

ArrowControl::ArrowControl(QWidget* parent) : QWidget(parent) {
  // Layouts then keep the control at its size hint.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ArrowControl::setDirection(ArrowDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  update();
}

void ArrowControl::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  update();
}

void ArrowControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::array<QPoint, 7> points = arrowPolygon(direction_, width(), height());
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(dark_ ? QColor(64, 64, 64) : QColor(Qt::white));
  painter.drawPolygon(points.data(), int(points.size()));
}

}  // namespace build
