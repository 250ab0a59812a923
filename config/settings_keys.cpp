/*
 * Drives defaults, parsing, after-read correction and writing of the settings from one constant
 * table, so those four passes cannot disagree about a key. A row holds no value itself: its
 * accessor takes a record and returns a typed pointer into it, and that pointer's type, together
 * with the format, selects the conversion in settings_file.cpp. Parsing finds rows by name, while
 * the other passes walk the table in order. The after-read rules also run in row order, but they
 * touch separate fields, so none depends on another having run first.
 */
#include "config/settings_keys.h"

namespace config {

namespace {

using K = KeyFormat;

// One file line holds a column of the rotation, not a row, so the pointers step through the first
// index with the column fixed. LOCKED_PLANE_MAT2=0,1,0 therefore sets m(0,1)=0, m(1,1)=1 and
// m(2,1)=0. The pointers lead into the caller's record and are good only while that record lives.
KeyField planeColumn(SettingsRecord& s, int column) {
  Matrix3& m = s.user.userPlane.rotation;
  return std::array<double*, 3>{&m(0, column), &m(1, column), &m(2, column)};
}

// The line's parity follows from DATA: seven data bits run with even parity,
// anything else is eight bits and none.
void parityFromDataBits(SettingsRecord& s) {
  // This runs after the whole file, so it overrides a PARITY line wherever that stood: DATA=7 with
  // PARITY=odd ends as 7 and 'e'.
  if (s.user.dataBits == 7) {
    s.user.parity = 'e';
  } else {
    s.user.parity = 'n';
    // Puts the stored count in step with the parity just chosen: DATA=5 becomes 8 here, and the
    // next write puts DATA=8 in the file.
    s.user.dataBits = 8;
  }
}

// The copy waits until the file has been read, so when DATA_COLLECTION_MODE appears twice the last
// valid value is the one remembered. Without such a line the default, singlePoint, is copied.
void rememberCollectionMode(SettingsRecord& s) {
  s.modes.savedCollectionMode = s.modes.collectionMode;
}

// The option port decides the position command; TRIGGER_MODE as read is not used.
void triggerFromOptionPort(SettingsRecord& s) {
  // Any nonzero port value selects K and zero selects P; F never results from this rule. With
  // OPTIONS_PORT=1 and TRIGGER_MODE=2 the mode becomes K, and a later write gives TRIGGER_MODE=1.
  s.modes.triggerMode = s.user.optionPort ? TriggerMode::K : TriggerMode::P;
  // No key stores the requested mode, so it is set here to start out equal to the mode in use.
  s.modes.requestedTriggerMode = s.modes.triggerMode;
}

// The rule hangs on the number's row but also needs the begin and the increment, which may stand
// on later lines, so it can only work once all three have been read.
void rangeFromNumber(SettingsRecord& s) {
  UserSettings& u = s.user;
  // The number's default is 0, which would put the end one increment before the begin. Raising it
  // to 1 first makes the end equal the begin.
  if (u.rangeNumber < 1) u.rangeNumber = 1;
  // Both ends count as positions, hence the minus one: begin 10, number 5 and increment 2.5 give
  // 10 + 4 * 2.5 = 20. The end has no key of its own and is derived again after each reading.
  u.rangeEnd = u.rangeBegin + float(u.rangeNumber - 1) * u.increment;
}

void knownFontSize(SettingsRecord& s) {
  const int32_t size = s.user.bufferFontSize;
  // An unlisted size falls back to the table's default, not to the nearest listed size: 9 becomes
  // 12, not 8 or 10.
  if (size != 8 && size != 10 && size != 12 && size != 15) s.user.bufferFontSize = 12;
}

// clang-format off
const SettingsKey kKeys[] = {
    {"PORT", [](SettingsRecord& s) -> KeyField { return &s.user.port; }, K::integer, 1},
    {"BAUD", [](SettingsRecord& s) -> KeyField { return &s.user.baud; }, K::integer, 9600},
    {"DATA", [](SettingsRecord& s) -> KeyField { return &s.user.dataBits; }, K::integer, 8, parityFromDataBits},
    {"PARITY", [](SettingsRecord& s) -> KeyField { return &s.user.parity; }, K::parity, 'n'},
    {"STOP", [](SettingsRecord& s) -> KeyField { return &s.user.stopBits; }, K::integer, 1},
    {"SOUND", [](SettingsRecord& s) -> KeyField { return &s.user.sound; }, K::onOff, 0},
    {"ALARM_SOUND", [](SettingsRecord& s) -> KeyField { return &s.user.beepOnCapture; }, K::onOff, 0},
    {"FREQ1", [](SettingsRecord& s) -> KeyField { return &s.user.frontFrequency; }, K::integer, 300},
    {"FREQ2", [](SettingsRecord& s) -> KeyField { return &s.user.backFrequency; }, K::integer, 600},
    {"TIP_DIAMETER_1", [](SettingsRecord& s) -> KeyField { return &s.controller.tipTable.tipDiameters[0]; }, K::real, 0},
    {"TIP_DIAMETER_2", [](SettingsRecord& s) -> KeyField { return &s.controller.tipTable.tipDiameters[1]; }, K::real, 0},
    {"TIP_DIAMETER_3", [](SettingsRecord& s) -> KeyField { return &s.controller.tipTable.tipDiameters[2]; }, K::real, 0},
    {"TIP_DIAMETER_4", [](SettingsRecord& s) -> KeyField { return &s.controller.tipTable.tipDiameters[3]; }, K::real, 0},
    {"FORMAT", [](SettingsRecord& s) -> KeyField { return &s.user.format; }, K::integer, 0},
    {"DATA_PATH", [](SettingsRecord& s) -> KeyField { return &s.user.dataPath; }, K::text, 0},
    {"DATA_COLLECTION_MODE", [](SettingsRecord& s) -> KeyField { return &s.modes.collectionMode; }, K::integer, 0, rememberCollectionMode},
    {"STREAM", [](SettingsRecord& s) -> KeyField { return &s.user.streamResolution; }, K::real, 1.0},
    {"LOCKED_PLANE", [](SettingsRecord& s) -> KeyField { return &s.user.lockedPlane; }, K::integer, 0},
    {"LOCKED_PLANE_INCREMENT", [](SettingsRecord& s) -> KeyField { return &s.user.increment; }, K::magnitude, 0},
    {"LOCKED_PLANE_RANGE_BEGIN", [](SettingsRecord& s) -> KeyField { return &s.user.rangeBegin; }, K::real, 0},
    {"LOCKED_PLANE_RANGE_NUMBER", [](SettingsRecord& s) -> KeyField { return &s.user.rangeNumber; }, K::integer, 0, rangeFromNumber},
    {"LOCKED_PLANE_VEC", [](SettingsRecord& s) -> KeyField {
       // The reference ends with the call, but the addresses taken through it belong to the
       // record's own translation, so they stay usable afterwards.
       Vector3& t = s.user.userPlane.translation;
       return std::array<double*, 3>{&t.x, &t.y, &t.z}; }, K::triple, 0},
    // The user plane's rotation starts all zeros until the file sets it.
    {"LOCKED_PLANE_MAT1", [](SettingsRecord& s) { return planeColumn(s, 0); }, K::triple, 0},
    {"LOCKED_PLANE_MAT2", [](SettingsRecord& s) { return planeColumn(s, 1); }, K::triple, 0},
    {"LOCKED_PLANE_MAT3", [](SettingsRecord& s) { return planeColumn(s, 2); }, K::triple, 0},
    {"CAPTURE_XYZ", [](SettingsRecord& s) -> KeyField { return &s.user.captureXyz; }, K::integer, 0},
    {"CAPTURE_ABC", [](SettingsRecord& s) -> KeyField { return &s.user.captureAbc; }, K::integer, 0},
    {"CAPTURE_IJK", [](SettingsRecord& s) -> KeyField { return &s.user.captureIjk; }, K::integer, 0},
    {"CAPTURE_FOLLOW", [](SettingsRecord& s) -> KeyField { return &s.user.captureFollow; }, K::integer, 0},
    {"DRO_XYZ", [](SettingsRecord& s) -> KeyField { return &s.user.droXyz; }, K::integer, 1},
    {"DRO_ABC", [](SettingsRecord& s) -> KeyField { return &s.user.droAbc; }, K::integer, 0},
    {"DRO_IJK", [](SettingsRecord& s) -> KeyField { return &s.user.droIjk; }, K::integer, 0},
    {"AUTOSAVE", [](SettingsRecord& s) -> KeyField { return &s.user.autoSave; }, K::integer, 0},
    {"BUILD_MODE_XYZ", [](SettingsRecord& s) -> KeyField { return &s.user.buildModeXyz; }, K::real, 0},
    {"BUILD_MODE_IJK", [](SettingsRecord& s) -> KeyField { return &s.user.buildModeIjk; }, K::real, 0},
    {"BUILD_MODE_PLANE", [](SettingsRecord& s) -> KeyField { return &s.user.buildModePlane; }, K::integer, 0},
    {"TOGGLE_DRO", [](SettingsRecord& s) -> KeyField { return &s.user.readoutOn; }, K::integer, 1},
    {"OPTIONS_PORT", [](SettingsRecord& s) -> KeyField { return &s.user.optionPort; }, K::integer, 0, triggerFromOptionPort},
    {"MAIN_WINDOW_TOP", [](SettingsRecord& s) -> KeyField { return &s.windows.mainWindowRect.top; }, K::integer, 0},
    {"MAIN_WINDOW_LEFT", [](SettingsRecord& s) -> KeyField { return &s.windows.mainWindowRect.left; }, K::integer, 0},
    {"MAIN_WINDOW_BOTTOM", [](SettingsRecord& s) -> KeyField { return &s.windows.mainWindowRect.bottom; }, K::integer, 600},
    {"MAIN_WINDOW_RIGHT", [](SettingsRecord& s) -> KeyField { return &s.windows.mainWindowRect.right; }, K::integer, 900},
    {"DRO_WINDOW_TOP", [](SettingsRecord& s) -> KeyField { return &s.windows.droWindowRect.top; }, K::integer, 0},
    {"DRO_WINDOW_LEFT", [](SettingsRecord& s) -> KeyField { return &s.windows.droWindowRect.left; }, K::integer, 370},
    {"DRO_WINDOW_BOTTOM", [](SettingsRecord& s) -> KeyField { return &s.windows.droWindowRect.bottom; }, K::integer, 215},
    {"DRO_WINDOW_RIGHT", [](SettingsRecord& s) -> KeyField { return &s.windows.droWindowRect.right; }, K::integer, 632},
    {"FILE_WINDOW_TOP", [](SettingsRecord& s) -> KeyField { return &s.windows.fileWindowRect.top; }, K::integer, 215},
    {"FILE_WINDOW_LEFT", [](SettingsRecord& s) -> KeyField { return &s.windows.fileWindowRect.left; }, K::integer, 0},
    {"FILE_WINDOW_BOTTOM", [](SettingsRecord& s) -> KeyField { return &s.windows.fileWindowRect.bottom; }, K::integer, 435},
    {"FILE_WINDOW_RIGHT", [](SettingsRecord& s) -> KeyField { return &s.windows.fileWindowRect.right; }, K::integer, 632},
    {"TRIGGER_MODE", [](SettingsRecord& s) -> KeyField { return &s.modes.triggerMode; }, K::integer, 0},
    {"EDIT_FONT_SIZE", [](SettingsRecord& s) -> KeyField { return &s.user.bufferFontSize; }, K::integer, 12, knownFontSize},
    {"VIEW3D_STATE", [](SettingsRecord& s) -> KeyField { return &s.windows.view3dState; }, K::integer, 0, nullptr, true},
    {"VIEW3D_AREA", [](SettingsRecord& s) -> KeyField { return &s.windows.view3dArea; }, K::integer, 2, nullptr, true},
    {"VIEW3D_WINDOW_TOP", [](SettingsRecord& s) -> KeyField { return &s.windows.view3dWindowRect.top; }, K::integer, 0, nullptr, true},
    {"VIEW3D_WINDOW_LEFT", [](SettingsRecord& s) -> KeyField { return &s.windows.view3dWindowRect.left; }, K::integer, 0, nullptr, true},
    {"VIEW3D_WINDOW_BOTTOM", [](SettingsRecord& s) -> KeyField { return &s.windows.view3dWindowRect.bottom; }, K::integer, 0, nullptr, true},
    {"VIEW3D_WINDOW_RIGHT", [](SettingsRecord& s) -> KeyField { return &s.windows.view3dWindowRect.right; }, K::integer, 0, nullptr, true},
};
// clang-format on

}  // namespace

// The view covers a constant array that lasts for the whole run, so callers may keep it or
// pointers to its rows. Moving a row changes the order of lines in the written file.
std::span<const SettingsKey> settingsKeys() {
  return kKeys;
}

// A linear scan with exact, case-sensitive comparison: "port", or "PORT " with a blank before the
// equals sign, finds nothing, and the parser then ignores that line. Should two rows share a name,
// only the first would ever be found here, though writing would still output both.
const SettingsKey* findSettingsKey(std::string_view name) {
  for (const SettingsKey& key : kKeys)
    if (key.name == name) return &key;
  return nullptr;
}

}  // namespace config
