// Round-trip rate of the communications library against the controller
// emulator, as ratios against baselines measured in the same run:
//   link/bare           the library's `_P` loop (entry points and completion
//                       events) over a bare QSerialPort loop on the same pty,
//                       both unpaced;
//   paced<baud>/limit   the library's `_P` loop on a paced line over the round
//                       trips per second the line allows (2 + 74 characters of
//                       10 bits each);
//   engine/bare         `_P` replies per second through the whole request
//                       engine (library, completion event, position handler,
//                       next request armed, button dispatch) over the bare
//                       loop, unpaced. It also reports the time a completion
//                       takes on the user-interface thread.
// The last line carries the figures as "name=ratio" fields.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "armsim/pty_server.h"
#include "link/position_sample.h"
#include "comm/kelmcomm_api.h"
#include "config/settings_file.h"
#include "config/settings_record.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/link_state.h"
#include "link/arm_link.h"
#include "platform/message_box.h"

namespace {

constexpr uint32_t kReplyLength = 74;  // `_P`
constexpr int kCommandLength = 2;

struct Library {
  QLibrary module;
  KelmGetControlCommExFn controlEx = nullptr;
  KelmSendCommandFn send = nullptr;
  KelmCloseCommFn close = nullptr;

  bool load(const QString& path) {
    module.setFileName(path);
    if (!module.load()) return false;
    controlEx = reinterpret_cast<KelmGetControlCommExFn>(module.resolve("KelmGetControlCommEx"));
    send = reinterpret_cast<KelmSendCommandFn>(module.resolve("KelmSendCommand"));
    close = reinterpret_cast<KelmCloseCommFn>(module.resolve("KelmCloseComm"));
    return controlEx && send && close;
  }
};

int32_t lastControlStatus = -1;
void onControl(CommSettings* settings) {
  lastControlStatus = settings->status;
}

// Sends the next `_P` from each completion, as the program's polling chain does.
class Poller : public QObject {
 public:
  Poller(Library& library, int count) : library_(library), remaining_(count) {}

  void start() {
    request_ = ArmRequest{};
    request_.window = this;
    request_.timeoutMs = 1000;
    request_.retries = 3;
    request_.replyLength = kReplyLength;
    std::strcpy(request_.command, "_P");
    sendNext();
  }
  bool failed() const { return failed_; }
  QEventLoop loop;
  QElapsedTimer timer;  // started at the first completion

 protected:
  bool event(QEvent* event) override {
    if (event->type() != CommNotifyEvent::kType) return QObject::event(event);
    const ArmRequest* done = static_cast<CommNotifyEvent*>(event)->record();
    if (done->status != 0 || std::strlen(done->reply) < kReplyLength) failed_ = true;
    if (!timer.isValid()) timer.start();
    if (--remaining_ <= 0 || failed_) {
      loop.quit();
    } else {
      sendNext();
    }
    return true;
  }

 private:
  void sendNext() {
    if (library_.send(this, &request_) == 0) {
      failed_ = true;
      loop.quit();
    }
  }

  Library& library_;
  int remaining_;
  bool failed_ = false;
  ArmRequest request_{};
};

bool takeControl(Library& library, QObject* window, int baud) {
  CommSettings settings{28, 0, baud, 8, 1, 1, 'n'};
  lastControlStatus = -1;
  if (library.controlEx(window, &settings, onControl) != 0) return false;
  QElapsedTimer timer;
  timer.start();
  while (lastControlStatus < 0 && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return lastControlStatus == 0;
}

// Round trips per second through the library; the first exchange warms up.
double libraryRate(Library& library, int baud, int count) {
  Poller poller(library, count + 1);
  if (!takeControl(library, &poller, baud)) {
    std::fprintf(stderr, "no control at %d baud (status %d)\n", baud, lastControlStatus);
    return 0;
  }
  poller.start();
  poller.loop.exec();
  const double seconds = poller.timer.nsecsElapsed() / 1e9;
  library.close(&poller);
  if (poller.failed()) {
    std::fprintf(stderr, "a request failed at %d baud\n", baud);
    return 0;
  }
  return count / seconds;
}

// Round trips per second of a plain blocking QSerialPort loop.
double bareRate(const QString& device, int count) {
  QSerialPort port;
  port.setPortName(device);
  if (!port.open(QIODevice::ReadWrite)) return 0;
  port.setBaudRate(115200);
  QByteArray reply;
  QElapsedTimer timer;
  for (int n = -1; n < count; ++n) {
    if (n == 0) timer.start();  // the first exchange warms up
    port.write("_P");
    port.waitForBytesWritten(1000);
    reply.clear();
    while (reply.size() < static_cast<qsizetype>(kReplyLength) || !reply.endsWith('\n')) {
      if (!port.waitForReadyRead(1000)) return 0;
      reply += port.readAll();
    }
  }
  return count / (timer.nsecsElapsed() / 1e9);
}

// The main window's part: completions go to the engine, timed.
class Window : public QObject {
 public:
  ArmLink* engine = nullptr;
  qint64 handledNs = 0;
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() != CommNotifyEvent::kType) return QObject::event(e);
    QElapsedTimer timer;
    timer.start();
    engine->handleEvent(e);
    handledNs += timer.nsecsElapsed();
    ++handled;
    return true;
  }
};

struct EngineRun {
  double rate = 0;
  double handlerMicroseconds = 0;
};

