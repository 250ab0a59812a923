// main() for tests that run on a desktop with a window manager: the session is
// started first and the application object made on it (the xcb platform).
// Where no such desktop can be started, every test is skipped with the reason.
#include "tests/support/desktop_main.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

#include "tests/support/desktop_session.h"

namespace testsupport {

namespace {
QString& skipReason() {
  static QString reason;
  return reason;
}
}  // namespace

QString desktopUnavailable() {
  return skipReason();
}

}  // namespace testsupport

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::DesktopSession session;
  QString why;
  if (session.start(1280, 1024, &why)) {
    qputenv("DISPLAY", session.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    testsupport::skipReason() = why;
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int result = 0;
  {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    result = RUN_ALL_TESTS();
  }
  return result;
}
