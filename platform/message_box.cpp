#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace platform {

namespace {

MessageBoxResponder& responderSlot() {
  static MessageBoxResponder responder;
  return responder;
}

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int answer;
};

// The buttons of each button set, left to right as the platform shows them.
std::vector<ButtonSpec> buttonsFor(unsigned flags) {
  switch (flags & 0xFu) {
    case MB_OKCANCEL:
      return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT},
              {QMessageBox::Retry, IDRETRY},
              {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
      return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
      return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
      return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon iconFor(unsigned flags) {
  switch (flags & 0xF0u) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// The answer a box gives when it is closed without a button: Cancel where the
// box has one, otherwise the default button's (Abort/Retry/Ignore and Yes/No
// boxes offer no way to close them, so only the program itself can).
int closeAnswer(const std::vector<ButtonSpec>& buttons, std::size_t defaultIndex) {
  for (const ButtonSpec& spec : buttons) {
    if (spec.answer == IDCANCEL) return IDCANCEL;
  }
  return buttons[defaultIndex].answer;
}

}  // namespace

int messageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
  MessageBoxRecord record;
  record.text = text;
  record.caption = caption.isEmpty() ? QStringLiteral("Error") : caption;
  record.flags = flags;
  record.hasOwner = owner != nullptr;

  // A copy, so a responder may replace itself while it answers.
  if (MessageBoxResponder responder = responderSlot()) return responder(record);

  const std::vector<ButtonSpec> buttons = buttonsFor(flags);
  QMessageBox box(owner);
  box.setWindowTitle(record.caption);
  box.setText(text);
  box.setIcon(iconFor(flags));
  box.setTextFormat(Qt::PlainText);

  std::vector<QAbstractButton*> made;
  for (const ButtonSpec& spec : buttons) made.push_back(box.addButton(spec.button));

  std::size_t defaultIndex = (flags & 0xF00u) >> 8;
  if (defaultIndex >= made.size()) defaultIndex = 0;
  box.setDefaultButton(qobject_cast<QPushButton*>(made[defaultIndex]));

  const int closeWith = closeAnswer(buttons, defaultIndex);
  bool escapeAllowed = false;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].answer == closeWith && (closeWith == IDCANCEL || buttons.size() == 1)) {
      box.setEscapeButton(made[i]);
      escapeAllowed = true;
    }
  }
  if (!escapeAllowed) box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));

  if ((flags & MB_SYSTEMMODAL) != 0) {
    // A system-modal box blocks the whole program and stays above every window.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  } else if ((flags & MB_TASKMODAL) != 0 || !owner) {
    box.setWindowModality(Qt::ApplicationModal);
  } else {
    // Blocks its owner's window; the program's other windows stay usable.
    box.setWindowModality(Qt::WindowModal);
  }

  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (made[i] == clicked) return buttons[i].answer;
  }
  return closeWith;
}

void setMessageBoxResponder(MessageBoxResponder responder) {
  responderSlot() = std::move(responder);
}

}  // namespace platform
