// Prints, as ratios measured in one run:
//  - the time from the sample that makes 1,000 stream points until all of them
//    are lines in the buffer's text control, against the link timer's 110 ms
//    tick (the goal: below 1);
//  - the user-interface thread's time per position reply in stream collection
//    (the reply read, one point per reply, the writer's batch inserted before
//    the next reply) against single-point capture recording a point on every
//    reply (the reply read, the line appended);
//  - the rate of stream capture with the capture journal (every insertion
//    written and flushed to the disk first) against without it, replies
//    arriving at 1,000 points per second (the goal: at least 0.9).
//   bench_stream           full run (best of 5)
//   bench_stream --smoke   one short round
#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <clocale>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "capture/continuous_capture.h"
#include "config/settings_record.h"
#include "files/buffer_text_document.h"
#include "files/capture_journal.h"
#include "files/data_file.h"
#include "link/reply_parsers.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickMs = 110.0;

// CPU time of the calling thread: what the user-interface thread spends,
// without the time it waits for the writer.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double bestOf(int rounds, const std::function<double()>& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) best = std::min(best, run());
  return best;
}

// The buffer window as capture sees it: a real text control.
struct Buffer : files::DataFileHost, capture::CaptureSite {
  QPlainTextEdit edit;
  files::DocumentBufferText text{edit.document(), [this](const QTextCursor& cursor) {
                                   edit.setTextCursor(cursor);
                                   edit.ensureCursorVisible();
                                 }};
  files::BufferText* bufferText() override { return &text; }
  bool closeBufferWindow() override { return true; }
  files::BufferText* createBufferWindow() override { return &text; }
  QString nextIndexText() override { return QString(); }
  void showNextIndex() override {}
  void redrawCount() override { edit.update(); }
  void playPointSound() override {}
  bool confirmManySteps(long) override { return true; }
  void showPointLimit() override {}
};

// A binary fraction with four decimals, so positions n * kStep are exact in a
// reply and in single precision, and every step makes exactly its points.
constexpr float kStep = 0.0625f;

struct Rig {
  SettingsRecord settings;
  files::DataBufferState state;
  Buffer buffer;
  files::DataFile file{state, settings, buffer};
  capture::ContinuousCapture capture{file, buffer, [this] {
                                       QMetaObject::invokeMethod(
                                           &buffer.edit, [this] { capture.insertReadyBatches(); },
                                           Qt::QueuedConnection);
                                     }};
  Rig() {
    settings.controller.unitFactor = 1.0;
    settings.controller.unitLabel = "\" ";
    buffer.edit.resize(800, 400);
    buffer.edit.show();
    capture.startWriter();
  }
  PositionSample sample(double x, bool front = true) {
    PositionSample s;
    s.x = float(x);
    s.y = 1.25f;
    s.a = 45.0f;
    s.front = front;
    return s;
  }
  // A "_P" reply read as the link reads it, FRONT held.
  PositionSample reply(double x) {
    char text[128];
    std::snprintf(text, sizeof text, "2 %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f\r\n",
                  x, 1.25, 0.0, 45.0, 0.0, 0.0);
    PositionNumbers n;
    int fields = 0;
    parsePositionNumbers(text, PositionCommand::P, false, n, fields);
    PositionSample s;
    s.x = n.x;
    s.y = n.y;
    s.z = n.z;
    s.a = n.a;
    s.front = true;
    return s;
  }
  // Runs the event loop until the buffer holds lastIndex points.
  bool waitFor(uint32_t lastIndex) {
    const auto start = Clock::now();
    while (state.lastPointIndex < lastIndex) {
      // Sleeps until the writer's call arrives, so waiting costs no CPU time.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      if (msSince(start) > 5000) return false;
    }
    return true;
  }
};

