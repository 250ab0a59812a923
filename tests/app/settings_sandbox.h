// Each test gets a settings folder (DOZAVIVI) and a registry store of its own,
// removed again at the end.
#pragma once

#include "config/settings_file.h"
#include "platform/registry_key.h"

#include <QFile>
#include <QTemporaryDir>

// Redirects the settings folder and the registry store into one temporary folder for as long as it
// lives. Both redirections are process-wide, so two instances alive together would overwrite each
// other's.
class SettingsSandbox {
 public:
  SettingsSandbox() {
    qputenv("DOZAVIVI", dir_.path().toLocal8Bit());
    platform::RegistryKey::useStoreForTests(dir_.filePath("registry.ini"));
    config::forgetSettingsFilePath();
  }
  ~SettingsSandbox() {
    qunsetenv("DOZAVIVI");
    platform::RegistryKey::useStoreForTests(QString());
    config::forgetSettingsFilePath();
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  bool isValid() const { return dir_.isValid(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

  // Replaces an earlier file and writes the bytes unchanged, so callers supply CR LF themselves.
  void writeSettingsFile(const QByteArray& text) const {
    QFile file(filePath("vostrane.ini"));
    if (file.open(QIODevice::WriteOnly)) file.write(text);
  }
  // A missing file and an empty one both give an empty array.
  QByteArray settingsFile() const {
    QFile file(filePath("vostrane.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  // Destroyed after the destructor's body, so the folder outlasts the redirections into it.
  QTemporaryDir dir_;
};
