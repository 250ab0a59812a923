#include "platform/help_request.h"

#include <utility>

namespace platform {

namespace {
HelpOpener& opener() {
  static HelpOpener installed;
  return installed;
}
}  // namespace

void setHelpOpener(HelpOpener newOpener) {
  opener() = std::move(newOpener);
}

bool helpAvailable() {
  return static_cast<bool>(opener());
}

void showHelp(QWidget* owner, int topic) {
  // A copy: the opener may be replaced while its manual window runs.
  const HelpOpener current = opener();
  if (current) current(owner, topic);
}

}  // namespace platform
