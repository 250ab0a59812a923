/*
 * Checks that settingsEqual accepts two equal records and, when fields differ, returns a failure
 * whose message names the first of them in declaration order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/settings_file.h"
#include "tests/support/record_diff.h"

namespace {

// The comparison the settings tests use names the field that differs, so a
// failing whole-record check says what went wrong.
TEST(SettingsComparison, NamesTheFirstDifferingField) {
  struct Case {
    std::function<void(SettingsRecord&)> change;
    const char* named;
  };
  const Case cases[] = {
      {[](SettingsRecord& s) { s.user.baud = 19200; }, "user.baud: 19200 against"},
      {[](SettingsRecord& s) { s.controller.tipTable.tipErrors[2] = 0.5f; },
       "controller.tipTable.tipErrors"},
      {[](SettingsRecord& s) { s.modes.triggerMode = TriggerMode::F; }, "modes.triggerMode"},
      {[](SettingsRecord& s) { s.windows.droWindowRect.right = 7; }, "windows.droWindowRect"},
      {[](SettingsRecord& s) {
         s.modes.lockAngles = 1;
         s.user.autoSave = 3;  // declared first: named first
       },
       "user.autoSave"},
  };
  SettingsRecord base;
  config::setDefaultSettings(base);
  EXPECT_TRUE(testsupport::settingsEqual("a", "b", base, base));
  for (const Case& c : cases) {
    // A fresh copy for each row, since a field left over from an earlier row could be named first.
    SettingsRecord changed = base;
    c.change(changed);
    // Called as a plain function, not through the predicate macro, so the expected failure can be
    // examined without failing the test.
    const ::testing::AssertionResult r = testsupport::settingsEqual("a", "b", changed, base);
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find(c.named), std::string::npos) << r.message();
  }
}

}  // namespace
