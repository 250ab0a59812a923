/*
 * Loads the communication library at run time and forwards calls through function pointers. While
 * nothing is bound, the pointers lead to local functions that do nothing, so callers need no null
 * checks. The library's control callbacks carry no context, so each object claims one slot in a
 * shared table, and the callback compiled for that slot finds the object and passes the result to
 * its stored outcome.
 */
#include "link/comm_library.h"

#include <array>
#include <atomic>
#include <utility>

#include "platform/message_box.h"

namespace {

// The control callback pairs, each taken by one binding for its lifetime.
constexpr std::size_t kControlRoutes = 16;
// A null entry is a free slot. Entries are atomic because objects claim and release them without a
// lock.
std::array<std::atomic<CommLibrary*>, kControlRoutes> routeOwners{};

// The slot number is part of the function's type, so each N yields a separate function whose
// address alone identifies the receiving object. A released slot ignores the callback.
template <std::size_t N>
void plainOutcome(uint32_t status) {
  if (CommLibrary* library = routeOwners[N].load()) library->deliverControlOutcome(status, nullptr);
}

// This form reports success as status 0 plus the settings; a call with null settings is dropped.
template <std::size_t N>
void exOutcome(CommSettings* settings) {
  if (CommLibrary* library = routeOwners[N].load(); library && settings)
    library->deliverControlOutcome(0, settings);
}

template <std::size_t... N>
constexpr std::array<KelmControlCallback, sizeof...(N)> plainOutcomes(std::index_sequence<N...>) {
  return {&plainOutcome<N>...};
}

template <std::size_t... N>
constexpr std::array<KelmControlCallbackEx, sizeof...(N)> exOutcomes(std::index_sequence<N...>) {
  return {&exOutcome<N>...};
}

// Entry i of either table is the callback for slot i, so a route number indexes the owners and
// both callback tables alike.
constexpr auto kPlainOutcomes = plainOutcomes(std::make_index_sequence<kControlRoutes>());
constexpr auto kExOutcomes = exOutcomes(std::make_index_sequence<kControlRoutes>());

int takeRoute(CommLibrary* library) {
  for (std::size_t i = 0; i < kControlRoutes; ++i) {
    // Reset on each turn, because a failed exchange overwrites none with the slot's current owner.
    CommLibrary* none = nullptr;
    if (routeOwners[i].compare_exchange_strong(none, library)) return static_cast<int>(i);
  }
  // All slots are taken: the object can still bind and send, but requestControl and
  // requestControlEx return 1 without calling the library.
  return -1;
}

extern "C" {
int32_t noVersion(KelmWindow) {
  return 0;
}
int32_t noControl(KelmWindow, int32_t, KelmControlCallback) {
  return 0;
}
int32_t noControlEx(KelmWindow, CommSettings*, KelmControlCallbackEx) {
  return 0;
}
int32_t noSend(KelmWindow, ArmRequest*) {
  return 0;
}
void noClose(KelmWindow) {}
int32_t noDialog(KelmWindow) {
  return 0;
}
int32_t noSimulator(int32_t, int32_t) {
  return 0;
}
}

}  // namespace

CommLibrary::CommLibrary() : route_(takeRoute(this)) {
  installDoNothing();
}

CommLibrary::~CommLibrary() {
  unload();
  // Frees the slot for a later object; callbacks arriving through it from now on find no owner.
  if (route_ >= 0) routeOwners[std::size_t(route_)].store(nullptr);
}

bool CommLibrary::bind(const QString& baseName) {
  // The old pointers dangle from here on, so every path below replaces them, either with the
  // do-nothing set or in bindLoaded.
  module_.unload();
  if (!module_.load(baseName)) {
    installDoNothing();
    reportMissing();
    return false;
  }
  return bindLoaded();
}

bool CommLibrary::bindFile(const QString& path) {
  module_.unload();
  if (!module_.loadFile(path)) {
    installDoNothing();
    reportMissing();
    return false;
  }
  return bindLoaded();
}

