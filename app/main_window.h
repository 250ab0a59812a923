// The frame of the program: the menu, the connection to the arm, the buffer
// window inside it and the readout tool window beside it.
#pragma once

#include <QMainWindow>
#include <QPointer>

struct AppState;
class QMenu;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(AppState& state, QWidget* parent = nullptr);
  ~MainWindow() override;

  AppState& state() { return state_; }

  // The window's rectangle as the settings keep it (screen coordinates).
  void placeFromSettings();

  // The closing checks; false when something refused (the window stays open).
  bool queryClose();
  // The end of the desktop session (also SIGTERM/SIGINT): the same checks,
  // the sphere-to-sphere test counting with the other tests; then a normal
  // destruction when nothing refused.
  bool queryEndSession();
  void endSession();

  // Runs a menu or accelerator command.
  void runCommand(int command);

  // Check marks and greying, as the menus open.
  void updateMenuState();

  // Commands this build serves; the others stay greyed.
  bool servesCommand(int command) const;

 signals:
  void destroyedWindow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void create();
  void destroyWindow();

  AppState& state_;
  bool destroyed_ = false;
};
