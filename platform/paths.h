// Where the program's files live.
//
// Everything is found relative to the program's own folder, so a build folder
// and an installed copy behave the same. In a build folder the modules and the
// manual sit beside the program; an installed copy keeps its modules in the
// module folder and its shared files (the manual) in the data folder, both
// given relative to the program folder by the install layout (bin/ beside
// lib/moravel3d/ and share/moravel3d/).
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's folder with its trailing separator.
QString programFolder();

// The install layout's module and data folders, relative to the program folder
// ("../lib/moravel3d"), and their full paths with a trailing separator.
QString installedModuleFolderName();
QString installedDataFolderName();
QString installedModuleFolder();
QString installedDataFolder();

// Whether the program runs as an installed copy: its module folder exists.
bool isInstalledCopy();

// The folders a run-time module is looked for in, in order: beside the
// program, then the installed module folder.
QStringList moduleFolders();

// A file the program ships (the manual): beside the program when it is there,
// else in the installed data folder when it is there. When it is in neither,
// the place it belongs: the installed data folder for an installed copy, the
// program folder otherwise.
QString programFilePath(const QString& name);

// The folder for files the program writes beside itself (fault log, recovery
// file, settings file without DOZAVIVI): the program folder when writable and
// the program is not an installed copy, otherwise the per-user data folder,
// created on demand. Trailing separator.
QString writableFolder();

// Program folders of other installations (an older copy's settings may be
// there): the usual installation folders other than this program's own.
QStringList olderProgramFolders();

// Tests redirect these; an empty string (list) restores the real folders.
void setProgramFolderForTests(const QString& folder);
void setOlderProgramFoldersForTests(const QStringList& folders);

// The last path component, accepting both '/' and '\'.
QString lastComponent(const QString& path);
// The folder before the last separator ('/' or '\'), without it; empty if none.
QString folderOf(const QString& path);

}  // namespace platform
