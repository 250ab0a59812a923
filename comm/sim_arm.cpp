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

void showPanel(armsim::Controller& controller) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  SimState& state = sim();
  state.panelHost = new QObject;
  state.panelHost->moveToThread(app->thread());
  QMetaObject::invokeMethod(
      state.panelHost,
      [&controller, &state] {
        state.panel = new armsim::PanelWindow(controller);
        state.panel->setAttribute(Qt::WA_DeleteOnClose, false);
        state.panel->show();
      },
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
    if (options.scenarioPath.isEmpty()) showPanel(state.server->controller());
  }
  return state.server->devicePath();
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
