// The settings file vostrane.ini (KEY=value lines) and the registry value that
// goes with it. The file lives in the folder named by DOZAVIVI, else beside the
// program (the per-user data folder when the program's folder is not writable),
// else in the current folder.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "config/settings_record.h"

namespace config {

// Clears the record, sets the defaults, reads the registry value and the file,
// then applies the after-read rules.
void resetSettings(SettingsRecord& settings);

// Reads "Close Communications With Focus" and the settings file into the record.
// A missing, unreadable or garbled file leaves the record as it was, key by key.
void readSettings(SettingsRecord& settings);

// Writes the registry value, then the whole file (to a temporary file in the same
// folder, renamed over the old one). False when the file could not be written;
// the old file is then untouched. No message.
bool writeSettings(const SettingsRecord& settings);

// The settings file's path, computed on first use and kept for the run.
QString settingsFilePath();
// Forgets the computed path so the next use looks again (tests change
// DOZAVIVI and the program folder between cases).
void forgetSettingsFilePath();

// Settings of an older installation, carried over once: when DOZAVIVI is not
// set and the settings file's place has none, the first vostrane.ini found (a
// regular file) in the current folder, beside the program, or beside the
// program of an older installation (platform::olderProgramFolders) is copied
// there. Returns the path copied from; empty when nothing was copied. Once a
// file is in its place nothing is copied again.
QString carryOverOlderSettings();
// The fault log's line about it, CR LF ended:
// "SETTINGS: DATE: mm-dd-yy, TIME: hh:mm:ss, vostrane.ini carried over from <path>".
QByteArray carriedOverNote(const QString& from, const QDateTime& localTime);

// The defaults of resetSettings, without reading anything.
void setDefaultSettings(SettingsRecord& settings);
// The rules applied after reading: parity from DATA, saved collection mode,
// trigger mode from the option port, range number and end, font size.
void applyAfterReadRules(SettingsRecord& settings);
// Parses the text of a settings file into the record (no registry access).
void parseSettingsText(const QByteArray& text, SettingsRecord& settings);
// The text of the settings file for the record, CR LF line ends.
QByteArray formatSettingsText(const SettingsRecord& settings);

}  // namespace config
