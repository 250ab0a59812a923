// The module's C entry points. One link per window; links live until their
// window is destroyed (then they are closed and retired) or the module unloads.
#include <QApplication>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/comm_link.h"
#include "comm/comm_settings_dialog.h"
#include "comm/kelmcomm_api.h"
#include "comm/port_mapping.h"
#include "comm/sim_arm.h"

#define KELMCOMM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kelmcomm::LineParams;
using kelmcomm::Link;

// The version reported to the program; 214 and later offer the extended
// control form.
constexpr int32_t kLibraryVersion = 220;

class Registry {
 public:
  ~Registry() { shutdown(); }

  std::shared_ptr<Link> find(QObject* window) {
    std::vector<std::shared_ptr<Link>> retired;  // joined once the lock is let go
    std::lock_guard lock(mutex_);
    retired.swap(retired_);
    const auto it = links_.find(window);
    return it == links_.end() ? nullptr : it->second;
  }

  std::shared_ptr<Link> obtain(QObject* window) {
    std::vector<std::shared_ptr<Link>> retired;  // joined once the lock is let go
    std::lock_guard lock(mutex_);
    retired.swap(retired_);
    auto& slot = links_[window];
    if (!slot) {
      slot = std::make_shared<Link>(window);
      QObject::connect(
          window, &QObject::destroyed, slot->context(), [this, window] { retire(window); },
          Qt::DirectConnection);
    }
    return slot;
  }

  // Unloading: every link is closed and its worker joined before the code goes.
  void shutdown() {
    std::map<QObject*, std::shared_ptr<Link>> links;
    std::vector<std::shared_ptr<Link>> retired;
    {
      std::lock_guard lock(mutex_);
      links.swap(links_);
      retired.swap(retired_);
    }
    for (auto& [window, link] : links) link->close();
    links.clear();
    retired.clear();
    kelmcomm::stopSimulatedArm();
  }

 private:
  void retire(QObject* window) {
    std::shared_ptr<Link> link;
    {
      std::lock_guard lock(mutex_);
      const auto it = links_.find(window);
      if (it == links_.end()) return;
      link = std::move(it->second);
      links_.erase(it);
    }
    link->close();
    // Destroyed by the next find or obtain, whose caller joins its thread:
    // this runs inside a signal whose context is the link's.
    std::lock_guard lock(mutex_);
    retired_.push_back(std::move(link));
  }

  std::mutex mutex_;
  std::map<QObject*, std::shared_ptr<Link>> links_;
  std::vector<std::shared_ptr<Link>> retired_;
};

Registry registry;

QObject* toObject(KelmWindow window) {
  return static_cast<QObject*>(window);
}

}  // namespace

KELMCOMM_EXPORT int32_t KelmVersion(KelmWindow) {
  return kLibraryVersion;
}

KELMCOMM_EXPORT int32_t KelmGetControlComm(KelmWindow window, int32_t port,
                                           KelmControlCallback callback) {
  QObject* object = toObject(window);
  if (object == nullptr || callback == nullptr || port <= 0) return 1;
  const std::shared_ptr<Link> link = registry.obtain(object);
  LineParams params = link->lastParams();
  if (params.port != port) params = LineParams{};
  params.port = port;
  const bool started = link->requestControl(
      params, [callback](uint32_t status, const LineParams&) { callback(status); });
  return started ? 0 : 1;
}

KELMCOMM_EXPORT int32_t KelmGetControlCommEx(KelmWindow window, CommSettings* settings,
                                             KelmControlCallbackEx callback) {
  QObject* object = toObject(window);
  if (object == nullptr || settings == nullptr || callback == nullptr) return 1;
  const LineParams params = kelmcomm::lineParamsFrom(*settings);
  const std::shared_ptr<Link> link = registry.obtain(object);
  const bool started =
      link->requestControl(params, [callback](uint32_t status, const LineParams& inUse) {
        CommSettings reported{};
        kelmcomm::fillCommSettings(inUse, status, reported);
        callback(&reported);
      });
  return started ? 0 : 1;
}

KELMCOMM_EXPORT int32_t KelmSendCommand(KelmWindow window, ArmRequest* request) {
  QObject* object = toObject(window);
  if (object == nullptr || request == nullptr) return 0;
  // A window that never asked for control has no session: no link for it.
  const std::shared_ptr<Link> link = registry.find(object);
  return link && link->send(*request) ? 1 : 0;
}

KELMCOMM_EXPORT void KelmCloseComm(KelmWindow window) {
  QObject* object = toObject(window);
  if (object == nullptr) return;
  if (const std::shared_ptr<Link> link = registry.find(object)) link->close();
}

KELMCOMM_EXPORT int32_t KelmCommDialogBox(KelmWindow window) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  QWidget* parent = qobject_cast<QWidget*>(toObject(window));
  kelmcomm::CommSettingsDialog dialog(parent);
  // Modal to the calling window only: the simulated arm's panel stays usable.
  if (parent != nullptr) dialog.setWindowModality(Qt::WindowModal);
  if (dialog.exec() != QDialog::Accepted) return 0;
  const int port = dialog.chosenPort();
  if (port <= 0) return 0;
  if (!dialog.chosenDevice().isEmpty()) kelmcomm::rememberDevice(port, dialog.chosenDevice());
  kelmcomm::rememberLastPort(port);
  return port;
}

// Not one of the six: offered by this library for its built-in simulated arm.
// Non-zero when `port` is served by the simulated arm; with `show` non-zero its
// panel is shown (again) when the emulator runs.
KELMCOMM_EXPORT int32_t KelmSimulatorPanel(int32_t port, int32_t show) {
  if (port <= 0 || kelmcomm::deviceForPort(port) != kelmcomm::kSimulatedDevice) return 0;
  if (show != 0) kelmcomm::showSimulatedArmPanel();
  return 1;
}
