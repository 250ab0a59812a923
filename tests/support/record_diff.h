// Whole-record comparisons for tests that say which field differs: use as
//   EXPECT_PRED_FORMAT2(testsupport::settingsEqual, actual, expected);
#pragma once

#include <gtest/gtest.h>

#include "config/settings_record.h"

namespace testsupport {

// Success when the records are equal; otherwise a failure naming the first
// field (group.field, in declaration order) that differs, with both values.
::testing::AssertionResult settingsEqual(const char* actualText, const char* expectedText,
                                         const SettingsRecord& actual,
                                         const SettingsRecord& expected);

}  // namespace testsupport
