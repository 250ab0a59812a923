#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString& folderOverride() {
  static QString folder;
  return folder;
}

QString withTrailingSeparator(const QString& folder) {
  QString native = QDir::toNativeSeparators(folder);
  if (!native.endsWith(QDir::separator())) native += QDir::separator();
  return native;
}

int lastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

QString programFolder() {
  if (!folderOverride().isEmpty()) return withTrailingSeparator(folderOverride());
  const QString dir =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return withTrailingSeparator(dir);
}

QString writableFolder() {
  const QString program = programFolder();
  const QFileInfo info(program);
  if (info.isDir() && info.isWritable()) return program;
  QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.moravel3d");
  QDir().mkpath(data);
  return withTrailingSeparator(data);
}

void setProgramFolderForTests(const QString& folder) {
  folderOverride() = folder;
}

QString lastComponent(const QString& path) {
  return path.mid(lastSeparator(path) + 1);
}

QString folderOf(const QString& path) {
  const int at = lastSeparator(path);
  return at < 0 ? QString() : path.left(at);
}

}  // namespace platform
