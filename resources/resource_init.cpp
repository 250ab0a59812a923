/*
 * Registers the compiled-in resources once and turns sound names into paths or URLs, each lookup
 * registering first so that its callers need no start-up call.
 */
#include "resources/resource_init.h"

#include "resources/sound_files.h"

#include <QFile>
#include <mutex>

// Registration has to be named outside any namespace.
static void registerMoravelResources() {
  Q_INIT_RESOURCE(moravel_resources);
}

namespace res {

void ensureResources() {
  static std::once_flag once;
  std::call_once(once, registerMoravelResources);
}

QString soundPath(const QString& name) {
  ensureResources();
  if (name.isEmpty()) return QString();
  const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
  return QFile::exists(path) ? path : QString();
}

QUrl soundUrl(const QString& name) {
  const QString path = soundPath(name);
  // The path keeps its colon, so "qrc" in front gives qrc:/sounds/POINT_SND.wav.
  return path.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc") + path);
}

}  // namespace res
