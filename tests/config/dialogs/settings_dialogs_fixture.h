// The link fixture (engine on the library double) plus what the apply step
// reaches: capture state, data buffer with a plain-text buffer window, an
// isolated settings file and registry.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "capture/capture_state.h"
#include "config/dialogs/apply_settings.h"
#include "config/settings_file.h"
#include "files/buffer_text.h"
#include "files/data_file.h"
#include "files/data_file_lines.h"
#include "platform/registry_key.h"
#include "tests/link/link_fixture.h"

// A buffer window that is only its text.
class TextOnlyHost : public files::DataFileHost {
 public:
  std::optional<files::StringBufferText> text;
  files::BufferText* bufferText() override { return text ? &*text : nullptr; }
  bool closeBufferWindow() override {
    text.reset();
    return true;
  }
  files::BufferText* createBufferWindow() override {
    text.emplace();
    return &*text;
  }
};

class SettingsDialogsTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    qputenv("DOZAVIVI", dir.path().toLocal8Bit());
    config::forgetSettingsFilePath();
    platform::RegistryKey::useStoreForTests(dir.filePath(QStringLiteral("registry.ini")));
    contextRecord.reset(new config::SettingsApplyContext{
        settings, link, *engine, units, capture, dataBuffer, &dataFile, &host, {}});
    context().remakeBufferFont = [this](int oldSize, int newSize) {
      fontChanges.push_back({oldSize, newSize});
    };
  }

  void TearDown() override {
    platform::RegistryKey::useStoreForTests(QString());
    qunsetenv("DOZAVIVI");
    config::forgetSettingsFilePath();
    contextRecord.reset();
    LinkTest::TearDown();
  }

  // On line with a controller of this version; the connection start's
  // requests are completed, so only what follows counts.
  void online(int32_t version = 470) {
    goOnline();
    settings.controller.controllerVersion = version;
    mark = dbl.sentCount();
  }

  // A buffer window holding its header and `points` point lines.
  void openBuffer(uint32_t points, bool modified) {
    host.createBufferWindow();
    QString text = files::headerLineFor(settings) + u'\n';
    for (uint32_t i = 1; i <= points; ++i)
      text += files::pointLine(i, {}, settings.controller.unitFactor > 25.0, false);
    host.text->setText(text);
    dataBuffer.lastPointIndex = points;
    dataBuffer.dataFileModified = modified;
  }

  QString firstBufferLine() const { return host.text->text().section(u'\n', 0, 0); }

  // The commands sent since the mark, joined by blanks.
  std::string sentSinceMark() const { return dbl.commands(mark); }
  int indexOf(const std::string& command) const {
    for (int i = mark; i < dbl.sentCount(); ++i)
      if (dbl.command(i) == command) return i;
    return -1;
  }

  bool settingsFileWritten() const { return QFile::exists(config::settingsFilePath()); }

  // A status reply of the given version, option flags and unit factor.
  static std::string status(const char* version, int flags, double unit = 1.0) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "0 w1 w2 w3 w4 w5 %s w6 w7 KA1234 w8 w9 03-02-2001 %d %.1f 21.5\r\n"
                  "1.1 1.2 1.3 2.1 2.2 2.3 3.1 3.2 3.3 4.1 4.2 4.3 0 0.0012\r\n"
                  "0.0 0.0 0.0 0.0 0.0 0.0\r\n",
                  version, flags, unit);
    return text;
  }

  QTemporaryDir dir;
  CaptureState capture;
  files::DataBufferState dataBuffer;
  TextOnlyHost host;
  files::DataFile dataFile{dataBuffer, settings, host};
  std::vector<std::pair<int, int>> fontChanges;
  std::unique_ptr<config::SettingsApplyContext> contextRecord;
  config::SettingsApplyContext& context() { return *contextRecord; }
  int mark = 0;
};
