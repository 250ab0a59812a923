#include "app/main_window.h"

#include "app/app_state.h"
#include "config/settings_file.h"
#include "resources/main_menu.h"
#include "resources/string_table.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <set>

namespace {

// Commands greyed while the ball-bar or the step-gauge test runs.
const std::set<int> kGreyedDuringTests = {147, 110, 150, 184, 120, 167, 121,
                                          166, 101, 104, 189, 194, 195, 209};

// Commands whose work is in this build.
const std::set<int> kServedCommands = {202};

}  // namespace

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state) {
  setWindowTitle(QStringLiteral("Main Window"));
  setWindowIcon(res::programIcon());
  res::buildMainMenu(menuBar());
  for (QAction* action : menuBar()->actions()) {
    if (QMenu* menu = action->menu())
      connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateMenuState);
  }
  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    if (action->menu()) continue;
    const int command = action->data().toInt();
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  }
  create();
}

MainWindow::~MainWindow() {
  destroyWindow();
}

void MainWindow::create() {
  // Step 1: the settings, defaults first.
  config::resetSettings(state_.settings);
  // Step 3: the saved rectangle.
  placeFromSettings();
  updateMenuState();
}

void MainWindow::placeFromSettings() {
  const WindowRect& r = state_.settings.mainWindowRect;
  int width = r.right - r.left;
  if (width < 101) width = 100;
  int height = r.bottom - r.top;
  if (height < 51) height = 50;
  int left = r.left;
  int top = r.top;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(640, 480);
  if (std::abs(left) > screenSize.width()) left = 1;
  if (std::abs(top) > screenSize.height()) top = 1;
  setGeometry(left, top, width, height);
}

bool MainWindow::servesCommand(int command) const {
  return kServedCommands.count(command) != 0;
}

void MainWindow::updateMenuState() {
  const SettingsRecord& s = state_.settings;
  const bool testRunning =
      s.certificationMode == certificationBallBar || s.certificationMode == certificationStepGauge;
  auto check = [this](int command, bool on) {
    if (QAction* a = res::menuAction(menuBar(), command)) a->setChecked(on);
  };
  check(212, s.closeCommsOutOfFocus != 0);
  check(162, s.readoutOn != 0);
  check(163, s.droXyz != 0);
  check(164, s.droAbc != 0);
  check(165, s.droIjk != 0);
  check(193, s.listDisplay != 0);
  check(147, s.collectionMode == 0);
  check(110, s.collectionMode == 1);
  check(150, s.collectionMode == 2);
  check(188, s.lockAngles != 0);

  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    if (action->menu()) continue;
    const int command = action->data().toInt();
    bool enabled = servesCommand(command);
    if (enabled && testRunning && kGreyedDuringTests.count(command)) enabled = false;
    if (command == 193) enabled = enabled && s.certificationMode == certificationBallBar;
    action->setEnabled(enabled);
  }
}

void MainWindow::runCommand(int command) {
  switch (command) {
    case 202:  // Exit
      close();
      break;
    default:
      break;
  }
}

bool MainWindow::queryClose() {
  state_.exiting = true;
  // The buffer window's checks come here (save question, running tests).
  state_.exiting = false;
  return true;
}

bool MainWindow::queryEndSession() {
  state_.exiting = true;
  // The same checks as closing; a refusal leaves the exiting flag set.
  state_.exiting = false;
  return true;
}

void MainWindow::endSession() {
  if (!queryEndSession()) return;
  destroyWindow();
  hide();
  QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!queryClose()) {
    event->ignore();
    return;
  }
  destroyWindow();
  event->accept();
  QCoreApplication::quit();
}

void MainWindow::destroyWindow() {
  if (destroyed_) return;
  destroyed_ = true;
  // A maximised or minimised window keeps the previous file.
  if (!isMaximized() && !isMinimized()) {
    const QRect g = geometry();
    state_.settings.mainWindowRect = {g.left(), g.top(), g.left() + g.width(),
                                      g.top() + g.height()};
    config::writeSettings(state_.settings);
  }
  emit destroyedWindow();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!size().isEmpty()) update();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  QMainWindow::mousePressEvent(event);
}
