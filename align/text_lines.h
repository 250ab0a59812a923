// The small text files of the alignments (alignment, datum and recovery files):
// read as lines, written whole and atomically, every line ended with CR LF.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

// The lines of the file, each cut at maxLength characters, with LF, CR LF and a
// stray trailing CR removed. Nothing when the file cannot be opened.
std::optional<std::vector<std::string>> readTextLines(const QString& path,
                                                      std::size_t maxLength = 4096);

// Writes the lines (each followed by CR LF) to a temporary file beside path and
// renames it over path. False when any step fails; the old file is then kept.
bool writeTextLines(const QString& path, const std::vector<std::string>& lines);

// The file exists and can be opened for reading.
bool fileReadable(const QString& path);
