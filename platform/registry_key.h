// The program's registry key (SOFTWARE\KELM\Moravel 3D under the current user):
// QSettings in the native format, organisation "KELM", application "Moravel 3D".
// Values are strings holding numbers written with "%d", "%ld" or "%lf".
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

namespace platform {

class RegistryKey {
 public:
  RegistryKey();
  virtual ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool isOpen() const;

  bool setInt(const QString& name, int32_t value);
  bool getInt(const QString& name, int32_t& value);
  bool setLong(const QString& name, int32_t value);  // a 32-bit "%ld" on the original platform
  bool getLong(const QString& name, int32_t& value);
  bool setDouble(const QString& name, double value);
  bool getDouble(const QString& name, double& value);

  uint32_t lastError() const { return lastError_; }
  QString lastErrorText() const { return lastErrorText_; }

  // Tests point every key at an INI file of their own; an empty path restores
  // the native store. A path that cannot be opened makes the key fail to open.
  static void useStoreForTests(const QString& iniPath);

 private:
  bool setText(const QString& name, const QString& text);
  bool getText(const QString& name, QString& text);

  std::unique_ptr<QSettings> settings_;
  uint32_t lastError_ = 0;
  QString lastErrorText_;
};

}  // namespace platform
