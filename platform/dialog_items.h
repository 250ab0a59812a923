// Dialog controls are found by their number, held in the dynamic property
// "controlId" (the GetDlgItem family).
#pragma once

#include <QString>

class QWidget;

namespace platform {

QWidget* item(QWidget* dialog, int id);
void setItemText(QWidget* dialog, int id, const QString& text);
QString itemText(QWidget* dialog, int id);
void setItemInt(QWidget* dialog, int id, int value);
bool itemInt(QWidget* dialog, int id, int& value);
void enableItem(QWidget* dialog, int id, bool enabled);
void checkItem(QWidget* dialog, int id, bool checked);
bool isChecked(QWidget* dialog, int id);
// Clicks a button (push, check or radio) as the user would.
void clickItem(QWidget* dialog, int id);

}  // namespace platform
