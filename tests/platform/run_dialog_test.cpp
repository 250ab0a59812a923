#include "platform/dialog_items.h"
#include "platform/message_box.h"
#include "platform/modal_scope.h"
#include "platform/run_dialog.h"
#include "tests/support/scripted_responders.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QPushButton* addButton(QDialog& dialog, const QString& text, int id) {
  auto* button = new QPushButton(text, &dialog);
  button->setProperty("controlId", id);
  return button;
}

// A result dialog: OK asks a question and ends with 1032 on Yes, 1 on No.
class ResultDialog : public QDialog {
 public:
  ResultDialog() {
    setWindowTitle("Result");
    connect(addButton(*this, "OK", 1), &QPushButton::clicked, this, [this] {
      const int answer =
          messageBox(this, "Keep the result?", "KelmArm", MB_YESNO | MB_ICONQUESTION);
      endDialog(*this, answer == IDYES ? 1032 : 1);
    });
  }
};

// A procedure dialog: its Measure button runs the result dialog and ends with
// the nested result plus what was typed into control 1100.
class ProcedureDialog : public QDialog {
 public:
  ProcedureDialog() {
    setWindowTitle("Procedure");
    auto* field = new QLineEdit(this);
    field->setProperty("controlId", 1100);
    connect(addButton(*this, "Measure", 1288), &QPushButton::clicked, this, [this] {
      ResultDialog nested;
      nestedResult = runDialog(nested);
      typed = itemText(this, 1100);
      endDialog(*this, nestedResult == 1032 ? 1 : 2);
    });
  }
  int nestedResult = 0;
  QString typed;
};

}  // namespace

TEST(RunDialog, NestedModalFlowIsDrivenEndToEnd) {
  for (const bool keep : {true, false}) {
    testsupport::ScriptedDialogs dialogs;
    testsupport::ScriptedMessageBoxes boxes;
    dialogs.then([](QDialog& dialog) {
      EXPECT_TRUE(dialog.isVisible());
      setItemText(&dialog, 1100, "12.5");
      clickItem(&dialog, 1288);  // runs the nested dialog from inside this step
    });
    dialogs.then(testsupport::ScriptedDialogs::click(1));
    boxes.answer(keep ? IDYES : IDNO, "Keep the result?");

    ProcedureDialog procedure;
    EXPECT_EQ(runDialog(procedure), keep ? 1 : 2);
    EXPECT_EQ(procedure.nestedResult, keep ? 1032 : 1);
    EXPECT_EQ(procedure.typed, "12.5");
    EXPECT_EQ(dialogs.titles(), QStringList({"Procedure", "Result"}));
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
    EXPECT_TRUE(boxes.records()[0].hasOwner);
  }
}

TEST(RunDialog, ResultsComeFromEndDialogOrFromQtsOwnEnding) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> end;
    int expected;
  };
  const Case cases[] = {
      {"endDialog", [](QDialog& d) { endDialog(d, 1288); }, 1288},
      {"endDialog 0", [](QDialog& d) { endDialog(d, 0); }, 0},
      {"accept", [](QDialog& d) { d.accept(); }, 1},
      {"reject is Cancel", [](QDialog& d) { d.reject(); }, 2},
  };
  for (const Case& c : cases) {
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { c.end(dialog); });
    EXPECT_EQ(runDialog(dialog), c.expected) << c.name;
    EXPECT_FALSE(dialog.isVisible()) << c.name;
  }
}

TEST(RunDialog, DialogEndedWhileSettingUpReturnsAtOnceAndCanRunAgain) {
  QDialog dialog;
  endDialog(dialog, 7);  // before its loop exists, as a dialog refusing to open does
  EXPECT_EQ(runDialog(dialog), 7);
  // The old result does not stick to the next run.
  QTimer::singleShot(0, &dialog, [&] { endDialog(dialog, 3); });
  EXPECT_EQ(runDialog(dialog), 3);
}

TEST(RunDialog, UnscriptedDialogFailsTheTestAndIsCancelled) {
  QDialog dialog;
  dialog.setWindowTitle("Surprise");
  int result = 0;
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    testsupport::ScriptedDialogs dialogs;
    result = runDialog(dialog);
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_THAT(failures.GetTestPartResult(0).message(),
              testing::HasSubstr("unscripted dialog \"Surprise\""));
  EXPECT_EQ(result, 2);
}

// A dialog without an owner is lent the main window while it runs: it blocks
// the program's windows only, offers no minimise or maximise, and goes back to
// its creator's keeping afterwards (the main window does not delete it).
TEST(RunDialog, RunsModalToTheProgramsWindowsWithoutMinimiseOrMaximise) {
  QWidget main;
  main.show();
  setProgramWindow(&main);
  QDialog dialog;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog.parentWidget(), &main);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dialog.isWindow());
    endDialog(dialog, 1);
  });
  EXPECT_EQ(runDialog(dialog), 1);
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  setProgramWindow(nullptr);
}
