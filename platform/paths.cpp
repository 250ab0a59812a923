/*
 * Builds the program's file and folder paths on programFolder(), which is the test override when
 * one is set and otherwise the application's directory. isInstalledCopy() checks on disk for the
 * installed module folder, and its answer steers where modules are looked for, where a missing
 * shipped file is expected and where the program writes its own files. Nothing is cached: each
 * call reads the overrides and the disk again, so a changed override takes effect at once. Folders
 * are passed around with a trailing separator, which lets callers append a file name directly.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

// The build passes the install layout; these are its usual values.
#ifndef MORAVEL_INSTALLED_MODULE_DIR
#define MORAVEL_INSTALLED_MODULE_DIR "../lib/moravel3d"
#endif
#ifndef MORAVEL_INSTALLED_DATA_DIR
#define MORAVEL_INSTALLED_DATA_DIR "../share/moravel3d"
#endif

namespace platform {

namespace {

// An empty string means no override. The static is built on first use, so it does not depend on
// the initialisation order of other files.
QString& folderOverride() {
  static QString folder;
  return folder;
}

// No value means the built-in list in olderProgramFolders() applies.
std::optional<QStringList>& olderFoldersOverride() {
  static std::optional<QStringList> folders;
  return folders;
}

QString withTrailingSeparator(const QString& folder) {
  QString native = QDir::toNativeSeparators(folder);
  if (!native.endsWith(QDir::separator())) native += QDir::separator();
  return native;
}

// The later of the two kinds of separator, or -1 when the path has neither; "a/b\c" gives 3.
int lastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// A folder below the program folder's, "../x" resolved ("/usr/bin/../lib" is
// "/usr/lib"), with a trailing separator.
QString besideProgram(const QString& relative) {
  // cleanPath() drops a trailing separator, so it has to be added again after the ".." is
  // resolved.
  return withTrailingSeparator(QDir::cleanPath(programFolder() + relative));
}

bool sameFolder(const QString& a, const QString& b) {
  // canonicalFilePath() resolves symbolic links but is empty for a path that does not exist. The
  // cleaned texts are compared when either folder is missing.
  const QString ca = QFileInfo(a).canonicalFilePath();
  const QString cb = QFileInfo(b).canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

}  // namespace

QString programFolder() {
  if (!folderOverride().isEmpty()) return withTrailingSeparator(folderOverride());
  // applicationDirPath() needs an application object; before one exists the current directory
  // stands in.
  const QString dir =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return withTrailingSeparator(dir);
}

QString installedModuleFolderName() {
  return QStringLiteral(MORAVEL_INSTALLED_MODULE_DIR);
}

QString installedDataFolderName() {
  return QStringLiteral(MORAVEL_INSTALLED_DATA_DIR);
}

QString installedModuleFolder() {
  return besideProgram(installedModuleFolderName());
}

QString installedDataFolder() {
  return besideProgram(installedDataFolderName());
}

bool isInstalledCopy() {
  return QFileInfo(installedModuleFolder()).isDir();
}

QStringList moduleFolders() {
  QStringList folders{programFolder()};
  if (isInstalledCopy()) folders.append(installedModuleFolder());
  return folders;
}

QString programFilePath(const QString& name) {
  const QString beside = programFolder() + name;
  if (QFileInfo(beside).isFile()) return beside;
  const QString installed = installedDataFolder() + name;
  // An installed copy gets this path even when the file is missing, so the caller must still
  // expect the open to fail.
  if (QFileInfo(installed).isFile() || isInstalledCopy()) return installed;
  return beside;
}

QString writableFolder() {
  const QString program = programFolder();
  const QFileInfo info(program);
  // An installed copy keeps every user's files apart, also when its folder
  // could take them (run by the superuser, or installed into a user's folder).
  if (info.isDir() && info.isWritable() && !isInstalledCopy()) return program;
  // Qt returns an empty string when it can't determine the location; a hidden folder in the user's
  // home is used then.
  QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.moravel3d");
  QDir().mkpath(data);
  return withTrailingSeparator(data);
}

QStringList olderProgramFolders() {
  const QStringList candidates =
      olderFoldersOverride()
          ? *olderFoldersOverride()
          : QStringList{QStringLiteral("/usr/local/bin/"), QStringLiteral("/opt/moravel3d/bin/"),
                        QStringLiteral("/usr/bin/")};
  QStringList folders;
  for (const QString& folder : candidates)
    if (!sameFolder(folder, programFolder())) folders.append(withTrailingSeparator(folder));
  return folders;
}

void setProgramFolderForTests(const QString& folder) {
  folderOverride() = folder;
}

void setOlderProgramFoldersForTests(const QStringList& folders) {
  // An empty list restores the built-in folders, so it can't be used to stand for "no other
  // installations".
  if (folders.isEmpty())
    olderFoldersOverride().reset();
  else
    olderFoldersOverride() = folders;
}

QString lastComponent(const QString& path) {
  // Without a separator this is mid(0), the whole path; a path ending in a separator gives an
  // empty string.
  return path.mid(lastSeparator(path) + 1);
}

QString folderOf(const QString& path) {
  const int at = lastSeparator(path);
  // A file directly under the root, "/file", has its separator at 0 and also gives an empty
  // string.
  return at < 0 ? QString() : path.left(at);
}

}  // namespace platform
