/*
 * Compares two settings records and, when they differ, finds a readable name for the difference.
 * The records' own equality decides the outcome; the table kFields only supplies the wording, one
 * row per field path, each built by FIELD. settingsEqual() walks the rows from the top and stops
 * at the first that differs, so their order decides which field is reported.
 */
#include "tests/support/record_diff.h"

#include <string>

namespace testsupport {

namespace {

// One line of the table. The name is a string literal and the comparison a plain function pointer,
// so a row owns nothing; the two strings are left untouched when the field is equal.
struct FieldRow {
  const char* name;
  // True when the field differs; then its two values printed.
  bool (*differs)(const SettingsRecord&, const SettingsRecord&, std::string&, std::string&);
};

// The path serves both as text and as member access: FIELD(user.baud) on 9600 and 19200 yields the
// name "user.baud" and the values "9600" and "19200". The lambda must capture nothing, or it would
// not convert to the function pointer. Rows for a whole group, such as FIELD(user), stand after
// the group's own fields, so they are reached only when none of those rows differs.
#define FIELD(path)                                                                       \
  FieldRow {                                                                              \
#path, [](const SettingsRecord& a, const SettingsRecord& b, std::string& va,            \
              std::string& vb) {                                                             \
      if (a.path == b.path) return false;                                                    \
      va = ::testing::PrintToString(a.path);                                                 \
      vb = ::testing::PrintToString(b.path);                                                 \
      return true;                                                                           \
    } \
  }

// Every field, in declaration order. A field missing here is still caught by
// the record's own equality, as a difference in an unnamed field.
const FieldRow kFields[] = {
    FIELD(user.format),
    FIELD(user.dataPath),
    FIELD(user.sound),
    FIELD(user.beepOnCapture),
    FIELD(user.frontFrequency),
    FIELD(user.backFrequency),
    FIELD(user.port),
    FIELD(user.baud),
    FIELD(user.parity),
    FIELD(user.dataBits),
    FIELD(user.stopBits),
    FIELD(user.linkTimeout),
    FIELD(user.linkTimeBase),
    FIELD(user.closeCommsOutOfFocus),
    FIELD(user.optionPort),
    FIELD(user.streamResolution),
    FIELD(user.autoSave),
    FIELD(user.bufferFontSize),
    FIELD(user.userPlane.translation),
    FIELD(user.userPlane.rotation),
    FIELD(user.lockedPlane),
    FIELD(user.rangeNumber),
    FIELD(user.rangeBegin),
    FIELD(user.rangeEnd),
    FIELD(user.increment),
    FIELD(user.droXyz),
    FIELD(user.droAbc),
    FIELD(user.droIjk),
    FIELD(user.listDisplay),
    FIELD(user.captureXyz),
    FIELD(user.captureAbc),
    FIELD(user.captureIjk),
    FIELD(user.captureFollow),
    FIELD(user.readoutOn),
    FIELD(user.fixedLayout),
    FIELD(user.buildModeXyz),
    FIELD(user.buildModeIjk),
    FIELD(user.buildModePlane),
    FIELD(user),
    FIELD(controller.unitLabel),
    FIELD(controller.unitFactor),
    FIELD(controller.alignment.pose),
    FIELD(controller.alignment),
    FIELD(controller.tipTable.tipOffsets),
    FIELD(controller.tipTable.currentTip),
    FIELD(controller.tipTable.currentTipError),
    FIELD(controller.tipTable.tipErrors),
    FIELD(controller.tipTable.sphereDiameter),
    FIELD(controller.tipTable.tipDiameters),
    FIELD(controller.tipTable.probeName),
    FIELD(controller.tipTable),
    FIELD(controller.armSerial),
    FIELD(controller.calibrationDate),
    FIELD(controller.controllerVersion),
    FIELD(controller.controllerOptions),
    FIELD(controller.armType),
    FIELD(controller.endStopWarning),
    FIELD(controller.controllerBeeps),
    FIELD(controller.auxSwitchActive),
    FIELD(controller.debouncePeriod),
    FIELD(controller),
    FIELD(modes.collectionMode),
    FIELD(modes.savedCollectionMode),
    FIELD(modes.certificationMode),
    FIELD(modes.triggerMode),
    FIELD(modes.requestedTriggerMode),
    FIELD(modes.lockAngles),
    FIELD(modes),
    FIELD(windows.mainWindowRect),
    FIELD(windows.droWindowRect),
    FIELD(windows.fileWindowRect),
    FIELD(windows),
};

#undef FIELD

}  // namespace

::testing::AssertionResult settingsEqual(const char* actualText, const char* expectedText,
                                         const SettingsRecord& actual,
                                         const SettingsRecord& expected) {
  // Asked before the table, so a field without a row can still make the comparison fail.
  if (actual == expected) return ::testing::AssertionSuccess();
  std::string a, e;
  // Only the first difference is reported: records that differ in user.baud and modes.lockAngles
  // name user.baud alone. The call to differs fills a and e before they are printed.
  for (const FieldRow& row : kFields)
    if (row.differs(actual, expected, a, e))
      return ::testing::AssertionFailure()
             << actualText << " and " << expectedText << " differ first in " << row.name << ": "
             << a << " against " << e;
  // Reached when the records are unequal but neither a field row nor a group row differs, as with
  // a new top-level member that has no row in the table.
  return ::testing::AssertionFailure() << actualText << " and " << expectedText
                                       << " differ in a field the comparison does not name";
}

}  // namespace testsupport
