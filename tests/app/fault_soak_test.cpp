// The short fault soak: on the simulated arm at 9600 baud with 5% of the
// replies dropped or garbled, a 3 s unplug and faults, and at 115200 baud with
// 3%, every point clicked with FRONT then BACK is saved, none twice, and the
// link is on line at the end. The long run is bench_fault_soak.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/fault_soak.h"

namespace {

TEST(FaultSoak, EveryClickedPointIsSavedOnce) {
  const soak::Plan plans[] = {
      {"9600 5% unplug faults", 9600, 0.025, 0.025, 14, true, true, 7},
      {"115200 3% faults", 115200, 0.015, 0.015, 8, false, true, 11},
  };
  for (const soak::Plan& plan : plans) {
    SCOPED_TRACE(plan.name.toStdString());
    const soak::Result result = soak::run(plan);
    std::printf("%s\n", soak::summary(plan, result).toLocal8Bit().constData());
    for (const QString& text : result.boxTexts) std::printf("  box: %s\n", qPrintable(text));
    ASSERT_TRUE(result.started);
    ASSERT_TRUE(result.saved);
    EXPECT_GT(result.drops + result.garbles, 0);
    EXPECT_EQ(result.missing, 0) << result.detail.toStdString();
    EXPECT_EQ(result.duplicates, 0);
    EXPECT_EQ(result.extra, 0);
    EXPECT_TRUE(result.onlineAtEnd);
    // While the cable is out the title says why.
    EXPECT_EQ(result.armNotConnectedShown, plan.unplug);
  }
}

}  // namespace
