// Where the program's files live.
#pragma once

#include <QString>

namespace platform {

// The program's folder with its trailing separator.
QString programFolder();

// The folder for files the program writes beside itself (fault log, recovery
// file, settings file without DOZAVIVI): the program folder when writable,
// otherwise the per-user data folder, created on demand. Trailing separator.
QString writableFolder();

// Tests redirect both; an empty string restores the real folders.
void setProgramFolderForTests(const QString& folder);

// The last path component, accepting both '/' and '\'.
QString lastComponent(const QString& path);
// The folder before the last separator ('/' or '\'), without it; empty if none.
QString folderOf(const QString& path);

}  // namespace platform
