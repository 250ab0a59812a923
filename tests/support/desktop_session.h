// A desktop for tests that must see what a window manager does to the
// program's windows: a virtual X server (Xvfb) on a display of its own with a
// window manager (openbox) on it. Nothing listens beyond the local socket.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>

namespace testsupport {

class DesktopSession {
 public:
  DesktopSession() = default;
  ~DesktopSession();  // stops the window manager and the server
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Starts the server (width x height) and the window manager; false with the
  // reason when either cannot run here.
  bool start(int width, int height, QString* why);
  QString display() const { return display_; }

 private:
  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QProcess> windowManager_;
  QString display_;
};

}  // namespace testsupport
