// One arrow of the Build dialog: a seven-point polygon filling its control,
// dark grey when it shows the way to move, white otherwise.
#pragma once

#include <QWidget>

#include "build/build_mode.h"

namespace build {

class ArrowControl : public QWidget {
  Q_OBJECT
 public:
  explicit ArrowControl(QWidget* parent = nullptr);

  void setDirection(ArrowDirection direction);
  ArrowDirection direction() const { return direction_; }
  // Repaints only when the state changes.
  void setDark(bool dark);
  bool isDark() const { return dark_; }

  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ArrowDirection direction_ = ArrowDirection::Right;
  bool dark_ = false;
};

}  // namespace build
