// The dialogs' working copy takes what the controller reports while a dialog
// is open, and keeps what the operator chose.
#include <gtest/gtest.h>

#include <functional>

#include "config/settings_file.h"
#include "config/settings_working_copy.h"
#include "tests/support/record_diff.h"

namespace {

// Each case starts from default settings, makes two operator choices in the working copy, then
// changes one or two reported fields in the shared record. After the refresh the copy must equal
// the shared record with the two choices laid over it, so a report that is missed or a choice that
// is lost shows up in the comparison.
TEST(SettingsWorkingCopy, TakesEveryReportedChangeAndKeepsTheOperatorsOtherChoices) {
  struct Case {
    const char* name;
    std::function<void(SettingsRecord&)> report;
  };
  const Case cases[] = {
      {"units",
       [](SettingsRecord& s) { s.controller.unitFactor = 25.4, s.controller.unitLabel = "mm"; }},
      {"alignment",
       [](SettingsRecord& s) {
         setAlignmentPose(s.controller.alignment, {1, 2, 3, 0, 0, 0});
       }},
      {"tip offsets", [](SettingsRecord& s) { s.controller.tipTable.tipOffsets[1][2] = 4.5f; }},
      {"tip error", [](SettingsRecord& s) { s.controller.tipTable.currentTipError = 0.002f; }},
      {"probe name", [](SettingsRecord& s) { s.controller.tipTable.probeName = "6mm ball"; }},
      {"sphere diameter", [](SettingsRecord& s) { s.controller.tipTable.sphereDiameter = 1.0f; }},
      {"serial", [](SettingsRecord& s) { s.controller.armSerial = "KA9"; }},
      {"version", [](SettingsRecord& s) { s.controller.controllerVersion = 714; }},
      {"end stop", [](SettingsRecord& s) { s.controller.endStopWarning = 1; }},
      {"period", [](SettingsRecord& s) { s.controller.debouncePeriod = 35; }},
      {"baud", [](SettingsRecord& s) { s.user.baud = 38400; }},
      {"trigger", [](SettingsRecord& s) { s.modes.triggerMode = TriggerMode::K; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord shared;
    config::setDefaultSettings(shared);
    config::SettingsWorkingCopy working(shared);
    // The operator's choices: a controller switch and a setting of their own.
    working.copy().controller.controllerBeeps = 1;
    working.copy().user.frontFrequency = 450;

    c.report(shared);
    EXPECT_TRUE(working.refresh(shared));
    SettingsRecord expected = shared;
    expected.controller.controllerBeeps = 1;
    expected.user.frontFrequency = 450;
    EXPECT_PRED_FORMAT2(testsupport::settingsEqual, working.copy(), expected);
    // The copy still differs from the shared record by the two choices, yet this must return
    // false: the result tells whether the shared record changed since the last refresh, not
    // whether the two records differ.
    EXPECT_FALSE(working.refresh(shared)) << "nothing new the second time";
  }
}

// A choice lasts only until the shared record reports a change to that same field.
TEST(SettingsWorkingCopy, AReportOfTheChosenFieldReplacesTheChoice) {
  SettingsRecord shared;
  config::setDefaultSettings(shared);
  config::SettingsWorkingCopy working(shared);
  working.copy().controller.auxSwitchActive = 1;
  // The report first agrees with the choice, so the copy's value stays 1 through the refresh. That
  // refresh must still remember the reported 1, because the later drop to 0 is recognised as a
  // change from it.
  shared.controller.auxSwitchActive = 1;
  shared.controller.debouncePeriod = 20;
  working.refresh(shared);
  shared.controller.auxSwitchActive = 0;
  EXPECT_TRUE(working.refresh(shared));
  EXPECT_EQ(working.copy().controller.auxSwitchActive, 0);
  EXPECT_EQ(working.copy().controller.debouncePeriod, 20);
}

}  // namespace
