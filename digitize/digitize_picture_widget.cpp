/*
 * Paints the job's picture and, with per-step kinds, a row of step icons, all read from a borrowed
 * DigitizeRun at paint time. Painting and mouse tests share iconRect(), so an icon is hit exactly
 * where it is drawn. Clicks only emit signals; the run is changed elsewhere, and the owner then
 * asks for a repaint.
 */
#include "digitize/digitize_picture_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "digitize/digitize_run.h"
#include "resources/bitmaps.h"

namespace {

const QColor kEnoughHits(210, 0, 0);

}  // namespace

DigitizePictureWidget::DigitizePictureWidget(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  // The one-pixel line on each side takes 2 of the 146 pixels, leaving an inside of 144.
  setFixedSize(kSide + 2, kSide + 2);
  // Without tracking, move events come only while a button is held, and the hand cursor would not
  // appear on hovering.
  setMouseTracking(true);
}

void DigitizePictureWidget::setRun(const DigitizeRun* run) {
  run_ = run;
  update();
}

void DigitizePictureWidget::setStepPicture(std::function<QPixmap(int step, QSize size)> source) {
  stepPicture_ = std::move(source);
  update();
}

QRect DigitizePictureWidget::iconRect(int step) const {
  const QPoint origin = contentsRect().topLeft();
  // Step 2 starts 2 + 24 * 2 = 50 pixels from the inside's left edge; icons 22 wide leave gaps of
  // 2.
  return QRect(origin + QPoint(kIconLeft + kIconPitch * step, kIconTop), kIconSize);
}

int DigitizePictureWidget::iconAt(const QPoint& pos) const {
  if (run_ == nullptr || !run_->setup().perStepKinds) return -1;
  // With five steps and three mouse places, five icons are drawn but only steps 0 to 2 answer.
  const int places = std::min(run_->setup().stepCount, mouseIcons_);
  for (int step = 0; step < places; ++step)
    if (iconRect(step).contains(pos)) return step;
  return -1;
}

void DigitizePictureWidget::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect inside = contentsRect();
  painter.fillRect(inside, Qt::white);
  if (run_ == nullptr) return;
  const DigitizeSetup& setup = run_->setup();
  if (!setup.perStepKinds) {
    const QPixmap picture = res::bitmap(setup.pictureId, kPictureSize);
    if (!picture.isNull())
      painter.drawPixmap(inside.left() + (inside.width() - kPictureSize.width()) / 2,
                         inside.top() + (inside.height() - kPictureSize.height()) / 2, picture);
    return;
  }
  // A source that returns a null pixmap leaves the space empty; the program's bitmap is not tried
  // instead.
  const QPixmap picture = stepPicture_ ? stepPicture_(run_->state().currentStep, kStepPictureSize)
                                       : res::bitmap(setup.pictureId, kStepPictureSize);
  if (!picture.isNull())
    painter.drawPixmap(inside.left() + (inside.width() - kStepPictureSize.width()) / 2,
                       inside.top() + kStepPictureTop, picture);
  const int current = run_->state().currentStep;
  for (int step = 0; step < setup.stepCount; ++step) {
    // The kind is used as an index into the icon table, so it is forced into range.
    const int kind = std::clamp(run_->kindOfStep(step), 0, DigitizeSetup::kKindCount - 1);
    const QRect place = iconRect(step);
    const QPixmap icon = res::bitmap(setup.kindIconId[static_cast<std::size_t>(kind)], kIconSize);
    if (!icon.isNull()) painter.drawPixmap(place.topLeft(), icon);
    if (step != current) continue;
    // A double line: black until the step has its minimum, red from then on.
    painter.setPen(QPen(run_->currentStepHasMinimum() ? kEnoughHits : QColor(Qt::black), 1));
    painter.setBrush(Qt::NoBrush);
    // drawRect() with a one-pixel pen covers one pixel more than the rectangle's size, hence the
    // -1. The inner line lies 2 pixels in, which leaves a one-pixel gap.
    painter.drawRect(place.adjusted(0, 0, -1, -1));
    painter.drawRect(place.adjusted(2, 2, -3, -3));
  }
}

void DigitizePictureWidget::updateCursor(const QPoint& pos) {
  if (iconAt(pos) >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void DigitizePictureWidget::mouseMoveEvent(QMouseEvent* event) {
  updateCursor(event->position().toPoint());
  QFrame::mouseMoveEvent(event);
}

void DigitizePictureWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  updateCursor(pos);
  const int step = iconAt(pos);
  // Presses beside the icons go on to QFrame. On an icon the press stops here, even for a button
  // that emits nothing.
  if (step < 0) return QFrame::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) emit iconClicked(step);
  if (event->button() == Qt::RightButton) emit iconRightClicked(step);
}
