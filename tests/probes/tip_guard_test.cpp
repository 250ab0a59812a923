// The tip a calibration clears is never left cleared: its values are kept in
// the registry, and the write that ends the calibration reaches the controller
// even when the link was lost meanwhile or the program started again.
#include <gtest/gtest.h>

#include "platform/registry_key.h"
#include "probes/tip_guard.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"

namespace {

using probes::TipGuard;
using probes::TipValues;

class TipGuardTest : public SettingsDialogsTest {
 protected:
  void SetUp() override {
    SettingsDialogsTest::SetUp();
    online(470);
  }

  // Completes the last request sent with a tip reply of the query form.
  void answerTip(int tip, double x, double y, double z, double e) {
    // For tip 1 and kOld this gives "1 1.2500 -0.5000 10.0000 0.00120", with the tip number first
    // and no status before it.
    char text[100];
    std::snprintf(text, sizeof text, "%d %.4f %.4f %.4f %.5f\r\n", tip, x, y, z, e);
    // Only the newest request is answered, so call this right after the write it is meant for.
    dbl.complete(dbl.sentCount() - 1, text);
  }

  // Reads through a fresh key, so it checks what is stored and not what a guard remembers. -1
  // means that no tip is owed.
  static int owedTipInRegistry() {
    platform::RegistryKey key;
    int32_t tip = -1;
    key.getInt(QStringLiteral("Calibration Tip"), tip);
    return tip;
  }
};

const TipValues kOld{1.25, -0.5, 10.0, 0.0012};
// The clearing command has its own layout: no signs, and three digits before the point of the
// error. An ordinary write has signs and two digits there, so 0.0012 becomes +00.00120.
const char* const kZero1 = "_a1 0000.0000 0000.0000 0000.0000 000.00000\r\n";
const char* const kOld1 = "_a1 +001.2500 -000.5000 +010.0000 +00.00120\r\n";

// Sending the old values does not end the debt. Only the controller's reply does, and it clears
// the registry entry and updates the tip table as well.
TEST_F(TipGuardTest, CancelWritesTheKeptValuesBackAndTheReplySettlesIt) {
  TipGuard guard(*engine, link, settings);
  ASSERT_TRUE(guard.zeroTip(engine->window(), 1, kOld));
  EXPECT_EQ(dbl.command(dbl.sentCount() - 1), kZero1);
  EXPECT_EQ(owedTipInRegistry(), 1);
  guard.restore(engine->window());
  EXPECT_EQ(dbl.command(dbl.sentCount() - 1), kOld1);
  ASSERT_TRUE(guard.owed());
  answerTip(1, 1.25, -0.5, 10.0, 0.0012);
  EXPECT_FALSE(guard.owed());
  EXPECT_EQ(owedTipInRegistry(), -1);
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipOffsets[1][0], 1.25f);
}

// This reply form has a status number before the tip number. With 4 the tip stays owed and restore
// can send it again; with 0 the same values settle it.
TEST_F(TipGuardTest, AStatusFirstReplySettlesTheWriteUnlessItReportsAFault) {
  TipGuard guard(*engine, link, settings);
  ASSERT_TRUE(guard.zeroTip(engine->window(), 1, kOld));
  guard.restore(engine->window());
  dbl.complete(dbl.sentCount() - 1, "4 1 1.2500 -0.5000 10.0000 0.00120\r\n");  // a fault
  EXPECT_TRUE(guard.owed());
  guard.restore(engine->window());
  dbl.complete(dbl.sentCount() - 1, "0 1 1.2500 -0.5000 10.0000 0.00120\r\n");
  EXPECT_FALSE(guard.owed());
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipOffsets[1][0], 1.25f);
}

// The owed values are converted when they are sent, not when write is called: with a factor of
// 25.4, 2.0 goes out as 50.8, 9.0 as 228.6 and 0.0005 as 0.0127. The tip stays owed because the
// write has had no reply yet.
TEST_F(TipGuardTest, LinkLostInTheRunSendsTheWriteAtTheNextControlInTheUnitsThen) {
  TipGuard guard(*engine, link, settings);
  ASSERT_TRUE(guard.zeroTip(engine->window(), 1, kOld));
  engine->session().goOffline();
  const int before = dbl.sentCount();
  guard.write(engine->window(), {2.0, 0.0, 9.0, 0.0005});
  EXPECT_EQ(dbl.sentCount(), before);  // nothing reaches a line that is off
  // The controller comes back in millimetres.
  settings.controller.unitFactor = 25.4;
  goOnline();
  EXPECT_NE(dbl.commands(before).find("_a1 +050.8000 +000.0000 +228.6000 +00.01270\r\n"),
            std::string::npos)
      << dbl.commands(before);
  EXPECT_TRUE(guard.owed());
}

TEST_F(TipGuardTest, AWriteOwedAtExitIsSentAfterTheNextStart) {
  {
    TipGuard guard(*engine, link, settings);
    ASSERT_TRUE(guard.zeroTip(engine->window(), 2, kOld));
  }  // the program ends with the tip cleared
  engine->session().goOffline();
  // A new guard finds the debt in the registry. previous tells that the values owed are those from
  // before the clearing, as no calibration result was written.
  TipGuard again(*engine, link, settings);
  ASSERT_TRUE(again.owed());
  EXPECT_TRUE(again.owed()->previous);
  const int before = dbl.sentCount();
  goOnline();
  EXPECT_NE(dbl.commands(before).find("_a2 +001.2500 -000.5000 +010.0000 +00.00120\r\n"),
            std::string::npos);
}

// Keeping the values comes before clearing: if the registry store cannot be written, zeroTip
// returns false and no command goes out.
TEST_F(TipGuardTest, ATipThatCannotBeKeptIsNotCleared) {
  platform::RegistryKey::useStoreForTests(dir.filePath(QStringLiteral("no/such/folder/r.ini")));
  TipGuard guard(*engine, link, settings);
  const int before = dbl.sentCount();
  EXPECT_FALSE(guard.zeroTip(engine->window(), 1, kOld));
  EXPECT_FALSE(guard.zeroTip(engine->window(), 4, kOld));
  EXPECT_EQ(dbl.sentCount(), before);
}

// The first letter alone does not decide: G1234 and a bare G give 0.001, but GA123 gives 0.005,
// the same as an empty serial number or KA1234.
TEST(TargetAccuracy, BySerialNumber) {
  const struct {
    const char* serial;
    double target;
  } cases[] = {{"G1234", 0.001}, {"GA123", 0.005}, {"T77", 0.002}, {"S9", 0.003},
               {"X1", 0.015},    {"", 0.005},      {"G", 0.001},   {"KA1234", 0.005}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(probes::targetAccuracy(c.serial), c.target) << c.serial;
}

TEST_F(TipGuardTest, ACalibrationBeyondItsTargetIsKeptOnlyWhenTheOperatorSaysYes) {
  // An error equal to the target is accepted without a question.
  EXPECT_TRUE(probes::acceptCalibration(nullptr, 0.003, 0.003, 1.0));
  EXPECT_TRUE(boxes.empty());
  answers = {platform::IDNO, platform::IDYES};
  EXPECT_FALSE(probes::acceptCalibration(nullptr, 0.004, 0.003, 25.4));
  EXPECT_TRUE(probes::acceptCalibration(nullptr, 0.004, 0.003, 25.4));
  ASSERT_EQ(boxes.size(), 2u);
  // The message shows the error in the units in use: 0.004 times 25.4 is 0.10160.
  EXPECT_NE(boxes[0].text.indexOf("0.10160"), -1) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].caption, "Probe Calibration");
}

}  // namespace
