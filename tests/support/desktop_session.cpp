/*
 * Runs Xvfb and then openbox as child processes, and reports success only once the server's socket
 * exists and a window manager has registered on the root window. start() chooses the display
 * number on which the later steps, the probe and display() depend. A stage that fails leaves its
 * reason in `why` and returns false; processes already launched stay with the session until its
 * destructor ends them.
 */
#include "tests/support/desktop_session.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace testsupport {

namespace {

// Asks the process to end and kills it if it is still there after 3 s, so one call can block for
// about 6 s. A null pointer, from a start() that failed early, is ignored.
void stop(std::unique_ptr<QProcess>& process) {
  if (!process) return;
  process->terminate();
  if (!process->waitForFinished(3000)) {
    process->kill();
    process->waitForFinished(3000);
  }
  process.reset();
}

// The window manager has taken the root window once it names itself there.
bool windowManagerRunning(const QString& display) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  probe.setProcessEnvironment(env);
  probe.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
  if (!probe.waitForFinished(3000)) return false;
  // xprop also exits with 0 when the property is absent, so the output has to name a window as
  // well.
  return probe.exitCode() == 0 && probe.readAllStandardOutput().contains("window id");
}

}  // namespace

DesktopSession::~DesktopSession() {
  // The window manager is a client of the server, so it goes first, while its display still
  // exists.
  stop(windowManager_);
  stop(server_);
}

bool DesktopSession::start(int width, int height, QString* why) {
  for (const char* tool : {"Xvfb", "openbox", "xprop"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      *why = QStringLiteral("%1 is not installed").arg(tool);
      return false;
    }
  }
  // A display number nobody holds: no lock file and no socket.
  int number = 0;
  // The lowest free number is taken: if :73 has a lock file or a socket, :74 is tried next.
  for (number = 73; number < 200; ++number) {
    if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) &&
        !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
      break;
  }
  display_ = QStringLiteral(":%1").arg(number);
  server_ = std::make_unique<QProcess>();
  server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server_->start("Xvfb",
                 {display_, "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
                  "-nolisten", "tcp", "-noreset"});
  if (!server_->waitForStarted(5000)) {
    *why = QStringLiteral("Xvfb did not start");
    return false;
  }
  const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
  QDeadlineTimer serverUp(10000);
  while (!QFileInfo::exists(socket) && !serverUp.hasExpired()) QThread::msleep(50);
  // The socket alone does not prove that this server made it, so the child must still be running
  // too.
  if (!QFileInfo::exists(socket) || server_->state() != QProcess::Running) {
    *why = QStringLiteral("Xvfb did not open %1").arg(display_);
    return false;
  }
  windowManager_ = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  windowManager_->setProcessEnvironment(env);
  windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  windowManager_->start("openbox", {"--sm-disable"});
  if (!windowManager_->waitForStarted(5000)) {
    *why = QStringLiteral("openbox did not start");
    return false;
  }
  // The deadline is checked only between probes, and one probe may itself take 3 s.
  QDeadlineTimer managerUp(10000);
  while (!windowManagerRunning(display_) && !managerUp.hasExpired()) QThread::msleep(100);
  if (!windowManagerRunning(display_)) {
    *why = QStringLiteral("openbox did not take the display");
    return false;
  }
  return true;
}

}  // namespace testsupport
