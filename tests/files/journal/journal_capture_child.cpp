// Captures points into a measurement file as the program does (single points,
// stream batches, now and then a save) until it is killed. After every
// insertion it prints the indexes now in the buffer's text: "SHOWN a b c".
//   journal_capture_child FILE SEED
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <random>

#include "data_file_test_support.h"
#include "files/data_file_lines.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 3) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  std::mt19937 random(unsigned(std::atoi(argv[2])));
  // No question is expected; one that comes is answered as the operator who
  // keeps going would.
  platform::setMessageBoxResponder(
      [](const platform::MessageBoxRecord&) { return platform::IDYES; });

  SettingsRecord settings = datafiletest::millimetreSettings();
  files::DataBufferState state;
  datafiletest::FakeHost host;
  files::DataFile file(state, settings, host);
  host.file = &file;
  file.startJournal(false);
  if (!file.openDataFile(path)) return 3;

  std::uniform_int_distribution<int> kind(0, 99), batch(1, 20);
  for (uint32_t step = 0; state.lastPointIndex < 9000; ++step) {
    const int k = kind(random);
    if (k < 5) {
      if (!file.writeDataFile()) return 4;
      std::printf("SAVED\n");
      std::fflush(stdout);
      continue;
    }
    const uint32_t first = state.lastPointIndex + 1;
    const int count = k < 70 ? 1 : batch(random);
    if (count == 1) {
      const files::PointValues v{float(step), 2.0f, 3.0f, 0, 0, 0, 0, 0};
      if (file.appendPoint(v) != files::PointResult::Appended) return 5;
    } else {
      // A stream batch: numbered lines formatted ahead, one insertion.
      QString block;
      for (int i = 0; i < count; ++i) {
        const files::PointValues v{float(step), float(i), 3.0f, 0, 0, 0, 0, 0};
        block += files::pointLineFor(first + uint32_t(i), v, settings);
      }
      if (!file.insertConfirmed(*host.buffer, block)) return 6;
      state.lastPointIndex = first + uint32_t(count) - 1;
      state.dataFileModified = true;
    }
    std::printf("SHOWN");
    for (uint32_t i = first; i <= state.lastPointIndex; ++i) std::printf(" %u", i);
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
