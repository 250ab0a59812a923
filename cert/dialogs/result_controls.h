// The controls the certification result dialogs share: a sunken value field
// and a push button, each named by its control number.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace cert {

// A read-only value, right aligned, at least `minWidth` pixels wide.
QLabel* valueField(QWidget* parent, int id, const QString& text = QString(), int minWidth = 110);

// A button that is never the default by focus alone.
QPushButton* button(QWidget* parent, const QString& text, int id);

}  // namespace cert