bool CommLibrary::bindLoaded() {
  auto versionFn = reinterpret_cast<KelmVersionFn>(module_.symbol("KelmVersion"));
  auto controlFn = reinterpret_cast<KelmGetControlCommFn>(module_.symbol("KelmGetControlComm"));
  auto controlExFn =
      reinterpret_cast<KelmGetControlCommExFn>(module_.symbol("KelmGetControlCommEx"));
  auto sendFn = reinterpret_cast<KelmSendCommandFn>(module_.symbol("KelmSendCommand"));
  auto closeFn = reinterpret_cast<KelmCloseCommFn>(module_.symbol("KelmCloseComm"));
  auto dialogFn = reinterpret_cast<KelmCommDialogBoxFn>(module_.symbol("KelmCommDialogBox"));
  // Optional: only a library with a simulated arm offers it.
  auto simulatorFn = reinterpret_cast<KelmSimulatorPanelFn>(module_.symbol("KelmSimulatorPanel"));

  // A library without a version function counts as version 0.
  const int32_t version = versionFn ? versionFn(nullptr) : 0;
  const bool useEx = version >= kExFormVersion && controlExFn != nullptr;
  // One usable control form is enough. A library older than kExFormVersion that exports only the
  // extended form is refused, since useEx is false and controlFn is null.
  const bool controlPresent = useEx || controlFn != nullptr;
  if (!sendFn || !closeFn || !dialogFn || !controlPresent) {
    // The pointers are reset before the module goes, so none is left pointing into unloaded code.
    installDoNothing();
    module_.unload();
    reportMissing();
    return false;
  }
  // Past this point the required functions exist; the others fall back individually, so no pointer
  // is ever null.
  versionFn_ = versionFn ? versionFn : &noVersion;
  getControlFn_ = controlFn ? controlFn : &noControl;
  getControlExFn_ = controlExFn ? controlExFn : &noControlEx;
  sendFn_ = sendFn;
  closeFn_ = closeFn;
  dialogFn_ = dialogFn;
  simulatorFn_ = simulatorFn ? simulatorFn : &noSimulator;
  version_ = version;
  useEx_ = useEx;
  bound_ = true;
  return true;
}

void CommLibrary::installDoNothing() {
  bound_ = false;
  useEx_ = false;
  version_ = 0;
  versionFn_ = &noVersion;
  getControlFn_ = &noControl;
  getControlExFn_ = &noControlEx;
  sendFn_ = &noSend;
  closeFn_ = &noClose;
  dialogFn_ = &noDialog;
  simulatorFn_ = &noSimulator;
}

void CommLibrary::unload() {
  installDoNothing();
  module_.unload();
}

// Unlike unload, this keeps the module in memory and only stops calls from reaching it.
void CommLibrary::unbind() {
  installDoNothing();
}

void CommLibrary::reportMissing() {
  platform::messageBox(nullptr, QStringLiteral("KELMCOMM.DLL Missing or Corrupted"),
                       QStringLiteral("Init"), platform::MB_OK | platform::MB_SYSTEMMODAL);
}

int32_t CommLibrary::queryVersion(KelmWindow window) const {
  return versionFn_(window);
}

int32_t CommLibrary::getControl(KelmWindow window, int32_t port,
                                KelmControlCallback callback) const {
  return getControlFn_(window, port, callback);
}

int32_t CommLibrary::getControlEx(KelmWindow window, CommSettings* settings,
                                  KelmControlCallbackEx callback) const {
  return getControlExFn_(window, settings, callback);
}

int32_t CommLibrary::requestControl(KelmWindow window, int32_t port, ControlOutcome outcome) {
  if (route_ < 0) return 1;
  // Stored before the call, so it is in place even if the callback runs before the call returns.
  // There is one outcome per object: a newer request of either form replaces the previous one.
  outcome_ = std::move(outcome);
  return getControlFn_(window, port, kPlainOutcomes[std::size_t(route_)]);
}

int32_t CommLibrary::requestControlEx(KelmWindow window, CommSettings* settings,
                                      ControlOutcome outcome) {
  if (route_ < 0) return 1;
  outcome_ = std::move(outcome);
  return getControlExFn_(window, settings, kExOutcomes[std::size_t(route_)]);
}

void CommLibrary::deliverControlOutcome(uint32_t status, const CommSettings* settings) {
  // The receiver's own copy: it may ask for control again while it runs.
  const ControlOutcome outcome = outcome_;
  if (outcome) outcome(status, settings);
}

int32_t CommLibrary::sendCommand(KelmWindow window, ArmRequest* request) const {
  return sendFn_(window, request);
}

void CommLibrary::closeComm(KelmWindow window) const {
  closeFn_(window);
}

int32_t CommLibrary::commDialogBox(KelmWindow window) const {
  return dialogFn_(window);
}

// The second argument separates the query (0) from showing the panel (1). Without a simulator
// function the fallback returns 0, so both methods give false.
bool CommLibrary::isSimulatedArm(int32_t port) const {
  return simulatorFn_(port, 0) != 0;
}

bool CommLibrary::showSimulatorPanel(int32_t port) const {
  return simulatorFn_(port, 1) != 0;
}
