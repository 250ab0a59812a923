// Input delivered as the window system delivers a person's: through the
// window, so that a window blocked by a modal box or dialog does not get it.
#pragma once

class QWidget;

namespace testsupport {

// A left click in the middle of the widget.
void clickAsUser(QWidget* widget);

}  // namespace testsupport
