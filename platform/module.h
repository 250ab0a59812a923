// Run-time loaded modules (the communications library, calibration modules).
#pragma once

#include <QLibrary>
#include <QString>

namespace platform {

class Module {
 public:
  Module() = default;
  virtual ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Loads a module by base name ("kelmcomm") from the program's module folders
  // (platform::moduleFolders), then by the system's search path. Returns success.
  bool load(const QString& baseName);
  bool loadFile(const QString& path);
  bool isLoaded() const;
  void* symbol(const char* name);  // nullptr when missing or not loaded
  void unload();
  QString errorString() const;

 private:
  QLibrary library_;
  QString lastError_;
};

}  // namespace platform
