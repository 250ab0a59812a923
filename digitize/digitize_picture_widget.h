// The picture frame of the guided digitize dialog: the job's picture, and with
// per-step kinds a row of step icons above it that the operator clicks to move
// between steps (left button) or to change a step's kind (right button).
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QRect>
#include <functional>

class DigitizeRun;

class DigitizePictureWidget : public QFrame {
  Q_OBJECT
 public:
  // The frame's inside; the picture sizes below are drawn within it.
  static constexpr int kSide = 144;
  static constexpr QSize kPictureSize{144, 144};
  static constexpr QSize kStepPictureSize{142, 112};
  static constexpr int kStepPictureTop = 30;
  static constexpr QSize kIconSize{22, 26};
  static constexpr int kIconPitch = 24;
  static constexpr int kIconLeft = 2;
  static constexpr int kIconTop = 2;
  // Only the first icon places answer the mouse (unless set otherwise).
  static constexpr int kMouseIcons = 3;

  explicit DigitizePictureWidget(QWidget* parent = nullptr);

  void setRun(const DigitizeRun* run);
  // Draws the current step's picture from here instead of the program's
  // bitmap of the job (with per-step kinds); empty: the program's bitmap.
  void setStepPicture(std::function<QPixmap(int step, QSize size)> source);
  void setMouseIcons(int places) { mouseIcons_ = places; }

  // Where icon `step` (0-based) is drawn, in widget coordinates.
  QRect iconRect(int step) const;
  // The step whose icon is under pos and answers the mouse, or -1.
  int iconAt(const QPoint& pos) const;

 signals:
  void iconClicked(int step);
  void iconRightClicked(int step);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void updateCursor(const QPoint& pos);

  const DigitizeRun* run_ = nullptr;
  std::function<QPixmap(int step, QSize size)> stepPicture_;
  int mouseIcons_ = kMouseIcons;
};
