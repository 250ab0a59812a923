/*
 * Implements the fake window host and the settings and byte helpers that the data file tests
 * share.
 */
#include "data_file_test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace datafiletest {

// Counts attempts, refused ones too. The question comes before the reset, while the text still
// exists; a refusal keeps the buffer.
bool FakeHost::closeBufferWindow() {
  ++closes;
  if (buffer && file && !file->confirmSaveChanges()) return false;
  buffer.reset();
  return true;
}

// The host keeps ownership, so the returned pointer dies with the next close or create.
files::BufferText* FakeHost::createBufferWindow() {
  ++creates;
  if (refuseCreate) return nullptr;
  buffer = std::make_unique<files::StringBufferText>();
  return buffer.get();
}

SettingsRecord inchSettings() {
  SettingsRecord settings;
  settings.controller.unitFactor = 1.0;
  settings.controller.unitLabel = "\" ";
  return settings;
}

SettingsRecord millimetreSettings() {
  SettingsRecord settings;
  settings.controller.unitFactor = 25.4;
  settings.controller.unitLabel = "mm";
  return settings;
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// A failed assertion leaves only this helper; the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray crlf(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) out += line.toLatin1() + "\r\n";
  return out;
}

}  // namespace datafiletest
