// The "Arm Simulator" panel drives the controller by mouse and keyboard.
#include "armsim/controller.h"
#include "armsim/panel_window.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(PanelWindow, ButtonsKeysAndFieldsReachTheController) {
  armsim::Controller c;
  armsim::PanelWindow panel(c);
  EXPECT_EQ(panel.windowTitle(), "Arm Simulator");
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

  QTest::mousePress(panel.frontButton(), Qt::LeftButton);
  EXPECT_EQ(c.buttons(), armsim::kFront);
  QTest::mouseRelease(panel.frontButton(), Qt::LeftButton);
  EXPECT_EQ(c.buttons(), 0);

  // F and B work even while a number field has the focus.
  panel.axisField(0)->setFocus();
  QTest::keyPress(panel.axisField(0), Qt::Key_B);
  EXPECT_EQ(c.buttons(), armsim::kBack);
  QTest::keyRelease(panel.axisField(0), Qt::Key_B);
  EXPECT_EQ(c.buttons(), 0);
  panel.setFocus();
  QTest::keyPress(&panel, Qt::Key_F);
  EXPECT_EQ(c.buttons(), armsim::kFront);
  QTest::keyRelease(&panel, Qt::Key_F);

  // A click shorter than one position request is still reported, by the
  // next reply only.
  c.handleCommand("_P", 0.0);
  QTest::mouseClick(panel.backButton(), Qt::LeftButton);
  EXPECT_EQ(c.buttons(), 0);
  EXPECT_EQ(std::stoi(c.handleCommand("_P", 0.1).text), armsim::kBack);
  EXPECT_EQ(std::stoi(c.handleCommand("_P", 0.2).text), 0);

  panel.axisField(0)->setValue(25.0);
  panel.axisField(4)->setValue(120.0);
  EXPECT_NEAR(c.pose().x, 25.0, 1e-6);
  EXPECT_NEAR(c.pose().b, 120.0, 1e-6);
  QTest::keyClick(&panel, Qt::Key_PageUp);
  EXPECT_NEAR(c.pose().z, panel.axisField(2)->value(), 1e-6);

  auto* raise = panel.findChild<QPushButton*>("raiseFault");
  ASSERT_NE(raise, nullptr);
  QTest::mouseClick(raise, Qt::LeftButton);
  EXPECT_EQ(c.sample().status, 3 << 2);  // the default code, on the next reply

  // A picture of the panel for the notes.
  panel.refresh();
  QDir().mkpath(testsupport::binDir() + "/../screenshots");
  EXPECT_TRUE(panel.grab().save(testsupport::binDir() + "/../screenshots/arm_simulator.png"));
}

}  // namespace
