// The alignment file (.alg) of the key-in dialog and the datum file (.dtm) of
// the datum dialog. Lines end in CR LF on disk; readers accept CR LF and LF.
// Files are replaced atomically: a failed write leaves the old file as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QString>

// The datum dialog's state and the content of a datum file.
struct DatumSet {
  // Index 0, 1 or 2 of the datum whose fields or type buttons were used last.
  int32_t focus = 0;
  // Kind of each datum: 0 point, 1 circle, 2 sphere.
  std::array<int32_t, 3> kind{};
  // The known x, y, z of each datum in the part system.
  std::array<std::array<float, 3>, 3> nominal{};
  // 1 absolute, 2 best fit.
  int32_t mode = 2;

  bool operator==(const DatumSet&) const = default;
};

inline constexpr int32_t kDatumModeAbsolute = 1;
inline constexpr int32_t kDatumModeBestFit = 2;

// The six key-in field texts in the order X, Y, Z, A, B, C.
using AlignmentFields = std::array<std::string, 6>;

// Writes the six texts as typed, one per line.
bool writeAlignmentFile(const QString& path, const AlignmentFields& fields);
// Reads six lines (a line end and a trailing CR dropped). A file with fewer
// lines gives empty texts for the rest; nothing when it cannot be opened.
std::optional<AlignmentFields> readAlignmentFile(const QString& path, int* linesRead = nullptr);

// "POINT", "CIRCLE" or "SPHERE".
const char* featureKindWord(int32_t kind);

// Per datum the kind line, then x, y, z with "%f".
bool writeDatumFile(const QString& path, const DatumSet& set);

// What a datum file holds: kinds, values and the field texts the values came from.
struct DatumFileContent {
  std::array<int32_t, 3> kind{};
  std::array<std::array<float, 3>, 3> nominal{};
  // The value lines as written (without their line ends), for the fields.
  // Strings start empty; no "{}" here, which crashes clang 14's inliner.
  std::array<std::array<std::string, 3>, 3> text;
  // Value lines that were present and held a number.
  int valuesRead = 0;
};
// The first word of a kind line decides: "CIRCLE" a circle, "SPHERE" a sphere,
// anything else (lower case included) a point. Nothing when the file cannot be
// opened.
std::optional<DatumFileContent> readDatumFile(const QString& path);

// The datum file name for a chosen name: everything from the first "." of the
// last path component on becomes ".DTM" (appended when there is no dot).
// Both '/' and '\' separate components.
QString datumFileName(const QString& chosen);
