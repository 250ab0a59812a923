#include "diag/manual_help.h"

#include "diag/manual_viewer.h"
#include "link/link_state.h"
#include "link/arm_link.h"
#include "platform/help_request.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "resources/string_table.h"

namespace diag {

namespace {}

ManualHelp::ManualHelp(ArmLink& engine, LinkState& link, QObject* parent)
    : QObject(parent), engine_(engine), link_(link), map_(HelpMap::program()) {
  platform::setHelpOpener([this](QWidget* owner, int topic) { showHelpTopic(owner, topic); });
}

ManualHelp::~ManualHelp() {
  platform::setHelpOpener({});
  delete viewer_.data();
}

ManualViewer* ManualHelp::viewer() const {
  return viewer_;
}

QString ManualHelp::manualPath() {
  return platform::programFilePath(res::loadText(res::text::manualFile));
}

void ManualHelp::showHelpTopic(QWidget* owner, int topic) {
  // The message box below runs an event loop; a second Help click meanwhile
  // must not release the arm a second time.
  if (opening_) return;
  opening_ = true;

  // A reconnect the link timer was waiting for stays pending when the arm was
  // off line: the release below does not touch an off-line link.
  const bool pendingRetry = link_.controlRetry && !link_.online;
  link_.controlRetry = false;
  const bool wasOnline = engine_.session().releaseArm();

  const QString path = manualPath();
  if (!viewer_) viewer_ = new ManualViewer();
  if (viewer_->openManual(path)) {
    // Shown first: the page is placed in the laid-out view. The reader counts
    // pages from 0.
    viewer_->show();
    viewer_->goToPage(static_cast<int>(map_.pageOf(static_cast<uint32_t>(topic))) - 1);
    viewer_->raise();
    viewer_->activateWindow();
  } else {
    platform::messageBox(owner,
                         QStringLiteral("The manual could not be opened:\n%1\n\n"
                                        "Reinstall the program to restore the file.")
                             .arg(path),
                         res::caption(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_SYSTEMMODAL);
  }

  engine_.session().retakeArm(wasOnline);
  if (pendingRetry && !wasOnline) link_.controlRetry = true;
  opening_ = false;
}

}  // namespace diag
