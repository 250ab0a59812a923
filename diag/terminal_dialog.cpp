/*
 * Sends a typed line to the controller and appends the reply to the text already in the reply
 * pane. send() picks the reply length from the command text and passes a callback that leads to
 * showReply(). The sent length appears at once, the received length only with the reply.
 */
#include "diag/terminal_dialog.h"

#include <QPointer>
#include <QPushButton>

#include "link/link_state.h"
#include "link/command_set.h"
#include "link/arm_link.h"
#include "platform/centre_window.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_TERMINAL_BOX.h"

namespace diag {

namespace {
constexpr int kMaxCommand = 119;
}  // namespace

// The order decides when both marks occur: "_O_G" asks for the status reply. The search is
// case-sensitive.
uint32_t terminalReplyLength(std::string_view command) {
  if (command.find("_G") != std::string_view::npos) return cmd::kTerminalStatusReply;
  if (command.find("_O") != std::string_view::npos) return cmd::kTerminalLongReply;
  return cmd::kTerminalShortReply;
}

TerminalDialog::TerminalDialog(ArmLink& engine, LinkState& link, QWidget* owner)
    : QDialog(owner), engine_(engine), link_(link), ui_(std::make_unique<Ui::TERMINAL_BOX>()) {
  ui_->setupUi(this);
  ui_->command->setMaxLength(kMaxCommand);
  // Enter sends; Close is only a button.
  ui_->close->setDefault(false);
  // Buttons in a QDialog are auto-default, so Enter would otherwise press Close or Help while one
  // of them has the focus.
  ui_->close->setAutoDefault(false);
  ui_->help->setAutoDefault(false);
  ui_->help->setEnabled(platform::helpAvailable());
  connect(ui_->send, &QPushButton::clicked, this, [this] { send(); });
  connect(ui_->close, &QPushButton::clicked, this, [this] { platform::endDialog(*this, kClose); });
  connect(ui_->help, &QPushButton::clicked, this, [this] { platform::showHelp(this, kHelpTopic); });
  adjustSize();
  platform::centreWindow(this);
  ui_->command->setFocus();
}

TerminalDialog::~TerminalDialog() = default;

void TerminalDialog::send() {
  // Latin-1 takes one byte per character, so the length shown further down is also the byte count.
  const QByteArray text = ui_->command->text().left(kMaxCommand).toLatin1();
  if (text.isEmpty()) return;
  if (!link_.online) {
    // Nothing goes out off line; saying how much was sent would be untrue.
    ui_->sentLength->setText(link_.offlineText);
    return;
  }
  const std::string_view command(text.constData(), static_cast<size_t>(text.size()));
  QPointer<TerminalDialog> self(this);
  engine_.requests().sendTypedCommand(
      this, text.constData(),
      [self](CompletedRequest& done) {
        // The terminal may have been closed while the reply was on its way.
        if (self) self->showReply(done.reply());
        return 0;
      },
      terminalReplyLength(command), cmd::kTerminalTimeoutMs);
  ui_->sentLength->setText(
      QStringLiteral("%1: %2").arg(res::loadText(res::text::lengthLabel)).arg(text.size()));
}

void TerminalDialog::showReply(std::string_view reply) {
  QString text = QString::fromLatin1(reply.data(), static_cast<qsizetype>(reply.size()));
  // Counted before the line ends are changed: "OK\r\n" shows 4 although the pane gets three
  // characters.
  const qsizetype length = text.size();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Without a closing line break the next reply would continue on the same line.
  if (!text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
    text += QLatin1Char('\n');
  QTextCursor cursor = ui_->reply->textCursor();
  // The operator may have clicked or selected text in the pane; moving to the end drops the
  // selection, which insertText() would otherwise replace.
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  // textCursor() returned a copy, so it has to be set back before the pane can scroll to the new
  // end.
  ui_->reply->setTextCursor(cursor);
  ui_->reply->ensureCursorVisible();
  ui_->receivedLength->setText(
      QStringLiteral("%1: %2").arg(res::loadText(res::text::lengthLabel)).arg(length));
}

}  // namespace diag
