// The test's handle on the scripted library double (libkelmcomm_double.so):
// the same loaded module the program binds, reached through its control entries.
// It holds its own reference (dlopen), so the module and its script outlive the
// program's binding and unloading.
#pragma once

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <string>

#include "comm/kelmcomm_api.h"
#include "tests/support/test_paths.h"

// Loads the double's shared module and turns its exported control functions into typed methods, so
// a test can set outcomes, read back what the program sent and complete requests. The constructor
// opens the module, looks up each entry by name and resets the script; the methods then forward
// through the stored pointers. The script state lives in the module, not in this object, so two
// instances on the same file share it and creating the second clears it. The forwarding methods
// call their pointers unchecked, so loaded() has to be true before they are used.
class LibraryDouble {
 public:
  explicit LibraryDouble(const QString& name = QStringLiteral("kelmcomm_double"))
      : path_(
            QFileInfo(testsupport::binDir() + QStringLiteral("/lib") + name + QStringLiteral(".so"))
                .absoluteFilePath()),
        handle_(dlopen(path_.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL)) {
    resolve(reset_, "doubleReset");
    resolve(setVersion_, "doubleSetVersion");
    resolve(setSendResult_, "doubleSetSendResult");
    resolve(setControlResult_, "doubleSetControlResult");
    resolve(setDialogPort_, "doubleSetDialogPort");
    resolve(sentCount_, "doubleSentCount");
    resolve(sent_, "doubleSent");
    resolve(openCount_, "doubleOpenCount");
    resolve(closeCount_, "doubleCloseCount");
    resolve(controlCalls_, "doubleControlCalls");
    resolve(controlForm_, "doubleControlForm");
    resolve(controlPort_, "doubleControlPort");
    resolve(controlSettings_, "doubleControlSettings");
    resolve(fireControl_, "doubleFireControl");
    resolve(complete_, "doubleComplete");
    // Reset runs here because a module that is still loaded keeps the requests and callbacks of
    // the previous test.
    if (reset_) reset_();
  }

  ~LibraryDouble() {
    if (handle_) dlclose(handle_);
  }
  LibraryDouble(const LibraryDouble&) = delete;
  LibraryDouble& operator=(const LibraryDouble&) = delete;

  // Tests one entry besides the handle, which tells a module with the control functions from some
  // other library that merely opened.
  bool loaded() const { return handle_ != nullptr && complete_ != nullptr; }
  QString path() const { return path_; }

  void setVersion(int32_t v) { setVersion_(v); }
  void setSendResult(int32_t r) { setSendResult_(r); }
  void setControlResult(int32_t r) { setControlResult_(r); }
  void setDialogPort(int32_t p) { setDialogPort_(p); }
  int sentCount() const { return sentCount_(); }
  ArmRequest sent(int index) const {
    ArmRequest r{};
    // A negative index counts from the end: with 5 requests sent, -1 reads index 4. An index out
    // of range leaves the record zeroed, so its command is empty.
    sent_(index < 0 ? sentCount_() + index : index, &r);
    return r;
  }
  std::string command(int index) const { return sent(index).command; }
  // The commands sent from `from` on, joined by blanks.
  std::string commands(int from = 0) const {
    std::string all;
    for (int i = from; i < sentCount(); ++i) all += (all.empty() ? "" : " ") + command(i);
    return all;
  }
  int openCount() const { return openCount_(); }
  int closeCount() const { return closeCount_(); }
  int controlCalls() const { return controlCalls_(); }
  int controlForm() const { return controlForm_(); }
  int32_t controlPort() const { return controlPort_(); }
  CommSettings controlSettings() const {
    CommSettings s{};
    controlSettings_(&s);
    return s;
  }
  // The program's callback runs inside this call. Without inUse, the extended form reports the
  // settings the program asked for; the plain form passes only the status.
  void fireControl(uint32_t status, const CommSettings* inUse = nullptr) {
    fireControl_(status, inUse);
  }
  // Completes a request (the oldest open one for -1) and delivers the completion.
  int complete(int index, const std::string& reply, uint32_t status = 0) {
    const int done = complete_(index, status, reply.c_str());
    // The module only posts the completion, so it is dispatched here. Handlers may send new
    // requests meanwhile, and sentCount() can have grown on return.
    QCoreApplication::sendPostedEvents();
    return done;
  }
  int completeNext(const std::string& reply, uint32_t status = 0) {
    return complete(-1, reply, status);
  }

 private:
  template <typename F>
  void resolve(F& f, const char* name) {
    f = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
  }

  // Must stay declared before handle_, whose initializer reads it.
  QString path_;
  void* handle_;
  void (*reset_)() = nullptr;
  void (*setVersion_)(int32_t) = nullptr;
  void (*setSendResult_)(int32_t) = nullptr;
  void (*setControlResult_)(int32_t) = nullptr;
  void (*setDialogPort_)(int32_t) = nullptr;
  int (*sentCount_)() = nullptr;
  int (*sent_)(int, ArmRequest*) = nullptr;
  int (*openCount_)() = nullptr;
  int (*closeCount_)() = nullptr;
  int (*controlCalls_)() = nullptr;
  int (*controlForm_)() = nullptr;
  int32_t (*controlPort_)() = nullptr;
  void (*controlSettings_)(CommSettings*) = nullptr;
  void (*fireControl_)(uint32_t, const CommSettings*) = nullptr;
  int (*complete_)(int, uint32_t, const char*) = nullptr;
};
