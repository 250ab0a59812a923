// The main window's menu "MenuMenu" and the accelerators "IDR_ACCELERATOR1".
#pragma once

#include <QIcon>

class QAction;
class QMenuBar;

namespace res {

// Builds the full menu into the bar. Every command is a QAction whose data() is
// its command number; commands that are not available are created disabled.
void buildMainMenu(QMenuBar* bar);

// The action of a command number, or nullptr.
QAction* menuAction(QMenuBar* bar, int command);

// The program icon "1ST_ICON".
QIcon programIcon();

}  // namespace res
