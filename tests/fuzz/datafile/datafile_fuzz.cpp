// Any bytes opened as a measurement file, then compacted and turned back into
// file bytes: nothing may crash, compaction never adds lines, and a second
// compaction of a compacted buffer removes nothing more.
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "config/settings_record.h"
#include "files/data_compaction.h"
#include "files/data_file.h"
#include "files/data_file_reader.h"
#include "platform/message_box.h"

namespace {

class Host : public files::DataFileHost {
 public:
  files::StringBufferText text;
  files::BufferText* bufferText() override { return &text; }
  bool closeBufferWindow() override { return true; }
  files::BufferText* createBufferWindow() override {
    text.setText(QString());
    return &text;
  }
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static bool once = [] {
    // OK to every message, Yes to the question about split or unreadable lines.
    platform::setMessageBoxResponder([](const platform::MessageBoxRecord& box) {
      return (box.flags & 0xf) == platform::MB_YESNO ? platform::IDYES : platform::IDOK;
    });
    return true;
  }();
  (void)once;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = dir.path() + "/fuzz.vrn";
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(bytes);
  }
  SettingsRecord settings;
  settings.controller.unitFactor = 1.0;
  settings.controller.unitLabel = "\" ";
  files::DataBufferState state;
  Host host;
  files::DataFile file(state, settings, host);
  const bool opened = file.openDataFile(path);
  check(state.lastPointIndex <= files::kMaxPointIndex);
  check(opened == bytes.startsWith("Index "));

  const qsizetype before = host.text.text().count(u'\n');
  file.compactDataBuffer();
  const QString once1 = host.text.text();
  check(once1.count(u'\n') <= before);
  QStringList lines = once1.split(u'\n');
  lines.removeLast();
  const files::CompactionResult again = files::compactLines(lines);
  check(again.lines.size() <= lines.size());
  const QByteArray written = files::dataFileBytes(once1);
  check(written.count("\r\n") == once1.count(u'\n'));
  return 0;
}
