/*
 * Checks typed reads and writes of registry values on an ini file in a temporary folder. The
 * fixture points the key class at that file before each test and back afterwards, as the choice of
 * store is shared by every key. Some tests go around the class with QSettings to see or plant the
 * raw text.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "platform/registry_key.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    platform::RegistryKey::useStoreForTests(store());
  }
  void TearDown() override { platform::RegistryKey::useStoreForTests(QString()); }
  QString store() const { return dir_.path() + "/registry.ini"; }

  QTemporaryDir dir_;
};

TEST_F(RegistryKeyTest, ValuesRoundTripAsFormattedText) {
  {
    // The block closes this key before another one reads, so the values have to come from the
    // store.
    platform::RegistryKey key;
    ASSERT_TRUE(key.isOpen());
    EXPECT_TRUE(key.setInt("Block Calibration Send Alignment", -3));
    // The largest 32-bit value, which must survive the way through text.
    EXPECT_TRUE(key.setLong("De-bounce Period", 2147483647));
    EXPECT_TRUE(key.setDouble("Floating Sphere Diameter", 0.125));
  }
  platform::RegistryKey key;
  int32_t i = 0, l = 0;
  double d = 0;
  EXPECT_TRUE(key.getInt("Block Calibration Send Alignment", i));
  EXPECT_TRUE(key.getLong("De-bounce Period", l));
  EXPECT_TRUE(key.getDouble("Floating Sphere Diameter", d));
  EXPECT_EQ(i, -3);
  EXPECT_EQ(l, 2147483647);
  EXPECT_EQ(d, 0.125);

  QSettings raw(store(), QSettings::IniFormat);
  EXPECT_EQ(raw.value("De-bounce Period").toString(), QString("2147483647"));
  // Doubles are stored with six decimals, so 0.125 becomes "0.125000".
  EXPECT_EQ(raw.value("Floating Sphere Diameter").toString(), QString("0.125000"));
}

TEST_F(RegistryKeyTest, MissingOrBadValuesLeaveTheOutputAlone) {
  {
    // Leaving the block destroys the QSettings object, which flushes the planted text to the file.
    QSettings raw(store(), QSettings::IniFormat);
    raw.setValue("Block Calibration Width", "wide");
  }
  platform::RegistryKey key;
  int32_t period = 250;
  double width = 4.5;
  // One value is missing and the other is not a number; both calls return false and the caller's
  // presets stay.
  EXPECT_FALSE(key.getLong("De-bounce Period", period));
  EXPECT_FALSE(key.getDouble("Block Calibration Width", width));
  EXPECT_EQ(period, 250);
  EXPECT_EQ(width, 4.5);
}

TEST_F(RegistryKeyTest, StoreThatCannotOpenFailsEveryOperation) {
  // The parent folder does not exist, so the file cannot be created. This replaces the store
  // chosen in SetUp.
  platform::RegistryKey::useStoreForTests(dir_.path() + "/missing/folder/registry.ini");
  platform::RegistryKey key;
  EXPECT_FALSE(key.isOpen());
  int32_t value = 7;
  EXPECT_FALSE(key.getInt("Close Communications With Focus", value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(key.setInt("Close Communications With Focus", 0));
}

}  // namespace
