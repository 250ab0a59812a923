#include "platform/module.h"

#include "platform/paths.h"

namespace platform {

Module::~Module() {
  unload();
}

bool Module::load(const QString& baseName) {
  unload();
  // The program's own copies first (beside it, then the installed module
  // folder), so they win over one found on the system's search path.
  QString firstError;
  for (const QString& folder : moduleFolders()) {
    if (loadFile(folder + baseName)) return true;
    if (firstError.isEmpty()) firstError = library_.errorString();
  }
  if (loadFile(baseName)) return true;
  if (!firstError.isEmpty())
    lastError_ = firstError + QStringLiteral("; ") + library_.errorString();
  return false;
}

bool Module::loadFile(const QString& path) {
  unload();
  lastError_.clear();
  library_.setFileName(path);
  if (library_.load()) return true;
  lastError_ = library_.errorString();
  return false;
}

bool Module::isLoaded() const {
  return library_.isLoaded();
}

void* Module::symbol(const char* name) {
  if (!library_.isLoaded()) return nullptr;
  return reinterpret_cast<void*>(library_.resolve(name));
}

void Module::unload() {
  if (library_.isLoaded()) library_.unload();
}

QString Module::errorString() const {
  return lastError_.isEmpty() ? library_.errorString() : lastError_;
}

}  // namespace platform
