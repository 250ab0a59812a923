/*
 * Runs the about box with a scripted user and checks what it shows and how its icon reacts. Each
 * test queues a handler first, because runAboutBox hands the open dialog to it; the handler reads
 * items, clicks and finally presses OK to close the dialog. Message boxes raised on the way are
 * collected in boxes and checked afterwards.
 */
#include <QLabel>
#include <QTest>

#include "config/dialogs/about_box.h"
#include "platform/dialog_items.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/scripted_responders.h"

namespace {

using namespace config::about_box;

TEST_F(SettingsDialogsTest, AboutBoxShowsTheConnectedArmOrOffLine) {
  settings.controller.armSerial = std::string_view("KA1234");
  settings.controller.calibrationDate = std::string_view("03-02-2001");
  // The version is held in hundredths: 470 is shown as "4.70".
  settings.controller.controllerVersion = 470;
  // The settings stay filled in for both passes, so the off-line texts must come from the online
  // argument and not from empty fields.
  for (bool online : {true, false}) {
    SCOPED_TRACE(online);
    testsupport::ScriptedDialogs dialogs;
    dialogs.then([&](QDialog& d) {
      EXPECT_EQ(platform::itemText(&d, kVersion), "v2.43 Win32");
      EXPECT_EQ(platform::itemText(&d, kCharacterSet), "ASCII");
      EXPECT_EQ(platform::itemText(&d, kArmSerial), online ? "KA1234" : "Off line");
      EXPECT_EQ(platform::itemText(&d, kArmCalibrated), online ? "Calibrated: 03-02-2001" : "");
      EXPECT_EQ(platform::itemText(&d, kArmVersion), online ? "Version: 4.70" : "");
      auto* icon = qobject_cast<QLabel*>(platform::item(&d, kIcon));
      ASSERT_TRUE(icon);
      EXPECT_FALSE(icon->pixmap().isNull());
      platform::clickItem(&d, kOk);
    });
    config::runAboutBox(nullptr, settings, online, library);
  }
}

TEST_F(SettingsDialogsTest, ShiftRightClickOnTheIconShowsTheLibraryVersion) {
  dbl.setVersion(231);
  ASSERT_TRUE(library.bindFile(dbl.path()));
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& d) {
    QWidget* icon = platform::item(&d, kIcon);
    // A right click without Shift and a left click with Shift must both do nothing; only the two
    // together open the version box.
    QTest::mouseClick(icon, Qt::RightButton);
    QTest::mouseClick(icon, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(boxes.empty());
    QTest::mouseClick(icon, Qt::RightButton, Qt::ShiftModifier);
    platform::clickItem(&d, kOk);
  });
  config::runAboutBox(nullptr, settings, false, library);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Communications DLL version: 231"));
  EXPECT_EQ(boxes[0].caption, QStringLiteral("KelmArm"));
}

TEST_F(SettingsDialogsTest, WithoutTheLibraryTheIconClickDoesNothing) {
  CommLibrary missing;
  missing.bindFile(dir.filePath(QStringLiteral("libnothing.so")));
  // Compared as a difference, so a box raised while binding the missing file would not count
  // against the click.
  const std::size_t before = boxes.size();
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& d) {
    QTest::mouseClick(platform::item(&d, kIcon), Qt::RightButton, Qt::ShiftModifier);
    platform::clickItem(&d, kOk);
  });
  config::runAboutBox(nullptr, settings, false, missing);
  EXPECT_EQ(boxes.size(), before);
}

}  // namespace
