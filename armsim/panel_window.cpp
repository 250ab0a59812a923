/*
 * Shows the simulated arm's state in a window and lets a user drive it by mouse or keyboard. Edits
 * in the six axis fields and key nudges both end in applyPose(), while buttons, faults and the
 * unplug box call the controller directly. A 100 ms timer pulls the controller's state back into
 * the widgets, so changes made by a scenario or another thread appear too. That return path has to
 * keep the fields and the unplug box from signalling, or the display would command the arm.
 */
#include "armsim/panel_window.h"

#include "armsim/controller.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace armsim {

namespace {

const char* const kAxisNames[6] = {"X", "Y", "Z", "A", "B", "C"};

}  // namespace

PanelWindow::PanelWindow(Controller& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setWindowTitle("Arm Simulator");
  auto* layout = new QVBoxLayout(this);

  auto* probe = new QGroupBox("Probe (machine coordinates, inch / degrees)", this);
  auto* grid = new QGridLayout(probe);
  // X, Y, Z fill the left column pair and A, B, C the right one: n = 4 (B) puts its label at row
  // 1, column 2 and its field at column 3.
  for (int n = 0; n < 6; ++n) {
    auto* field = new QDoubleSpinBox(probe);
    field->setDecimals(n < 3 ? 4 : 3);
    field->setRange(n < 3 ? -80.0 : -360.0, n < 3 ? 80.0 : 360.0);
    field->setSingleStep(n < 3 ? 0.1 : 5.0);
    // Typing 12.5 sends one pose when the edit is finished, not the intermediate values 1 and 12.
    field->setKeyboardTracking(false);
    field->setObjectName(QString("axis%1").arg(kAxisNames[n]));
    axes_[n] = field;
    grid->addWidget(new QLabel(kAxisNames[n], probe), n % 3, (n / 3) * 2);
    grid->addWidget(field, n % 3, (n / 3) * 2 + 1);
    connect(field, &QDoubleSpinBox::valueChanged, this, [this] { applyPose(); });
  }
  layout->addWidget(probe);

  auto* buttons = new QHBoxLayout;
  front_ = new QPushButton("FRONT (F)", this);
  back_ = new QPushButton("BACK (B)", this);
  for (QPushButton* b : {front_, back_}) {
    b->setMinimumHeight(40);
    // Without focus, a click here leaves the keyboard with the widget that had it.
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  // Pressed and released are wired separately, not clicked, so the arm button stays down as long
  // as the mouse holds it.
  connect(front_, &QPushButton::pressed, this, [this] { controller_.pressByHand(kFront); });
  connect(front_, &QPushButton::released, this, [this] { controller_.release(kFront); });
  connect(back_, &QPushButton::pressed, this, [this] { controller_.pressByHand(kBack); });
  connect(back_, &QPushButton::released, this, [this] { controller_.release(kBack); });
  layout->addLayout(buttons);

  auto* fault = new QHBoxLayout;
  fault->addWidget(new QLabel("Fault code", this));
  faultCode_ = new QSpinBox(this);
  // The code occupies six bits below the subcode in the fault word: 63 << 2 is 252, just under the
  // subcode's lowest bit, 256.
  faultCode_->setRange(1, 63);
  faultCode_->setValue(3);
  fault->addWidget(faultCode_);
  fault->addWidget(new QLabel("subcode", this));
  faultSubcode_ = new QSpinBox(this);
  faultSubcode_->setRange(0, 255);
  fault->addWidget(faultSubcode_);
  auto* raise = new QPushButton("Raise Fault", this);
  raise->setObjectName("raiseFault");
  connect(raise, &QPushButton::clicked, this,
          [this] { controller_.raiseFault(faultCode_->value(), faultSubcode_->value()); });
  fault->addWidget(raise);
  unplugged_ = new QCheckBox("&Unplugged", this);
  unplugged_->setObjectName("unplugged");
  unplugged_->setToolTip("The line goes dead: the controller hears and answers nothing");
  connect(unplugged_, &QCheckBox::toggled, this, [this](bool off) {
    if (off)
      controller_.unplug();
    else
      controller_.plug();
  });
  fault->addWidget(unplugged_);
  layout->addLayout(fault);

  readout_ = new QLabel(this);
  readout_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(readout_);
  line_ = new QLabel(this);
  layout->addWidget(line_);

  // Has to run after all the widgets exist, since it reaches only children present now. The filter
  // sees keys before a focused child can consume them.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &PanelWindow::refresh);
  timer_->start(100);
  // Fills the widgets before the first tick; it touches all of them, so it comes last.
  refresh();
}

// Sends all six fields, so changing one axis also resends the other five as displayed, rounded to
// the field's decimals.
void PanelWindow::applyPose() {
  Pose p{axes_[0]->value(), axes_[1]->value(), axes_[2]->value(),
         axes_[3]->value(), axes_[4]->value(), axes_[5]->value()};
  controller_.setPose(p);
}

// Setting the value fires valueChanged, which sends the pose. The field clamps: at X = 80 a
// further +0.1 changes nothing and sends nothing.
void PanelWindow::nudge(int axis, double step) {
  axes_[axis]->setValue(axes_[axis]->value() + step);
}

void PanelWindow::refresh() {
  // Follow the controller (a scenario may move the probe) unless a field is
  // being edited.
  const Pose p = controller_.pose();
  const double values[6] = {p.x, p.y, p.z, p.a, p.b, p.c};
  for (int n = 0; n < 6; ++n) {
    if (axes_[n]->hasFocus()) continue;
    // Unblocked, the first changed field would send a pose mixing its new value with the old
    // values of the rest.
    const QSignalBlocker block(axes_[n]);
    axes_[n]->setValue(values[n]);
  }
  // Unlike the fields, this is in the current unit and alignment: with no alignment, X = 1 inch
  // reads +00025.4000 in mm mode.
  const ReportedSample s = controller_.sample();
  const bool mm = controller_.millimetres();
  char text[1024];
  std::snprintf(text, sizeof text,
                "Reported (%s, current alignment)\n"
                "  X %+011.4f  Y %+011.4f  Z %+011.4f\n"
                "  A %+09.4f  B %+09.4f  C %+09.4f\n"
                "  I %+09.6f  J %+09.6f  K %+09.6f\n"
                "Joints %+08.2f %+08.2f %+08.2f %+08.2f %+08.2f %+08.2f%s\n"
                "Tip %d   Bar %+010.4f   Temp %+06.2f C   Status %d",
                mm ? "mm" : "inch", s.x, s.y, s.z, s.a, s.b, s.c, s.i, s.j, s.k, s.joints[0],
                s.joints[1], s.joints[2], s.joints[3], s.joints[4], s.joints[5],
                s.atEndStop ? "  END STOP" : "", controller_.activeTip(), s.barLength,
                s.temperature, s.status);
  readout_->setText(QString::fromLatin1(text));
  const int b = controller_.buttons();
  // setDown() only changes the look and emits no pressed or released signal, so it needs no
  // blocker.
  front_->setDown(b & kFront);
  back_->setDown(b & kBack);
  {
    const QSignalBlocker block(unplugged_);
    unplugged_->setChecked(!controller_.plugged());
  }
  const PortParameters port = controller_.portParameters();
  line_->setText(QString("Line %1 %2 %3 %4   commands %5   replies %6")
                     .arg(port.baud)
                     .arg(QChar(port.parity))
                     .arg(port.dataBits)
                     .arg(port.stopBits)
                     .arg(controller_.commandsReceived())
                     .arg(controller_.repliesSent()));
}

// Returns true when the key is consumed; false lets normal Qt handling continue, as for Ctrl and
// Alt combinations.
bool PanelWindow::handleKey(QKeyEvent* event, bool down) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const int key = event->key();
  if (key == Qt::Key_F || key == Qt::Key_B) {
    // Auto-repeats are swallowed, so holding F counts as one press.
    if (!event->isAutoRepeat()) {
      const int bit = key == Qt::Key_F ? kFront : kBack;
      if (down)
        controller_.pressByHand(bit);
      else
        controller_.release(bit);
      refresh();
    }
    return true;
  }
  if (!down) return false;
  switch (key) {
    case Qt::Key_Left:
      nudge(0, -0.1);
      return true;
    case Qt::Key_Right:
      nudge(0, 0.1);
      return true;
    case Qt::Key_Up:
      nudge(1, 0.1);
      return true;
    case Qt::Key_Down:
      nudge(1, -0.1);
      return true;
    case Qt::Key_PageUp:
      nudge(2, 0.1);
      return true;
    case Qt::Key_PageDown:
      nudge(2, -0.1);
      return true;
    default:
      return false;
  }
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys stay with a spin box that is being edited.
    const bool letter = key->key() == Qt::Key_F || key->key() == Qt::Key_B;
    // F and B work even inside a spin box, as a number field has no use for them.
    if ((letter || !qobject_cast<QAbstractSpinBox*>(watched)) &&
        handleKey(key, event->type() == QEvent::KeyPress))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event, true)) QWidget::keyPressEvent(event);
}

void PanelWindow::keyReleaseEvent(QKeyEvent* event) {
  if (!handleKey(event, false)) QWidget::keyReleaseEvent(event);
}

}  // namespace armsim
