// Help buttons ask for a help topic by number. Dialogs of every layer call
// showHelp(); the program installs the opener of its manual at start, so a
// dialog below the link need not know how the manual is shown.
#pragma once

#include <functional>

class QWidget;

namespace platform {

using HelpOpener = std::function<void(QWidget* owner, int topic)>;

// Installs the opener; an empty function removes it.
void setHelpOpener(HelpOpener opener);

// True once an opener is installed: Help buttons stay greyed without one.
bool helpAvailable();

// Opens the topic; nothing when no opener is installed.
void showHelp(QWidget* owner, int topic);

}  // namespace platform
