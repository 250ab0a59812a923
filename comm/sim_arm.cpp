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

std::mutex simMutex;
std::unique_ptr<armsim::PtyServer> server;
// Lives on the GUI thread: the context of the panel's creation, so that a
// creation still queued at unload is dropped with it.
QObject* panelHost = nullptr;
QPointer<armsim::PanelWindow> panel;

void showPanel(armsim::Controller& controller) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  panelHost = new QObject;
  panelHost->moveToThread(app->thread());
  QMetaObject::invokeMethod(
      panelHost,
      [&controller] {
        panel = new armsim::PanelWindow(controller);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->show();
      },
      Qt::QueuedConnection);
}

}  // namespace

QString simulatedArmDevice(int32_t baud, QString* error) {
  std::lock_guard lock(simMutex);
  // One emulated controller for the whole process: like a real arm it keeps its
  // state (units, alignment, tips) while links are closed and opened again.
  if (!server) {
    armsim::ServerOptions options;
    options.baud = baud;
    options.scenarioPath = qEnvironmentVariable("ARMSIM_SCENARIO");
    auto created = std::make_unique<armsim::PtyServer>(options);
    if (!created->start(error)) return {};
    server = std::move(created);
    // Without a scenario a person moves the arm: show the emulator's panel.
    if (options.scenarioPath.isEmpty()) showPanel(server->controller());
  }
  return server->devicePath();
}

void stopSimulatedArm() {
  std::lock_guard lock(simMutex);
  // The panel refers to the controller: it goes first.
  const bool onGuiThread = QCoreApplication::instance() == nullptr ||
                           QThread::currentThread() == QCoreApplication::instance()->thread();
  if (onGuiThread) {
    delete panel.data();
    delete panelHost;
  } else {
    if (panel) panel->deleteLater();
    if (panelHost) panelHost->deleteLater();
  }
  panelHost = nullptr;
  server.reset();
}

}  // namespace kelmcomm
