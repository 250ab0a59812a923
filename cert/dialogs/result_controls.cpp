/*
 * Creates the labels and buttons the result dialogs lay out, each carrying its control id as a
 * property and in its object name, by which the dialogs later find their fields with findChild.
 */
#include "cert/dialogs/result_controls.h"

namespace cert {

QLabel* valueField(QWidget* parent, int id, const QString& text, int minWidth) {
  auto* label = new QLabel(text, parent);
  label->setProperty("controlId", id);
  label->setObjectName(QStringLiteral("field%1").arg(id));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setMinimumWidth(minWidth);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QPushButton* button(QWidget* parent, const QString& text, int id) {
  auto* b = new QPushButton(text, parent);
  b->setProperty("controlId", id);
  b->setObjectName(QStringLiteral("button%1").arg(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace cert
