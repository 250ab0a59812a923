// A 9999-point measurement file translated into each format, timed against
// copying the same file in the same run. Prints the ratio per format (goal:
// every format within 10 times a plain copy). --smoke: fewer repetitions.
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "files/translate.h"

namespace {

using Clock = std::chrono::steady_clock;

// The whole file is built in memory and written with one call. False means the file did not open
// or took fewer bytes than the text holds.
bool writeInput(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray text =
      "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)   Opt1(V) "
      "Opt2(V)\r\n";
  char line[128];
  for (int i = 1; i <= 9999; ++i) {
    // Every 50th index puts a REM line ahead of its point, 199 in all; the last one, before point
    // 9950, names feature 199.
    if (i % 50 == 0) {
      std::snprintf(line, sizeof line, "REM  FOR_%04d feature %d\r\n", i, i / 50);
      text += line;
    }
    // The values depend on i alone, so each run of the program measures the same bytes. Point 1
    // gets Y -3.2490 and A -179.0000.
    std::snprintf(line, sizeof line,
                  "%04d %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+06.4f %+06.4f\r\n",
                  i, 12.5 * std::sin(i * 0.01), -3.25 + i * 0.001, 40.0 * std::cos(i * 0.02),
                  (i % 360) - 180.0, (i % 180) * 1.0, (i * 7 % 360) - 180.0, 1.25, -0.5 + i * 1e-4);
    text += line;
  }
  return file.write(text) == text.size();
}

// The median of the runs, in seconds.
double timeIt(int runs, const std::function<bool()>& work) {
  // runs must be at least 1, because the median is read from the list by index.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    // One failed run gives up the measurement. A steady clock never yields a negative time, so
    // callers can tell -1 from a result.
    if (!work()) return -1;
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // An odd number of runs has a true middle: index 1 of 3, index 10 of 21.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int runs = smoke ? 3 : 21;
  QTemporaryDir dir;
  const QString input = dir.filePath("points.vrn");
  if (!writeInput(input)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
    return 1;
  }
  const QString copy = dir.filePath("copy.vrn");
  const double baseline = timeIt(runs, [&] {
    // QFile::copy does not overwrite, so the previous run's copy has to go first. The removal
    // counts in the time.
    QFile::remove(copy);
    return QFile::copy(input, copy);
  });
  // Besides the -1 of a failure this stops a time of zero, which the ratios would divide by.
  if (baseline <= 0) {
    std::fprintf(stderr, "copying failed\n");
    return 1;
  }
  std::printf("input: 9999 points, %lld bytes; copy (QFile::copy): %.3f ms (median of %d)\n",
              static_cast<long long>(QFile(input).size()), baseline * 1e3, runs);
  std::printf("%-22s %10s %12s %8s\n", "format", "ms", "bytes", "x copy");
  bool allWithin = true;
  for (int format = 0; format < files::translateFormatCount; ++format) {
    files::TranslateRequest request;
    request.inputPath = input;
    request.outputPath = dir.filePath(QString("out%1").arg(format));
    request.format = static_cast<files::TranslateFormat>(format);
    files::TranslateProgress progress;
    const double seconds =
        timeIt(runs, [&] { return files::translateDataFile(request, progress).ok(); });
    if (seconds < 0) {
      std::fprintf(stderr, "translation to %s failed\n", files::translateFormatText(format));
      return 1;
    }
    const double ratio = seconds / baseline;
    // One slow format settles the verdict. Against a copy of 0.5 ms, 4 ms gives 8.00 and passes, 6
    // ms gives 12.00 and does not.
    allWithin = allWithin && ratio <= 10.0;
    std::printf("%-22s %10.3f %12lld %8.2f\n", files::translateFormatText(format), seconds * 1e3,
                static_cast<long long>(QFile(request.outputPath).size()), ratio);
  }
  std::printf("goal (every format within 10x a copy): %s\n", allWithin ? "met" : "not met");
  // A missed goal is only printed and does not change the exit code.
  return 0;
}
