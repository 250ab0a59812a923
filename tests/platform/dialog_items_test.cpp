/*
 * Checks the helpers that reach a dialog's controls by the number kept in their dynamic property
 * controlId. Each test builds its own Fixture, whose dialog is never shown, changes it through the
 * helpers and reads the result back through them or from the Qt widgets. The dialog and its push
 * button both carry the number 1, so a lookup that took the dialog for an item would be noticed.
 */
#include "platform/dialog_items.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The parent owns the new control, so the raw pointers kept in Fixture live exactly as long as its
// dialog.
template <typename W>
W* control(QWidget* parent, int id) {
  auto* w = new W(parent);
  w->setProperty("controlId", id);
  return w;
}

struct Fixture {
  QDialog dialog;
  QLineEdit* edit;
  QLabel* label;
  QPlainTextEdit* text;
  QComboBox* combo;
  QComboBox* editableCombo;
  QCheckBox* check;
  QRadioButton* radioA;
  QRadioButton* radioB;
  QPushButton* push;
  int pushed = 0;

  Fixture() {
    dialog.setProperty("controlId", 1);  // the dialog itself is never an item
    // The group box holds the edit field, so the lookup has to search below direct children; it
    // also gives both radio buttons one parent, which is what makes Qt treat them as exclusive.
    auto* group = control<QGroupBox>(&dialog, 1300);
    edit = control<QLineEdit>(group, 1001);  // found through a nested parent
    label = control<QLabel>(&dialog, 1002);
    text = control<QPlainTextEdit>(&dialog, 1003);
    combo = control<QComboBox>(&dialog, 1004);
    combo->addItems({"8", "10", "12", "15"});
    editableCombo = control<QComboBox>(&dialog, 1005);
    editableCombo->setEditable(true);
    check = control<QCheckBox>(&dialog, 1006);
    radioA = control<QRadioButton>(group, 1007);
    radioB = control<QRadioButton>(group, 1008);
    push = control<QPushButton>(&dialog, 1);
    push->setText("OK");
    QObject::connect(push, &QPushButton::clicked, [this] { ++pushed; });
  }
};

}  // namespace

TEST(DialogItems, FindsControlsByTheirNumberButNeverTheDialogItself) {
  Fixture f;
  EXPECT_EQ(item(&f.dialog, 1001), f.edit);
  EXPECT_EQ(item(&f.dialog, 1), f.push);
  EXPECT_EQ(item(&f.dialog, 4242), nullptr);
  EXPECT_EQ(item(nullptr, 1), nullptr);
  QDialog empty;
  empty.setProperty("controlId", 5);
  EXPECT_EQ(item(&empty, 5), nullptr);
}

TEST(DialogItems, TextRoundTripsThroughEveryKindOfControl) {
  Fixture f;
  const struct {
    int id;
    QString set;
    QString expected;
  } cases[] = {
      {1001, "12.5000", "12.5000"},
      {1002, "Hits: 3", "Hits: 3"},
      {1003, "line 1\nline 2", "line 1\nline 2"},
      {1004, "15", "15"},
      {1004, "9", "15"},  // not among the choices: the selection stays
      {1005, "0.25", "0.25"},
      {1006, "Beep On Capture", "Beep On Capture"},
      {1300, "Auto Save", "Auto Save"},
  };
  // The rows share one fixture and depend on their order: "9" leaves "15" standing only because
  // the row before it selected "15", index 3 of 8, 10, 12, 15.
  for (const auto& c : cases) {
    setItemText(&f.dialog, c.id, c.set);
    EXPECT_EQ(itemText(&f.dialog, c.id), c.expected) << c.id;
  }
  EXPECT_EQ(f.edit->text(), "12.5000");
  EXPECT_EQ(f.combo->currentIndex(), 3);
  // A missing control gives a null string, which differs from the empty but non-null text of an
  // empty field.
  EXPECT_TRUE(itemText(&f.dialog, 4242).isNull());
}

TEST(DialogItems, NumbersParseOnlyWhenTheWholeFieldIsANumber) {
  Fixture f;
  setItemInt(&f.dialog, 1001, -42);
  EXPECT_EQ(f.edit->text(), "-42");
  int value = 7;
  EXPECT_TRUE(itemInt(&f.dialog, 1001, value));
  EXPECT_EQ(value, -42);
  // A parser that stopped at the first odd character would read "12x" as 12 and "1.5" as 1. The 7
  // set before each call shows that a failed parse leaves the caller's value alone.
  for (const char* bad : {"", "12x", "1.5", "abc"}) {
    f.edit->setText(bad);
    value = 7;
    EXPECT_FALSE(itemInt(&f.dialog, 1001, value)) << bad;
    EXPECT_EQ(value, 7) << bad;
  }
  EXPECT_FALSE(itemInt(&f.dialog, 4242, value));
}

TEST(DialogItems, CheckEnableAndClickActAsTheUserWould) {
  Fixture f;
  checkItem(&f.dialog, 1006, true);
  EXPECT_TRUE(isChecked(&f.dialog, 1006));
  clickItem(&f.dialog, 1006);
  EXPECT_FALSE(isChecked(&f.dialog, 1006));

  clickItem(&f.dialog, 1007);
  EXPECT_TRUE(isChecked(&f.dialog, 1007));
  clickItem(&f.dialog, 1008);  // radio buttons of one group exclude each other
  EXPECT_FALSE(isChecked(&f.dialog, 1007));
  EXPECT_TRUE(isChecked(&f.dialog, 1008));
  // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing works
  // only if exclusivity is lifted meanwhile; the two clicks further down prove that it is
  // restored.
  checkItem(&f.dialog, 1008, false);  // the program may clear the whole group
  EXPECT_FALSE(isChecked(&f.dialog, 1008));
  EXPECT_FALSE(isChecked(&f.dialog, 1007));
  clickItem(&f.dialog, 1007);
  clickItem(&f.dialog, 1008);
  EXPECT_FALSE(isChecked(&f.dialog, 1007)) << "exclusivity is back after clearing";

  clickItem(&f.dialog, 1);
  EXPECT_EQ(f.pushed, 1);
  enableItem(&f.dialog, 1, false);
  EXPECT_FALSE(f.push->isEnabled());
  clickItem(&f.dialog, 1);  // a greyed button does not react
  EXPECT_EQ(f.pushed, 1);
}
