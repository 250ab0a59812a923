// The scope of the program's modal boxes and dialogs.
//
// A modal box or dialog of the program blocks the program's own windows (the
// main window and everything it owns, the readout included) and nothing else.
// Top-level windows that share the process without belonging to the program,
// such as the simulated arm's panel, stay usable while the program waits for an
// answer: an operator who unplugged the simulated arm must be able to plug it
// back in while the serial time-out question is open.
#pragma once

#include <QDialog>
#include <QPointer>

class QWidget;

namespace platform {

// The main window registers itself once it exists; boxes shown without an
// owner are then owned by it. Forgotten when the window is destroyed.
void setProgramWindow(QWidget* window);
QWidget* programWindow();

// Held around a box or dialog that runs modally: it is owned by the program's
// windows (by the main window while it runs, when it has no owner of its own),
// modal to them only, and its title bar offers no minimise or maximise. Without
// an owner or a main window it blocks the whole program (there is nothing else
// to protect). An owner lent by the main window is taken back at the end, so
// the dialog's lifetime stays its creator's.
class ModalScope {
 public:
  explicit ModalScope(QDialog& dialog);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  QPointer<QDialog> dialog_;
  bool lentOwner_ = false;
};

}  // namespace platform
