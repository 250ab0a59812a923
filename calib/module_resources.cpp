/*
 * Answers requests for numbered texts and pictures from Qt resources, keeping in memory what it
 * has read. The first text lookup parses the whole table, while a picture is read when its number
 * is first asked for. One mutex guards both caches, and loadTexts relies on its caller holding it.
 */
#include "calib/module_resources.h"

#include <QFile>
#include <cstring>

namespace calib {

ModuleResources::ModuleResources(QString prefix) : prefix_(std::move(prefix)) {}

void ModuleResources::loadTexts() {
  if (textsLoaded_) return;
  // Set before the file is opened, so a missing table is not tried again and lookups simply find
  // nothing.
  textsLoaded_ = true;
  QFile file(QStringLiteral(":/%1/texts.tsv").arg(prefix_));
  if (!file.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0 || line.startsWith('#')) continue;
    bool ok = false;
    const int id = line.left(tab).toInt(&ok);
    if (!ok) continue;
    QByteArray text = line.mid(tab + 1);
    text.replace("\\n", "\n");
    texts_.insert(id, text);
  }
}

// Returns the text's full byte length even when the copy is cut, so a call with a null buffer
// measures it; -1 means no such id.
int32_t ModuleResources::text(int32_t id, char* buffer, int32_t size) {
  std::lock_guard lock(mutex_);
  loadTexts();
  const auto found = texts_.constFind(id);
  if (found == texts_.constEnd()) return -1;
  const QByteArray& text = *found;
  if (buffer != nullptr && size > 0) {
    // One byte is kept for the terminator. With size 3, "aé" (3 bytes) gives n = 2, which falls
    // inside the é, so n drops to 1.
    qsizetype n = std::min<qsizetype>(text.size(), size - 1);
    // Back to the start of a UTF-8 sequence when the cut falls inside one.
    if (n < text.size())
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

QString ModuleResources::textOf(int32_t id) {
  std::lock_guard lock(mutex_);
  loadTexts();
  const auto found = texts_.constFind(id);
  return found == texts_.constEnd() ? QString() : QString::fromUtf8(*found);
}

int32_t ModuleResources::picture(int32_t id, const void** data, int32_t* size) {
  if (data == nullptr || size == nullptr) return 0;
  std::lock_guard lock(mutex_);
  auto found = pictures_.find(id);
  if (found == pictures_.end()) {
    QFile file(QStringLiteral(":/%1/%2.svg").arg(prefix_).arg(id));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    found = pictures_.insert(id, file.readAll());
  }
  *data = found->constData();
  *size = static_cast<int32_t>(found->size());
  return 1;
}

}  // namespace calib
