// The "Arm Simulator" panel: moves the emulated probe, presses the handle
// buttons and raises controller faults by hand.
//
// Keys (anywhere in the panel): F holds FRONT, B holds BACK; the arrow keys
// move the probe by 0.1 inch in X and Y, Page Up/Down in Z.
#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QCheckBox;
class QTimer;

namespace armsim {

class Controller;

class PanelWindow : public QWidget {
  Q_OBJECT
 public:
  explicit PanelWindow(Controller& controller, QWidget* parent = nullptr);

  // Reads the controller again (the timer does this every 100 ms).
  void refresh();

  QPushButton* frontButton() const { return front_; }
  QPushButton* backButton() const { return back_; }
  QDoubleSpinBox* axisField(int n) const { return axes_[n]; }  // X Y Z A B C

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool handleKey(QKeyEvent* event, bool down);
  void applyPose();
  void nudge(int axis, double step);

  Controller& controller_;
  QDoubleSpinBox* axes_[6] = {};
  QPushButton* front_ = nullptr;
  QPushButton* back_ = nullptr;
  QSpinBox* faultCode_ = nullptr;
  QSpinBox* faultSubcode_ = nullptr;
  QCheckBox* unplugged_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* line_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace armsim
