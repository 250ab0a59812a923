#include "comm/sim_arm.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <memory>
#include <mutex>

#include "armsim/panel_window.h"
#include "armsim/pty_server.h"

namespace kelmcomm {

namespace {

// The emulator's state lives on the heap and is never destroyed by the static
// destructors: the module's registry stops the emulator from its own static
// destructor, and the order of those across files is not defined.
struct SimState {
  std::mutex mutex;
  std::unique_ptr<armsim::PtyServer> server;
  // Lives on the GUI thread: the context of the panel's creation, so that a
  // creation still queued at unload is dropped with it.
  QObject* panelHost = nullptr;
  QPointer<armsim::PanelWindow> panel;
};

SimState& sim() {
  static SimState* state = new SimState;
  return *state;
}

// Runs on the GUI thread. The panel is made once and kept when closed (a close
// only hides it), so showing it again brings back the same window.
void raisePanel(SimState& state, armsim::Controller& controller) {
  if (!state.panel) {
    state.panel = new armsim::PanelWindow(controller);
    state.panel->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  state.panel->show();
  state.panel->raise();
  state.panel->activateWindow();
}

// Called with the state's mutex held, from any thread.
void showPanel(SimState& state) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || !state.server) return;
  armsim::Controller& controller = state.server->controller();
  if (QThread::currentThread() == app->thread()) {
    raisePanel(state, controller);
    return;
  }
  if (state.panelHost == nullptr) {
    state.panelHost = new QObject;
    state.panelHost->moveToThread(app->thread());
  }
  QMetaObject::invokeMethod(
      state.panelHost, [&controller, &state] { raisePanel(state, controller); },
      Qt::QueuedConnection);
}

}  // namespace

QString simulatedArmDevice(int32_t baud, QString* error) {
  SimState& state = sim();
  std::lock_guard lock(state.mutex);
  // One emulated controller for the whole process: like a real arm it keeps its
  // state (units, alignment, tips) while links are closed and opened again.
  if (!state.server) {
    armsim::ServerOptions options;
    options.baud = baud;
    options.scenarioPath = qEnvironmentVariable("ARMSIM_SCENARIO");
    auto created = std::make_unique<armsim::PtyServer>(options);
    if (!created->start(error)) return {};
    state.server = std::move(created);
    // Without a scenario a person moves the arm: show the emulator's panel.
    if (options.scenarioPath.isEmpty()) showPanel(state);
  }
  return state.server->devicePath();
}

bool showSimulatedArmPanel() {
  SimState& state = sim();
  std::lock_guard lock(state.mutex);
  if (!state.server) return false;
  showPanel(state);
  return true;
}

void stopSimulatedArm() {
  SimState& state = sim();
  std::lock_guard lock(state.mutex);
  // The panel refers to the controller: it goes first.
  const bool onGuiThread = QCoreApplication::instance() == nullptr ||
                           QThread::currentThread() == QCoreApplication::instance()->thread();
  if (onGuiThread) {
    delete state.panel.data();
    delete state.panelHost;
  } else {
    if (state.panel) state.panel->deleteLater();
    if (state.panelHost) state.panelHost->deleteLater();
  }
  state.panelHost = nullptr;
  state.server.reset();
}

}  // namespace kelmcomm
