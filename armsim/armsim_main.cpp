// armsim: serves the emulated arm controller on a pseudo-terminal.
//
//   armsim --pty [--baud N] [--scenario FILE] [--unpaced] [--panel]
//
// The first line of standard output is the device path to open; the program
// serves until SIGTERM or SIGINT.
#include "armsim/controller.h"
#include "armsim/panel_window.h"
#include "armsim/pty_server.h"

#include <QApplication>
#include <QMetaObject>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {

int usage() {
  std::fprintf(stderr, "usage: armsim --pty [--baud N] [--scenario FILE] [--unpaced] [--panel]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  armsim::ServerOptions options;
  bool pty = false, panel = false;
  for (int n = 1; n < argc; ++n) {
    const char* a = argv[n];
    if (std::strcmp(a, "--pty") == 0) {
      pty = true;
    } else if (std::strcmp(a, "--baud") == 0 && n + 1 < argc) {
      char* end = nullptr;
      options.baud = static_cast<int>(std::strtol(argv[++n], &end, 10));
      if (!end || *end || options.baud <= 0) return usage();
    } else if (std::strcmp(a, "--scenario") == 0 && n + 1 < argc) {
      options.scenarioPath = QString::fromLocal8Bit(argv[++n]);
    } else if (std::strcmp(a, "--unpaced") == 0) {
      options.paced = false;
    } else if (std::strcmp(a, "--panel") == 0) {
      panel = true;
    } else {
      return usage();
    }
  }
  if (!pty) return usage();

  // SIGTERM and SIGINT are taken by sigwait below, in every thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  armsim::PtyServer server(options);
  QString error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "armsim: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s\n", server.devicePath().toLocal8Bit().constData());
  std::fflush(stdout);

  if (!panel) {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
  }
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  armsim::PanelWindow window(server.controller());
  window.show();
  std::thread waiter([&stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  const int rc = app.exec();
  if (waiter.joinable()) {
    // Closing the window ends the program too: wake the waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  }
  server.stop();
  return rc;
}
