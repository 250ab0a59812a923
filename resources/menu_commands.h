// The main menu's commands by name. The numbers are the commands' own (the
// menu resource's identifiers); they are used only where the menu is built and
// where an action's number is read back.
#pragma once

namespace res {

enum class MenuCommand : int {
  // File
  newFile = 120,
  open = 167,
  save = 121,
  saveAs = 166,
  translate = 135,
  print = 184,
  printSetup = 185,
  exit = 202,
  // Settings
  configuration = 146,
  probes = 145,
  commSettings = 198,
  closeCommsOutOfFocus = 212,
  // Not among the resource's numbers: retakes the arm at once, also after the
  // operator chose to run off line.
  connect = 240,
  // Ours, offered only while the port is served by the library's simulated arm.
  simulatorPanel = 230,
  resetController = 119,
  readoutOn = 162,
  readoutXyz = 163,
  readoutAbc = 164,
  readoutIjk = 165,
  readoutList = 193,
  // Ours: the 3D view's dock, shown or closed.
  view3d = 250,
  // Digitize
  digitizeSetup = 175,
  remark = 186,
  singlePoint = 147,
  stream = 110,
  lockedPlane = 150,
  lockAngles = 188,
  // Alignment
  threePoint = 124,
  datumPoint = 174,
  keyInSaveRecall = 173,
  planeLinePoint = 171,
  threePlane = 172,
  clearAlignment = 126,
  leapFrog = 161,
  leapFrogRecover = 196,
  // Certification
  ballBar = 101,
  stepGauge = 104,
  sphereToSphere = 189,
  // Measure
  measureCircle = 194,
  measureSphere = 195,
  measureDistance = 209,
  // Build
  build = 176,
  // Diagnostics
  terminal = 122,
  diagnosticDisplay = 105,
  temperature = 106,
  // Help
  helpContents = 178,
  howToUseHelp = 180,
  about = 203,
};

// The accelerators "0" to "9" send 199 to 208; those numbers overlap menu
// commands (202 Exit, 203 About) and never reach the menu's handlers.
constexpr int kFirstDigitAccelerator = 199;

}  // namespace res
