// Feeds arbitrary bytes to the settings reader as the settings file, then checks
// that the record is sound and that writing and reading it again is stable.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "config/settings_file.h"
#include "platform/paths.h"
#include "platform/registry_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const bool ready = [] {
    platform::setProgramFolderForTests(dir.path());
    platform::RegistryKey::useStoreForTests(dir.path() + "/registry.ini");
    qunsetenv("DOZAVIVI");
    config::forgetSettingsFilePath();
    return dir.isValid();
  }();
  if (!ready) std::abort();

  {
    QFile file(config::settingsFilePath());
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  SettingsRecord s;
  config::resetSettings(s);
  if (s.user.dataPath.length() > 255 || s.controller.tipTable.probeName.length() > 29) std::abort();
  if (s.user.rangeNumber < 1 || s.user.increment < 0) std::abort();
  const int32_t font = s.user.bufferFontSize;
  if (font != 8 && font != 10 && font != 12 && font != 15) std::abort();
  if (s.user.parity != 'n' && s.user.parity != 'e') std::abort();

  // What is written once reads back to the same text.
  const QByteArray first = config::formatSettingsText(s);
  SettingsRecord again;
  config::setDefaultSettings(again);
  config::parseSettingsText(first, again);
  config::applyAfterReadRules(again);
  if (config::formatSettingsText(again) != first) std::abort();
  return 0;
}
