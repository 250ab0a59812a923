// Position rate of the request engine against the controller emulator, as a
// ratio against a baseline measured in the same run:
//   engine/bare   `_P` replies per second through the whole engine (library,
//                 completion event, position handler, next request armed,
//                 button dispatch) over a bare blocking QSerialPort loop on
//                 the same unpaced pty.
// It also reports the time a completion takes on the user-interface thread.
// The last line carries the figure.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "armsim/pty_server.h"
#include "capture/position_sample.h"
#include "config/settings_file.h"
#include "config/settings_record.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/link_state.h"
#include "link/request_engine.h"
#include "platform/message_box.h"

namespace {

constexpr qsizetype kReplyLength = 74;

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
    while (reply.size() < kReplyLength || !reply.endsWith('\n')) {
      if (!port.waitForReadyRead(1000)) return 0;
      reply += port.readAll();
    }
  }
  return count / (timer.nsecsElapsed() / 1e9);
}

// The main window's part: completions go to the engine, timed.
class Window : public QObject {
 public:
  RequestEngine* engine = nullptr;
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
  settings.baud = 115200;
  LinkState link;
  PositionSample sample;
  UnitChangeFlags units;
  FaultLog faultLog;
  RequestEngine engine(library, settings, link, sample, units, faultLog);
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
  if (engine.requestControl() != 0) return run;
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  if (positions < target || !link.online) {
    std::fprintf(stderr, "the engine did not keep polling (%d replies)\n", positions);
    return run;
  }
  run.rate = count / (timer.nsecsElapsed() / 1e9);
  run.handlerMicroseconds = window.handledNs / 1e3 / std::max(1, window.handled);
  engine.onActivateApp(false);  // releases the arm and closes the link
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int count = smoke ? 200 : 2000;
  platform::setMessageBoxResponder([](const platform::MessageBoxRecord& box) {
    std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
    return static_cast<int>(platform::IDIGNORE);
  });

  armsim::ServerOptions options;
  options.baud = 115200;
  options.paced = false;
  armsim::PtyServer server(options);
  QString error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "emulator: %s\n", qPrintable(error));
    return 1;
  }
  qputenv("KELMCOMM_PORT1", server.devicePath().toLocal8Bit());
  CommLibrary library;
  if (!library.bind()) {
    std::fprintf(stderr, "cannot bind the communications library\n");
    return 1;
  }

  // The loops take turns, best of each, so a busy moment of the machine does
  // not fall on one side only.
  double bare = 0;
  EngineRun best;
  for (int round = 0; round < 3; ++round) {
    bare = std::max(bare, bareRate(server.devicePath(), count));
    const EngineRun run = engineRate(library, count);
    if (run.rate > best.rate) best = run;
  }
  library.unload();
  if (bare <= 0 || best.rate <= 0) {
    std::fprintf(stderr, "no figure\n");
    return 1;
  }
  std::printf("unpaced: bare %.1f/s, engine %.1f/s; a completion takes %.1f us on the UI thread\n",
              bare, best.rate, best.handlerMicroseconds);
  std::printf("engine/bare=%.2f\n", best.rate / bare);
  return 0;
}
