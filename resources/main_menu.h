// The main window's menu "MenuMenu" and the accelerators "IDR_ACCELERATOR1".
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <vector>

#include "resources/menu_commands.h"

class QAction;
class QMenuBar;

namespace res {

// Builds the full menu into the bar. Every command is a QAction whose data() is
// its command's number; every command is created disabled, and the main window
// enables the commands it serves. Switches are checkable actions.
void buildMainMenu(QMenuBar* bar);

// The action of a command, or nullptr; by number for an action's data.
QAction* menuAction(QMenuBar* bar, MenuCommand command);
QAction* menuAction(QMenuBar* bar, int command);

// One entry of the accelerator table "IDR_ACCELERATOR1": a key and the
// command it sends.
struct Accelerator {
  QKeySequence key;
  int command;
};

// The accelerator table: the characters "0" to "9" send the commands 199 to 208.
std::vector<Accelerator> acceleratorTable();

// The program icon "1ST_ICON".
QIcon programIcon();

}  // namespace res