EngineRun engineRate(CommLibrary& library, int count) {
  SettingsRecord settings;
  config::setDefaultSettings(settings);
  settings.user.baud = 115200;
  LinkState link;
  PositionSample sample;
  UnitChangeFlags units;
  FaultLog faultLog;
  ArmLink engine(library, settings, link, sample, units, faultLog);
  Window window;
  window.engine = &engine;
  engine.setWindow(&window, nullptr);

  int positions = 0;
  int target = -1;
  QElapsedTimer timer;
  QEventLoop loop;
  engine.hooks().dispatchButtons = [&] {
    if (std::strcmp(link.lastReply.command, "_P") != 0) return;
    // Warm-up: the connection start and its status and tip requests come first.
    if (++positions == 20) {
      timer.start();
      window.handledNs = 0;
      window.handled = 0;
      target = positions + count;
    }
    if (positions == target) loop.quit();
  };
  EngineRun run;
  if (engine.session().requestControl() != 0) return run;
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  if (positions < target || !link.online) {
    std::fprintf(stderr, "the engine did not keep polling (%d replies)\n", positions);
    return run;
  }
  run.rate = count / (timer.nsecsElapsed() / 1e9);
  run.handlerMicroseconds = window.handledNs / 1e3 / std::max(1, window.handled);
  engine.session().onActivateApp(false);  // releases the arm and closes the link
  return run;
}

double lineLimit(int baud) {
  return baud / 10.0 / (kCommandLength + kReplyLength);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int unpacedCount = smoke ? 200 : 2000;
  const int fastCount = smoke ? 60 : 400;
  const int slowCount = smoke ? 10 : 50;

  Library library;
  const QString modulePath = QCoreApplication::applicationDirPath() + "/libkelmcomm.so";
  if (!library.load(modulePath)) {
    std::fprintf(stderr, "cannot load %s\n", qPrintable(modulePath));
    return 1;
  }

  // (1) and (2): one unpaced emulator, the bare loop and the library on its pty.
  armsim::ServerOptions unpacedOptions;
  unpacedOptions.baud = 115200;
  unpacedOptions.paced = false;
  armsim::PtyServer unpaced(unpacedOptions);
  QString error;
  if (!unpaced.start(&error)) {
    std::fprintf(stderr, "emulator: %s\n", qPrintable(error));
    return 1;
  }
  qputenv("KELMCOMM_PORT1", unpaced.devicePath().toLocal8Bit());
  platform::setMessageBoxResponder([](const platform::MessageBoxRecord& box) {
    std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
    return static_cast<int>(platform::IDIGNORE);
  });
  CommLibrary engineLibrary;
  if (!engineLibrary.bind()) {
    std::fprintf(stderr, "cannot bind the communications library\n");
    return 1;
  }
  // The loops take turns, best of each, so a busy moment of the machine does
  // not fall on one side only.
  double bare = 0;
  double viaLibrary = 0;
  EngineRun viaEngine;
  for (int round = 0; round < 3; ++round) {
    bare = std::max(bare, bareRate(unpaced.devicePath(), unpacedCount));
    viaLibrary = std::max(viaLibrary, libraryRate(library, 115200, unpacedCount));
    const EngineRun run = engineRate(engineLibrary, unpacedCount);
    if (run.rate > viaEngine.rate) viaEngine = run;
  }
  engineLibrary.unload();
  std::printf(
      "unpaced: bare %.1f/s, library %.1f/s, engine %.1f/s; a completion takes %.1f us "
      "on the UI thread\n",
      bare, viaLibrary, viaEngine.rate, viaEngine.handlerMicroseconds);

  // (3): a paced emulator at 115200, then switched to 9600 with `_A`, as the
  // program changes the rate.
  armsim::ServerOptions pacedOptions;
  pacedOptions.baud = 115200;
  armsim::PtyServer paced(pacedOptions);
  if (!paced.start(&error)) {
    std::fprintf(stderr, "emulator: %s\n", qPrintable(error));
    return 1;
  }
  qputenv("KELMCOMM_PORT1", paced.devicePath().toLocal8Bit());
  const double fast = libraryRate(library, 115200, fastCount);
  {
    QObject window;
    if (takeControl(library, &window, 115200)) {
      ArmRequest change{};
      change.window = &window;
      change.timeoutMs = 200;
      std::strcpy(change.command, "_A009600 N 8 1");
      library.send(&window, &change);
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      library.close(&window);
    }
  }
  const double slow = libraryRate(library, 9600, slowCount);
  std::printf("paced: 115200 %.1f/s (limit %.1f/s), 9600 %.2f/s (limit %.2f/s)\n", fast,
              lineLimit(115200), slow, lineLimit(9600));
  library.module.unload();

  std::vector<std::string> figures;
  char field[64];
  std::snprintf(field, sizeof field, "link/bare=%.3f", bare > 0 ? viaLibrary / bare : 0.0);
  figures.push_back(field);
  std::snprintf(field, sizeof field, "paced115200/limit=%.3f", fast / lineLimit(115200));
  figures.push_back(field);
  std::snprintf(field, sizeof field, "paced9600/limit=%.3f", slow / lineLimit(9600));
  figures.push_back(field);
  std::snprintf(field, sizeof field, "engine/bare=%.3f", bare > 0 ? viaEngine.rate / bare : 0.0);
  figures.push_back(field);
  std::string line;
  for (const std::string& f : figures) line += (line.empty() ? "" : " ") + f;
  std::printf("%s\n", line.c_str());
  return bare > 0 && viaLibrary > 0 && viaEngine.rate > 0 && fast > 0 && slow > 0 ? 0 : 1;
}
