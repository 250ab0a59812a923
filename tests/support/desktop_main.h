// Tests linked with the desktop main() skip themselves when it could not start
// a desktop:  if (auto why = desktopUnavailable(); !why.isEmpty()) GTEST_SKIP() << ...
#pragma once

#include <QString>

namespace testsupport {

// Empty when the tests run on a desktop with a window manager; otherwise why not.
QString desktopUnavailable();

}  // namespace testsupport
