// Sounds: the program's WAV resources played without blocking, and the beep.
#pragma once

#include <QString>

namespace platform {

// Plays a named sound resource ("POINT_SND", "LONG_SND") asynchronously; falls
// back to the default beep when it cannot be played.
void playSound(const QString& name);
void beep();

}  // namespace platform
