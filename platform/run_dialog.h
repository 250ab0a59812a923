// The program's own modal dialogs run through runDialog() (the DialogBox
// equivalent). Dialogs end themselves with endDialog(result); the results are
// the program's numbers (1 OK, 2 Cancel, 1032, 1288 ...).
#pragma once

#include <functional>

class QDialog;

namespace platform {

// Shows the dialog modally and returns the result given to endDialog().
int runDialog(QDialog& dialog);

// Ends a dialog started by runDialog() with this result.
void endDialog(QDialog& dialog, int result);

// A responder receives every dialog once it is shown (from inside its modal
// loop) and may act on its controls and end it; nested runDialog() calls reach
// the same responder. An empty function restores normal operation.
using DialogResponder = std::function<void(QDialog& dialog)>;
void setDialogResponder(DialogResponder responder);

}  // namespace platform
