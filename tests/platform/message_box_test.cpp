#include "platform/message_box.h"
#include "tests/support/scripted_responders.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs `check` on the real box once it is shown, then clicks `click` (or, for
// NoButton, closes the box without a button).
int showRealBox(unsigned flags, QMessageBox::StandardButton click,
                const std::function<void(QMessageBox&)>& check, QWidget* owner = nullptr) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    check(*box);
    if (click == QMessageBox::NoButton) {
      box->reject();
    } else {
      ASSERT_NE(box->button(click), nullptr);
      box->button(click)->click();
    }
  });
  return messageBox(owner, "the text", "the caption", flags);
}

}  // namespace

TEST(MessageBox, ResponderRecordsEveryBoxAndAnswersFromItsScript) {
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(IDNO, "Reset?\n\nAll settings");
  boxes.answer(IDRETRY);
  QWidget owner;
  EXPECT_EQ(messageBox(&owner, "Reset?\n\nAll settings", "KelmArm",
                       MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(messageBox(nullptr, "Serial Timeout!", "", MB_ABORTRETRYIGNORE | MB_SYSTEMMODAL),
            IDRETRY);
  ASSERT_EQ(boxes.records().size(), 2u);
  EXPECT_EQ(boxes.records()[0].text, "Reset?\n\nAll settings");
  EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
  EXPECT_EQ(boxes.records()[0].flags, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
  EXPECT_TRUE(boxes.records()[0].hasOwner);
  // An empty caption shows "Error".
  EXPECT_EQ(boxes.records()[1].caption, "Error");
  EXPECT_FALSE(boxes.records()[1].hasOwner);
  EXPECT_EQ(boxes.records()[1].flags, unsigned(MB_ABORTRETRYIGNORE | MB_SYSTEMMODAL));
}

struct RealBoxCase {
  unsigned flags;
  // The buttons with the answer each gives; the host desktop orders them.
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  QMessageBox::StandardButton defaultButton;
  QMessageBox::Icon icon;
  int closeAnswer;  // closed without a button
};

class RealMessageBox : public testing::TestWithParam<RealBoxCase> {};

TEST_P(RealMessageBox, ShowsTheButtonsIconAndDefaultAndAnswersWithTheirNumbers) {
  const RealBoxCase& c = GetParam();
  for (const auto& [button, expected] : c.buttons) {
    const int answer = showRealBox(c.flags, button, [&](QMessageBox& box) {
      EXPECT_EQ(box.text(), "the text");
      EXPECT_EQ(box.windowTitle(), "the caption");
      EXPECT_EQ(box.icon(), c.icon);
      EXPECT_EQ(box.buttons().size(), qsizetype(c.buttons.size()));
      for (const auto& shown : c.buttons) EXPECT_NE(box.button(shown.first), nullptr);
      EXPECT_EQ(box.standardButton(box.defaultButton()), c.defaultButton);
    });
    EXPECT_EQ(answer, expected) << "button " << button;
  }
  EXPECT_EQ(showRealBox(c.flags, QMessageBox::NoButton, [](QMessageBox&) {}), c.closeAnswer);
}

using B = QMessageBox;
INSTANTIATE_TEST_SUITE_P(
    Flags, RealMessageBox,
    testing::Values(RealBoxCase{MB_OK, {{B::Ok, IDOK}}, B::Ok, B::NoIcon, IDOK},
                    RealBoxCase{MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
                                {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}},
                                B::Cancel,
                                B::Question,
                                IDCANCEL},
                    RealBoxCase{MB_ABORTRETRYIGNORE | MB_ICONHAND,
                                {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}},
                                B::Abort,
                                B::Critical,
                                IDABORT},
                    RealBoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2,
                                {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}},
                                B::Retry,
                                B::NoIcon,
                                IDRETRY},
                    RealBoxCase{MB_YESNOCANCEL | MB_ICONASTERISK | MB_DEFBUTTON3,
                                {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}},
                                B::Cancel,
                                B::Information,
                                IDCANCEL},
                    RealBoxCase{MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                                {{B::Yes, IDYES}, {B::No, IDNO}},
                                B::No,
                                B::Warning,
                                IDNO},
                    RealBoxCase{MB_RETRYCANCEL,
                                {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}},
                                B::Retry,
                                B::NoIcon,
                                IDCANCEL}));

TEST(MessageBox, SystemModalBoxBlocksTheProgramAndStaysOnTop) {
  QWidget owner;
  owner.show();
  bool checked = false;
  showRealBox(
      MB_OK | MB_SYSTEMMODAL, QMessageBox::Ok,
      [&](QMessageBox& box) {
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        checked = true;
      },
      &owner);
  EXPECT_TRUE(checked);
  showRealBox(
      MB_OK, QMessageBox::Ok,
      [&](QMessageBox& box) {
        EXPECT_EQ(box.windowModality(), Qt::WindowModal);
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      },
      &owner);
}
