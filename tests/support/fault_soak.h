// The fault soak: the program's windows and request engine on the simulated
// arm, with a scenario that drops and garbles a share of the replies, pulls
// the cable and raises faults while FRONT then BACK is clicked every 2 s at a
// new pose. Afterwards the buffer is saved with Save As and the file is read
// back: every clicked point must be in it once.
//
// Used by the short soak of the test suite and by the long opt-in benchmark.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace soak {

struct Plan {
  QString name;
  int baud = 9600;
  double dropRate = 0.0;    // share of the replies not sent
  double garbleRate = 0.0;  // share of the replies corrupted
  int clicks = 10;          // clicks planned (some give way to the unplug)
  bool unplug = false;      // pull the cable for 3 s half way
  bool faults = false;      // raise faults, one just before a click
  unsigned seed = 1;
};

struct Result {
  bool started = false;                    // the program came on line
  bool saved = false;                      // Save As wrote the file
  int clicked = 0;                         // points clicked while the arm was plugged in
  int found = 0;                           // of those, points in the saved file
  int missing = 0;                         // clicked, not in the file
  int duplicates = 0;                      // in the file more than once
  int extra = 0;                           // point lines that were never clicked
  int boxes = 0;                           // message boxes shown (answered by the script)
  QStringList boxTexts;                    // their first lines, in order
  int drops = 0, garbles = 0, faults = 0;  // what the scenario did
  double seconds = 0;                      // length of the run
  bool onlineAtEnd = false;
  // The title said "Moravel 3D - Off Line - [Arm not connected]" at some time.
  bool armNotConnectedShown = false;
  // Seconds from the plug to the title's "On Line" again (-1: no unplug, or never).
  double backAfterPlug = -1;
  QString detail;  // what went wrong, for the failure message
};

// The scenario text for the plan; clickTimes receives when each click's
// FRONT goes down (seconds of the emulator's clock) and poses the X Y Z.
QString scenarioText(const Plan& plan, int& clicked, int& drops, int& garbles, int& faults);

// Runs the plan in this process (a QApplication must exist). progress, when
// given, is told about each point as it lands.
Result run(const Plan& plan, const std::function<void(const QString&)>& progress = {});

// One line of figures for a result.
QString summary(const Plan& plan, const Result& result);

}  // namespace soak
