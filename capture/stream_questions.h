// The questions stream capture asks when the probe moved more than a thousand
// resolutions between two position replies. The main window asks them (it
// owns the boxes); the step works on its own copy of the sample meanwhile.
#pragma once

class QWidget;

namespace capture {

// Hand beep, then "You are moving much too quickly. <n> points taken. Do you
// really wish to add them all?" (Yes/No, No the default) and, on Yes, "Release
// the front button, this may take awhile." (OK/Cancel, Cancel the default).
// True when the operator answered Yes and OK.
bool askToRecordManyPoints(QWidget* owner, long steps);

}  // namespace capture
