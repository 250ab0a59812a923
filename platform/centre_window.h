// Dialogs centre themselves on the screen when they open.
#pragma once

class QWidget;

namespace platform {

// Moves the window, keeping its size, so that it is centred on its screen;
// nothing for no window.
void centreWindow(QWidget* window);

}  // namespace platform
