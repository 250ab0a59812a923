/*
 * Stores the first leap frog set as text and rebuilds it. Each position takes a kind word and
 * three number lines; a SYSTEM line and two lines of three numbers follow. The frame is stored as
 * a six-number pose, made by systemToPose and turned back by poseToSystem. The reader passes over
 * blank and unknown lines but gives a record only when the counts come out right.
 */
#include "align/leap_frog_file.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "align/alignment_files.h"
#include "align/text_lines.h"
#include "geometry/coord_system.h"

namespace {

constexpr std::size_t kRecoveryLineLength = 99;

std::string formatted(const char* format, double a) {
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

std::string formatted3(double a, double b, double c) {
  char text[160];
  std::snprintf(text, sizeof text, "%f %f %f", a, b, c);
  return text;
}

bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\f\v") == std::string::npos;
}

bool finiteNumber(const std::string& line, double& value) {
  return std::sscanf(line.c_str(), "%lf", &value) == 1 && std::isfinite(value);
}

int finiteNumbers3(const std::string& line, float v[3]) {
  // Gives -1 unless three numbers can be read, otherwise how many of them are finite. "1 2 nan"
  // gives 2, which leaves the reader's total short.
  const int n = std::sscanf(line.c_str(), "%f %f %f", &v[0], &v[1], &v[2]);
  int finite = 0;
  for (int i = 0; i < n; ++i)
    if (std::isfinite(v[i])) ++finite;
  return n == 3 ? finite : -1;
}

// The kind a line begins with: -1 for none.
int kindOfLine(const std::string& line) {
  if (line.compare(0, 5, "POINT") == 0) return 0;
  if (line.compare(0, 6, "CIRCLE") == 0) return 1;
  if (line.compare(0, 6, "SPHERE") == 0) return 2;
  return -1;
}

}  // namespace

LeapFrogRecovery makeRecovery(const std::array<int32_t, 3>& kind,
                              const std::array<Vector3, 3>& position, const TriangleFrame& frame) {
  LeapFrogRecovery r;
  r.kind = kind;
  r.position = position;
  CoordSystem cs;
  cs.rotation = frame.axes;
  cs.translation = frame.origin;
  r.frame = systemToPose(cs);
  return r;
}

TriangleFrame recoveredFrame(const LeapFrogRecovery& recovery) {
  const CoordSystem cs = poseToSystem(recovery.frame);
  return TriangleFrame{cs.rotation, cs.translation};
}

bool writeRecoveryFile(const QString& path, const LeapFrogRecovery& r) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    lines.emplace_back(featureKindWord(r.kind[i]));
    for (int j = 0; j < 3; ++j) lines.push_back(formatted("%lf", r.position[i][j]));
  }
  lines.emplace_back("SYSTEM");
  lines.push_back(formatted3(r.frame.x, r.frame.y, r.frame.z));
  lines.push_back(formatted3(r.frame.a, r.frame.b, r.frame.c));
  return writeTextLines(path, lines);
}

std::optional<LeapFrogRecovery> readRecoveryFile(const QString& path) {
  const auto read = readTextLines(path, kRecoveryLineLength);
  if (!read) return std::nullopt;
  const std::vector<std::string>& lines = *read;
  LeapFrogRecovery r;
  int positions = 0;
  int numbers = 0;
  float system[6] = {};
  std::size_t i = 0;
  // The next non-blank line, when it holds what the reader wants, is used up;
  // otherwise it stays to be looked at as a line of its own.
  auto nextContent = [&]() -> const std::string* {
    while (i < lines.size() && blank(lines[i])) ++i;
    return i < lines.size() ? &lines[i] : nullptr;
  };
  while (i < lines.size()) {
    // The index moves on before the line is looked at, so an unknown line cannot stall the loop.
    const std::string& line = lines[i++];
    const int kind = kindOfLine(line);
    if (kind >= 0 && positions < 3) {
      const int p = positions++;
      r.kind[p] = kind;
      for (int j = 0; j < 3; ++j) {
        const std::string* value = nextContent();
        double v = 0.0;
        // The index stays on a line that is no number, so a kind word or SYSTEM standing there
        // still gets its own pass.
        if (value == nullptr || !finiteNumber(*value, v)) break;
        r.position[p][j] = v;
        ++numbers;
        ++i;
      }
    } else if (line.compare(0, 6, "SYSTEM") == 0) {
      for (int group = 0; group < 2; ++group) {
        const std::string* value = nextContent();
        if (value == nullptr) break;
        const int finite = finiteNumbers3(*value, system + 3 * group);
        if (finite < 0) break;
        numbers += finite;
        ++i;
      }
    }
  }
  // Three positions of three numbers and six for the system make 9 + 6 = 15. A second complete
  // SYSTEM block would make 21 and is refused too.
  if (numbers != 15 || positions != 3) return std::nullopt;
  r.frame = PoseRecord{system[0], system[1], system[2], system[3], system[4], system[5]};
  return r;
}
