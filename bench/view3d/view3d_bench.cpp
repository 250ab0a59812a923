// What the 3D view costs, as ratios against baselines measured in the same run:
//   append/text      9999 point lines appended to the buffer's text control in
//                    capture's batches with the view open, over the same with
//                    the view closed (the view reads and draws at its refresh,
//                    between the batches);
//   drawn_ms         from the last batch until the view has drawn every point;
//   engine_view/engine  `_P` replies per second through the request engine
//                    while every reply appends a point line, with the view open
//                    (following the probe at the link's tick, reading and
//                    drawing the growing buffer) over the same with it closed.
// The last line carries the figures as "name=value" fields.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "armsim/pty_server.h"
#include "config/settings_file.h"
#include "config/settings_record.h"
#include "files/buffer_text_document.h"
#include "files/data_file_lines.h"
#include "comm/kelmcomm_api.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "link/arm_link.h"
#include "link/link_state.h"
#include "link/position_sample.h"
#include "platform/message_box.h"
#include "view3d/view_dock.h"

namespace {

constexpr int kBatch = 25;  // points per insertion, as the writer hands them over

QString lineOf(uint32_t index) {
  const float t = float(index) * 0.02f;
  return files::pointLine(index, {std::cos(t) * 80, std::sin(t) * 80, t, 0, 0, 0, 0, 0}, true,
                          false);
}

// The program's buffer: a read-only text control in a main window, optionally
// with the view docked beside it.
struct Desk {
  explicit Desk(bool withView, const view3d::ViewSources& sources = {}) {
    window.resize(1000, 700);
    edit = new QPlainTextEdit(&window);
    edit->setReadOnly(true);
    window.setCentralWidget(edit);
    // The caret follows each insertion, as the buffer window shows it.
    text = std::make_unique<files::DocumentBufferText>(edit->document(),
                                                       [this](const QTextCursor& cursor) {
                                                         edit->setTextCursor(cursor);
                                                         edit->ensureCursorVisible();
                                                       });
    text->setText(files::headerLine("mm", false) + "\n");
    if (withView) {
      dock = new view3d::View3dDock(sources, &window);
      window.addDockWidget(Qt::RightDockWidgetArea, dock);
      dock->setDocument(edit->document());
      // As the main window wires it: the caret's line is the view's picked point.
      QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, dock,
                       [this] { dock->selectLine(edit->textCursor().blockNumber()); });
    }
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QMainWindow window;
  QPlainTextEdit* edit = nullptr;
  std::unique_ptr<files::DocumentBufferText> text;
  view3d::View3dDock* dock = nullptr;
};

struct AppendRun {
  double seconds = 0;
  double drawnMs = 0;
};

AppendRun appendPoints(bool withView, uint32_t count) {
  Desk desk(withView);
  AppendRun run;
  QElapsedTimer timer;
  timer.start();
  for (uint32_t first = 1; first <= count; first += kBatch) {
    QString batch;
    for (uint32_t n = first; n < first + kBatch && n <= count; ++n) batch += lineOf(n);
    desk.text->insertAtLastLine(batch);
    QCoreApplication::processEvents();
  }
  run.seconds = timer.nsecsElapsed() / 1e9;
  if (desk.dock) {
    QElapsedTimer drawn;
    drawn.start();
    while (desk.dock->view()->drawnPoints() < count && drawn.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    run.drawnMs = drawn.nsecsElapsed() / 1e6;
    if (desk.dock->view()->drawnPoints() < count) run.seconds = 0;
  }
  return run;
}

// The main window's part: completions go to the engine.
class Window : public QObject {
 public:
  ArmLink* engine = nullptr;
  bool event(QEvent* e) override {
    if (e->type() != CommNotifyEvent::kType) return QObject::event(e);
    engine->handleEvent(e);
    return true;
  }
};

// `_P` replies per second through the engine, each appending a point line.
double engineRate(CommLibrary& library, bool withView, int count) {
  SettingsRecord settings;
  config::setDefaultSettings(settings);
  settings.user.baud = 115200;
  LinkState link;
  PositionSample sample;
  UnitChangeFlags units;
  FaultLog faultLog;
  ArmLink engine(library, settings, link, sample, units, faultLog);
  view3d::ViewSources sources;
  sources.settings = &settings;
  sources.sample = &sample;
  sources.probeLive = [&] { return link.online; };
  Desk desk(withView, sources);
  Window window;
  window.engine = &engine;
  engine.setWindow(&window, nullptr);

  int positions = 0;
  int target = -1;
  uint32_t index = 0;
  QElapsedTimer timer;
  QEventLoop loop;
  engine.hooks().refreshReadout = [&] {
    if (desk.dock) desk.dock->probeTick();
    return false;
  };
  engine.hooks().dispatchButtons = [&] {
    if (std::strcmp(link.lastReply.command, "_P") != 0) return;
    if (desk.dock) desk.dock->followPasses(false);
    desk.text->insertAtLastLine(lineOf(++index));
    if (++positions == 20) {
      timer.start();
      target = positions + count;
    }
    if (positions == target) loop.quit();
  };
  if (engine.session().requestControl() != 0) return 0;
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  if (positions < target || !link.online) {
    std::fprintf(stderr, "the engine did not keep polling (%d replies)\n", positions);
    return 0;
  }
  const double rate = count / (timer.nsecsElapsed() / 1e9);
  engine.session().onActivateApp(false);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const uint32_t points = smoke ? 2000 : 9999;
  const int replies = smoke ? 300 : 3000;
  const int rounds = smoke ? 2 : 3;

  // Best of each, taking turns, so a busy moment does not fall on one side only.
  AppendRun alone, viewed;
  for (int round = 0; round < rounds; ++round) {
    const AppendRun a = appendPoints(false, points);
    if (alone.seconds == 0 || a.seconds < alone.seconds) alone = a;
    const AppendRun v = appendPoints(true, points);
    if (v.seconds > 0 && (viewed.seconds == 0 || v.seconds < viewed.seconds)) viewed = v;
  }
  std::printf("append %u points: text alone %.1f ms, with the view %.1f ms, drawn %.1f ms later\n",
              points, alone.seconds * 1e3, viewed.seconds * 1e3, viewed.drawnMs);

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
  platform::setMessageBoxResponder([](const platform::MessageBoxRecord& box) {
    std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
    return static_cast<int>(platform::IDIGNORE);
  });
  CommLibrary library;
  if (!library.bind()) {
    std::fprintf(stderr, "cannot bind the communications library\n");
    return 1;
  }
  double closed = 0, open = 0;
  for (int round = 0; round < rounds; ++round) {
    closed = std::max(closed, engineRate(library, false, replies));
    open = std::max(open, engineRate(library, true, replies));
  }
  library.unload();
  std::printf("engine with a point appended per reply: view closed %.1f/s, open %.1f/s\n", closed,
              open);

  const double appendRatio = alone.seconds > 0 ? viewed.seconds / alone.seconds : 0.0;
  std::printf("append/text=%.3f drawn_ms=%.1f engine_view/engine=%.3f\n", appendRatio,
              viewed.drawnMs, closed > 0 ? open / closed : 0.0);
  return alone.seconds > 0 && viewed.seconds > 0 && closed > 0 && open > 0 ? 0 : 1;
}
