// Scenario files: a plain-text timeline that drives the emulated controller.
//
//   at T pose X Y Z A B C        at T move X Y Z A B C over S
//   at T flange X Y Z A B C
//   at T press|release front|back|both        at T click front|back
//   at T temperature DEGC        at T fault CODE [SUBCODE]
//   at T drop N [CMD] | garble N [CMD]         at T unplug | plug
//   at T delay MS | late MS [CMD]
//   at T socket X Y Z            at T version V | serial TEXT
//   at T units inch|mm           at T tip N X Y Z ERROR | active N
//   at T caldate TEXT            at T axes 6|7 | joint7 DEG
//   at T option V1 V2            at T armtype N
//   at T gauge X Y Z DX DY DZ PITCH   at T gaugenoise SIGMA   at T face N
//
// Times are seconds since the emulator received its first command; blank
// lines and text after '#' are ignored. docs/armsim.md describes every line.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace armsim {

enum class EventKind {
  Pose,
  Flange,
  Move,
  Press,
  Release,
  Click,
  Temperature,
  Fault,
  Drop,
  Garble,
  Delay,
  Late,
  Unplug,
  Plug,
  Socket,
  Version,
  Serial,
  Units,
  Tip,
  Active,
  CalibrationDate,
  Axes,
  Joint7,
  Option,
  ArmType,
  Gauge,
  GaugeNoise,
  Face,
};

struct ScenarioEvent {
  double at = 0;  // seconds since the first command
  EventKind kind = EventKind::Pose;
  double v[7] = {0, 0, 0, 0, 0, 0, 0};  // numbers in the order of the line
  int n = 0;                            // integer argument (buttons, counts, codes)
  std::string text;                     // serial number, calibration date, command filter
  int line = 0;                         // line number in the file
};

struct Scenario {
  std::vector<ScenarioEvent> events;  // sorted by time, file order kept for equal times
};

// Parses scenario text. On a bad line returns false and sets *error to
// "line N: reason".
bool parseScenario(const std::string& text, Scenario* scenario, std::string* error);
// Reads and parses a file; errors name the file and the line.
bool loadScenarioFile(const QString& path, Scenario* scenario, QString* error);

}  // namespace armsim
