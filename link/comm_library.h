// The program's binding of the communications library (libkelmcomm): the six
// entry points, looked up at start. When the library or one of the entries the
// program needs is missing, do-nothing functions take their place, the user is
// told once, and the program runs off line.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "comm/kelmcomm_api.h"
#include "platform/module.h"

class CommLibrary {
 public:
  // The first version whose extended control form reports the port parameters.
  static constexpr int32_t kExFormVersion = 214;

  CommLibrary();
  ~CommLibrary();
  CommLibrary(const CommLibrary&) = delete;
  CommLibrary& operator=(const CommLibrary&) = delete;

  // Binds the library by base name from the program folder ("kelmcomm").
  // Returns true when bound; otherwise the do-nothing functions are installed
  // and "KELMCOMM.DLL Missing or Corrupted" is shown (caption "Init",
  // system-modal).
  bool bind(const QString& baseName = QStringLiteral("kelmcomm"));
  // The same from a module file path.
  bool bindFile(const QString& path);
  // Installs the do-nothing functions first, then unloads the module.
  void unload();
  // Only the do-nothing functions: the module itself stays loaded until
  // unload() or destruction. For an end of the session inside a nested loop,
  // where an event of the module may still be being delivered.
  void unbind();

  bool isBound() const { return bound_; }
  // KelmVersion(0) at bind time; 0 without the entry.
  int32_t version() const { return version_; }
  // Control is requested with the extended form: version >= 214 and the entry present.
  bool usesExForm() const { return useEx_; }
  // A control operation of the library (not a do-nothing one) is installed.
  bool hasControl() const { return bound_; }

  // The outcome of a control request: the status (plain form), or the record
  // with the status and the port parameters in use (extended form).
  using ControlOutcome = std::function<void(uint32_t status, const CommSettings* settings)>;
  // Control requested through the plain or the extended form; the outcome is
  // handed to `outcome` when the library reports it, on the window's thread.
  // The library's callbacks carry no context: each binding holds a callback
  // pair of its own for its lifetime, so the outcome reaches the binding that
  // asked whatever other bindings exist. 1 (not started) when none was free.
  int32_t requestControl(KelmWindow window, int32_t port, ControlOutcome outcome);
  int32_t requestControlEx(KelmWindow window, CommSettings* settings, ControlOutcome outcome);
  // No outcome is handed on any more (its receiver goes away).
  void dropControlOutcome() { outcome_ = nullptr; }
  // Where this binding's callbacks arrive.
  void deliverControlOutcome(uint32_t status, const CommSettings* settings);

  // The library's entries (or the do-nothing ones).
  int32_t queryVersion(KelmWindow window) const;
  int32_t getControl(KelmWindow window, int32_t port, KelmControlCallback callback) const;
  int32_t getControlEx(KelmWindow window, CommSettings* settings,
                       KelmControlCallbackEx callback) const;
  int32_t sendCommand(KelmWindow window, ArmRequest* request) const;
  void closeComm(KelmWindow window) const;
  int32_t commDialogBox(KelmWindow window) const;
  // The library's simulated arm: whether it serves the port, and its panel
  // shown again (false when the port is no simulated arm). Always false for a
  // library without one.
  bool isSimulatedArm(int32_t port) const;
  bool showSimulatorPanel(int32_t port) const;

 private:
  bool bindLoaded();
  void installDoNothing();
  void reportMissing();

  platform::Module module_;
  int route_ = -1;  // this binding's control callback pair; -1: none was free
  ControlOutcome outcome_;
  bool bound_ = false;
  bool useEx_ = false;
  int32_t version_ = 0;
  KelmVersionFn versionFn_ = nullptr;
  KelmGetControlCommFn getControlFn_ = nullptr;
  KelmGetControlCommExFn getControlExFn_ = nullptr;
  KelmSendCommandFn sendFn_ = nullptr;
  KelmCloseCommFn closeFn_ = nullptr;
  KelmCommDialogBoxFn dialogFn_ = nullptr;
  KelmSimulatorPanelFn simulatorFn_ = nullptr;
};
