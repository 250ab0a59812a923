// A stand-in for the windows around the data buffer, and small file helpers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "config/settings_record.h"
#include "files/buffer_text.h"
#include "files/data_file.h"

namespace datafiletest {

// The buffer window as the data file sees it: a string buffer that is closed
// (asking confirmSaveChanges, as the window's close request does) and created.
class FakeHost : public files::DataFileHost {
 public:
  files::DataFile* file = nullptr;  // for the close request
  std::unique_ptr<files::StringBufferText> buffer = std::make_unique<files::StringBufferText>();
  bool refuseCreate = false;
  int closes = 0, creates = 0, holds = 0, restores = 0;
  QString caption;
  std::vector<uint32_t> nextIndex;
  std::vector<bool> unitsChosen;  // millimetres, per useUnits call

  files::BufferText* bufferText() override { return buffer.get(); }
  bool closeBufferWindow() override;
  files::BufferText* createBufferWindow() override;
  void setBufferCaption(const QString& text) override { caption = text; }
  void setNextIndexField(uint32_t value) override { nextIndex.push_back(value); }
  void holdButtonsOff() override { ++holds; }
  void restoreButtons() override { ++restores; }
  void useUnits(bool millimetres) override { unitsChosen.push_back(millimetres); }

  QString text() const { return buffer ? buffer->text() : QString(); }
};

// Settings for inch, option port off; DATA_PATH empty.
SettingsRecord inchSettings();
SettingsRecord millimetreSettings();

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

// The CR LF bytes of lines.
QByteArray crlf(const QStringList& lines);

}  // namespace datafiletest