// Replies arrive at 1,000 per second, each a stream step of one point; the
// user-interface thread handles every reply that has come and inserts what
// the writer has ready. Points per second until the last is in the buffer.
double streamRate(int points, bool journal, bool& ok) {
  Rig rig;
  if (journal) rig.file.startJournal(false);
  rig.capture.streamStep(rig.reply(0), kStep, {});
  if (!rig.waitFor(1)) ok = false;
  const auto start = Clock::now();
  int sent = 0;
  while (sent < points) {
    const int due = std::min(points, int(msSince(start)) + 1);
    while (sent < due) {
      ++sent;
      rig.capture.streamStep(rig.reply(sent * kStep), kStep, {});
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double next = sent;  // the next reply is due at this many ms
    const double wait = next - msSince(start);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
  }
  if (!rig.waitFor(uint32_t(points + 1))) ok = false;
  const double seconds = msSince(start) / 1e3;
  rig.capture.drainIntoBuffer();
  // Every point is in the journal as well.
  if (journal) {
    const auto read = files::readJournal(rig.file.journal().path());
    if (!read || read->points != points + 1) ok = false;
  }
  return points / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  platform::setMessageBoxResponder([](const platform::MessageBoxRecord&) { return 6; });
  const int rounds = smoke ? 1 : 5;
  bool ok = true;

  // 1,000 points from one sample (the most that come without a question).
  const double burst = bestOf(rounds, [&] {
    Rig rig;
    rig.capture.streamStep(rig.sample(0), kStep, {});
    if (!rig.waitFor(1)) ok = false;
    const auto start = Clock::now();
    rig.capture.streamStep(rig.sample(1000 * kStep), kStep, {});
    if (!rig.waitFor(1001)) ok = false;
    return msSince(start);
  });

  // Per reply: stream with one point per reply, each in the buffer before the
  // next reply comes (as at the line's rate), against single point with a
  // point confirmed on every reply. Thread CPU time of this thread.
  const int replies = smoke ? 100 : 1000;
  const double stream = bestOf(rounds, [&] {
    Rig rig;
    const double start = threadMs();
    for (int n = 0; n <= replies; ++n) {
      rig.capture.streamStep(rig.reply(n * kStep), kStep, {});
      if (!rig.waitFor(uint32_t(n + 1))) ok = false;
    }
    return (threadMs() - start) / (replies + 1);
  });
  const double single = bestOf(rounds, [&] {
    Rig rig;
    const double start = threadMs();
    for (int n = 0; n <= replies; ++n) {
      const PositionSample s = rig.reply(n * kStep);
      const files::PointValues v{s.pose(), s.option1, s.option2};
      rig.file.appendPoint(v);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return (threadMs() - start) / (replies + 1);
  });

  // The journal of the untitled buffer goes to a folder of the run's own.
  QTemporaryDir journalFolder;
  platform::setProgramFolderForTests(journalFolder.path());
  const int ratePoints = smoke ? 200 : 1000;
  double plainRate = 0, journalRate = 0;
  for (int round = 0; round < rounds; ++round) {
    plainRate = std::max(plainRate, streamRate(ratePoints, false, ok));
    journalRate = std::max(journalRate, streamRate(ratePoints, true, ok));
  }
  platform::setProgramFolderForTests(QString());

  std::printf(
      "1,000 stream points into the buffer: %8.3f ms  ratio to the %.0f ms tick %6.3f"
      "  goal < 1: %s\n",
      burst, kTickMs, burst / kTickMs, burst < kTickMs ? "met" : "NOT met");
  std::printf("per position reply, single point:    %8.4f ms (baseline)\n", single);
  std::printf("per position reply, stream:          %8.4f ms  ratio %6.2f\n", stream,
              stream / single);
  std::printf("stream at 1,000 points/s, no journal: %8.1f points/s (baseline)\n", plainRate);
  std::printf(
      "stream at 1,000 points/s, journal:    %8.1f points/s  ratio %6.3f  goal >= 0.9: %s\n",
      journalRate, journalRate / plainRate, journalRate >= 0.9 * plainRate ? "met" : "NOT met");
  if (!ok) std::fprintf(stderr, "points did not reach the buffer\n");
  return ok ? 0 : 1;
}
