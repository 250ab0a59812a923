/*
 * Reads and writes two line-based text formats: six texts, one per line, and three groups of a
 * kind word followed by three numbers. The disk work goes through writeTextLines and
 * readTextLines. Reading is lenient: missing lines leave empty texts and zero values, and no
 * result is given only when readTextLines gives none.
 */
#include "align/alignment_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "align/text_lines.h"

namespace {

// Alignment file lines are read up to this length.
constexpr std::size_t kAlignmentLineLength = 79;

bool parseFloat(const std::string& text, float& value) {
  return std::sscanf(text.c_str(), "%f", &value) == 1;
}

}  // namespace

bool writeAlignmentFile(const QString& path, const AlignmentFields& fields) {
  return writeTextLines(path, std::vector<std::string>(fields.begin(), fields.end()));
}

std::optional<AlignmentFields> readAlignmentFile(const QString& path, int* linesRead) {
  const auto lines = readTextLines(path, kAlignmentLineLength);
  if (!lines) return std::nullopt;
  AlignmentFields fields;
  // Lines after the sixth are ignored, and linesRead never exceeds 6.
  const std::size_t n = std::min(lines->size(), fields.size());
  for (std::size_t i = 0; i < n; ++i) fields[i] = (*lines)[i];
  if (linesRead != nullptr) *linesRead = static_cast<int>(n);
  return fields;
}

const char* featureKindWord(int32_t kind) {
  switch (kind) {
    case 1:
      return "CIRCLE";
    case 2:
      return "SPHERE";
    default:
      return "POINT";
  }
}

bool writeDatumFile(const QString& path, const DatumSet& set) {
  std::vector<std::string> lines;
  for (int d = 0; d < 3; ++d) {
    lines.emplace_back(featureKindWord(set.kind[d]));
    for (int j = 0; j < 3; ++j) {
      char value[64];
      std::snprintf(value, sizeof value, "%f", double(set.nominal[d][j]));
      lines.emplace_back(value);
    }
  }
  return writeTextLines(path, lines);
}

std::optional<DatumFileContent> readDatumFile(const QString& path) {
  const auto lines = readTextLines(path);
  if (!lines) return std::nullopt;
  DatumFileContent content;
  std::size_t next = 0;
  for (int d = 0; d < 3; ++d) {
    std::string kindLine = next < lines->size() ? (*lines)[next] : std::string();
    ++next;
    char word[16] = {};
    // The width 15 leaves room for the terminator in word. An empty line leaves word empty, which
    // makes the datum a point.
    std::sscanf(kindLine.c_str(), "%15s", word);
    content.kind[d] = std::strcmp(word, "CIRCLE") == 0   ? 1
                      : std::strcmp(word, "SPHERE") == 0 ? 2
                                                         : 0;
    for (int j = 0; j < 3; ++j, ++next) {
      if (next >= lines->size()) continue;
      const std::string& line = (*lines)[next];
      content.text[d][j] = line;
      // The text is kept even when it holds no number; the value then stays 0 and is not counted.
      if (parseFloat(line, content.nominal[d][j])) ++content.valuesRead;
    }
  }
  return content;
}

QString datumFileName(const QString& chosen) {
  const qsizetype separator =
      std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
  // Without a separator lastIndexOf gives -1, so the name starts at 0. Searching from here spares
  // dots in folder names: "a.b/part.1.txt" becomes "a.b/part.DTM".
  const qsizetype nameStart = separator + 1;
  const qsizetype dot = chosen.indexOf(QLatin1Char('.'), nameStart);
  const QString stem = dot < 0 ? chosen : chosen.left(dot);
  return stem + QStringLiteral(".DTM");
}
