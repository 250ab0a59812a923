/*
 * Finds test data and built programs through environment variables, falling back to paths relative
 * to the working directory.
 */
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace testsupport {

static QString fromEnv(const char* name, const char* fallback) {
  const QString value = qEnvironmentVariable(name);
  // An unset variable and one set to nothing both give the fallback.
  return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

QString sourceDir() {
  return fromEnv("MORAVEL_SOURCE_DIR", ".");
}
QString dataPath(const QString& name) {
  return sourceDir() + "/tests/data/" + name;
}
QString binDir() {
  return fromEnv("MORAVEL_BIN_DIR", "bin");
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace testsupport
