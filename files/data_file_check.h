// The measurement-file work of the command-line companion: compact a file
// into another, and report what a file holds and what opening it would do.
#pragma once

#include <QString>

namespace files {

// Reads in as Open does, compacts it as a save does and writes out (atomically).
// False with a one-line reason in error when in cannot be read or has no
// header, or out cannot be written.
bool compactFileForCli(const QString& in, const QString& out, QString& error);

// Writes a short report of the file into report (lines ended by '\n'). True
// when the file opens (it exists, begins with "Index " and fits the buffer).
bool checkFile(const QString& in, QString& report);

}  // namespace files
