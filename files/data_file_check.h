// The measurement-file work of the command-line companion: compact a file
// into another, and report what a file holds and what opening it would do.
#pragma once

#include <QString>

namespace files {

// Reads in as Open does, compacts it as a save does and writes out (atomically).
// False with a one-line reason in error when in cannot be read or has no
// header, out names the same file as in (directly or through a link), or out
// cannot be written. warning says which lines were split or left out (empty
// when none were).
bool compactFileForCli(const QString& in, const QString& out, QString& error, QString& warning);

// Writes a short report of the file into report (lines ended by '\n'). True
// when the file opens (it exists, begins with "Index " and fits the buffer);
// otherwise error holds the reason in the program's words.
bool checkFile(const QString& in, QString& report, QString& error);

}  // namespace files
