// Prints how long compaction and open + save of the largest measurement file
// take, as ratios to the time of reading that file's bytes in the same run.
//   bench_datafile           full run (best of 20)
//   bench_datafile --smoke   one short round
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "config/settings_record.h"
#include "files/data_compaction.h"
#include "files/data_file.h"
#include "files/data_file_lines.h"
#include "platform/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

class Host : public files::DataFileHost {
 public:
  files::StringBufferText text;
  files::BufferText* bufferText() override { return &text; }
  bool closeBufferWindow() override { return true; }
  files::BufferText* createBufferWindow() override {
    text.setText(QString());
    return &text;
  }
};

// Best time of rounds runs, in milliseconds.
double bestOf(int rounds, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int rounds = smoke ? 2 : 20;
  platform::setMessageBoxResponder([](const platform::MessageBoxRecord&) { return 6; });

  // 9999 points from 9999 down to 1: every point but the first moves, each to
  // just behind the header, the longest way the ordering can take.
  const files::PointValues v{1.2345f, -2.5f, 300.0f, 10.0f, 20.0f, 30.0f, 0, 0};
  QStringList worst{files::headerLine("\" ", false)};
  for (uint32_t index = files::kMaxPointIndex; index >= 1; --index)
    worst << files::pointLine(index, v, false, false).chopped(2);
  QByteArray bytes;
  for (const QString& line : worst) bytes += line.toLatin1() + "\r\n";

  QTemporaryDir dir;
  const QString path = dir.path() + "/bench.VRN";
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
  }

  qsizetype sink = 0;
  const double read = bestOf(rounds, [&] {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) sink += file.readAll().size();
  });
  files::CompactionResult result;
  const double compact = bestOf(rounds, [&] { result = files::compactLines(worst); });
  if (result.lines.size() != worst.size() || !result.lines[1].startsWith("0001 ") ||
      !result.lines.last().startsWith("9999 ")) {
    std::fprintf(stderr, "compaction gave a wrong order\n");
    return 1;
  }

  SettingsRecord settings;
  settings.controller.unitFactor = 1.0;
  settings.controller.unitLabel = "\" ";
  settings.user.dataPath = dir.path().toLatin1().toStdString();  // no settings file written
  const double openSave = bestOf(rounds, [&] {
    files::DataBufferState state;
    Host host;
    files::DataFile file(state, settings, host);
    if (!file.openDataFile(path) || !file.writeDataFile()) std::abort();
    sink += host.text.length();
  });

  std::printf("read 9999-point file:        %8.3f ms (baseline)\n", read);
  std::printf("compaction, worst order:     %8.3f ms  ratio %7.1f  goal < 100 ms: %s\n", compact,
              compact / read, compact < 100.0 ? "met" : "NOT met");
  std::printf("open + save (compacting):    %8.3f ms  ratio %7.1f  goal < 100 ms: %s\n", openSave,
              openSave / read, openSave < 100.0 ? "met" : "NOT met");
  return sink > 0 ? 0 : 1;
}
