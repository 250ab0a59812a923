#include "platform/message_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <vector>

#include "platform/modal_scope.h"

namespace platform {

namespace {

MessageBoxResponder& responderSlot() {
  static MessageBoxResponder responder;
  return responder;
}

struct ButtonSpec {
  const char* text;
  int answer;
};

// The buttons of each button set, left to right in the order the program's
// texts name them ("Abort: ...\nRetry: ...\nIgnore: ..."), whatever order the
// desktop would give standard buttons.
std::vector<ButtonSpec> buttonsFor(unsigned flags) {
  switch (flags & 0xFu) {
    case MB_OKCANCEL:
      return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
      return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL:
      return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default:
      return {{"OK", IDOK}};
  }
}

// The title bar shows the whole caption: the box is at least as wide as the
// caption in the title font, with room for the title bar's icon and buttons.
void fitCaption(QMessageBox& box, const QString& caption) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  constexpr int kTitleBarRoom = 120;
  const int width = QFontMetrics(font).horizontalAdvance(caption) + kTitleBarRoom;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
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
  // One role for all, so the button box keeps them in the order they are added.
  for (const ButtonSpec& spec : buttons)
    made.push_back(box.addButton(QString::fromLatin1(spec.text), QMessageBox::ActionRole));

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

  // Every box, task- and system-modal ones included, blocks the program's own
  // windows (owned by the main window when it has no owner) and leaves other
  // top-level windows of the process usable. A system-modal box also stays
  // above every window.
  if ((flags & MB_SYSTEMMODAL) != 0) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const ModalScope scope(box);
  fitCaption(box, record.caption);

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
