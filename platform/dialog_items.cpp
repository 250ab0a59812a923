/*
 * Gives access to a dialog's widgets by number instead of by pointer. The number is a dynamic
 * property on the widget, and each call searches the dialog's descendants for it, then picks the
 * action by the widget's class. Unknown numbers and unsupported classes are passed over quietly:
 * setters do nothing, and getters return an empty text or false.
 */
#include "platform/dialog_items.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace platform {

// Searches nested children as well, but not the dialog itself; if two share a number, the first
// one found is returned.
QWidget* item(QWidget* dialog, int id) {
  if (!dialog) return nullptr;
  const QList<QWidget*> children = dialog->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant value = child->property("controlId");
    bool ok = false;
    // The ok test matters for id 0, since a property that is not a number also converts to 0.
    if (value.isValid() && value.toInt(&ok) == id && ok) return child;
  }
  return nullptr;
}

void setItemText(QWidget* dialog, int id, const QString& text) {
  QWidget* w = item(dialog, id);
  // A cast of a null widget gives null, so a missing item falls through every branch.
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    plain->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
    rich->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      // A fixed list can only show one of its own entries; a text it does not hold leaves the
      // selection as it was.
      const int index = combo->findText(text);
      if (index >= 0) combo->setCurrentIndex(index);
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(text);
  }
}

QString itemText(QWidget* dialog, int id) {
  QWidget* w = item(dialog, id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
  if (auto* rich = qobject_cast<QTextEdit*>(w)) return rich->toPlainText();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  return QString();
}

void setItemInt(QWidget* dialog, int id, int value) {
  setItemText(dialog, id, QString::number(value));
}

// Writes to value only on success, so the caller can preset a default. " 12 " gives 12, while
// "12a" or an empty field returns false and leaves value alone.
bool itemInt(QWidget* dialog, int id, int& value) {
  if (!item(dialog, id)) return false;
  bool ok = false;
  const int parsed = itemText(dialog, id).trimmed().toInt(&ok);
  if (ok) value = parsed;
  return ok;
}

void enableItem(QWidget* dialog, int id, bool enabled) {
  if (QWidget* w = item(dialog, id)) w->setEnabled(enabled);
}

void checkItem(QWidget* dialog, int id, bool checked) {
  QWidget* w = item(dialog, id);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    // Leaving early when the state already matches also avoids touching the exclusivity for
    // nothing.
    if (!button->isCheckable() || button->isChecked() == checked) return;
    // An exclusive radio button cannot be cleared by itself; the program may
    // clear one (and set another afterwards), so lift the exclusivity briefly.
    QButtonGroup* group = button->group();
    // Exclusivity can come from a button group or from the buttons sharing a parent. Both are
    // remembered, because either alone would keep the button checked.
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (!checked) {
      if (groupExclusive) group->setExclusive(false);
      button->setAutoExclusive(false);
    }
    button->setChecked(checked);
    // Restored only after the button has been cleared; any earlier and the clearing would be
    // refused.
    if (!checked) {
      button->setAutoExclusive(autoExclusive);
      if (groupExclusive) group->setExclusive(true);
    }
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    if (box->isCheckable()) box->setChecked(checked);
  }
}

bool isChecked(QWidget* dialog, int id) {
  QWidget* w = item(dialog, id);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked();
  // A group box without a check mark counts as not checked.
  if (auto* box = qobject_cast<QGroupBox*>(w)) return box->isCheckable() && box->isChecked();
  return false;
}

void clickItem(QWidget* dialog, int id) {
  // Acts like a user's click, so the clicked signal is sent, which checkItem does not do; a
  // disabled button ignores it.
  if (auto* button = qobject_cast<QAbstractButton*>(item(dialog, id))) button->click();
}

}  // namespace platform
