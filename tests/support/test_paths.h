// Where tests find the source tree, their fixtures and the built programs.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

QString sourceDir();                        // repository root
QString dataPath(const QString& name);      // tests/data/<name>
QString binDir();                           // the build's bin folder (programs and modules)
QByteArray fileBytes(const QString& path);  // a file's whole content; empty when unreadable

}  // namespace testsupport
