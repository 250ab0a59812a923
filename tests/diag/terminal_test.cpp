// The terminal: what a typed command asks for, and how its reply is shown.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <memory>

#include "diag/terminal_dialog.h"
#include "platform/dialog_items.h"
#include "tests/link/link_fixture.h"

namespace {

using diag::TerminalDialog;

// The length depends on what the text contains, not on how it starts: "_G" anywhere gives 285 and
// wins over "_O", which gives 140, and the rest get 12. Case and order matter, so "_g" and "G_"
// fall to 12.
TEST(TerminalReplyLength, FollowsTheCommandsContent) {
  const struct {
    const char* command;
    uint32_t length;
  } cases[] = {{"_G", 285}, {"x_G", 285}, {"_O_G", 285}, {"_O", 140}, {"1_O", 140},
               {"_P", 12},  {"_g", 12},   {"_", 12},     {"G_", 12},  {"_M", 12}};
  for (const auto& c : cases)
    EXPECT_EQ(diag::terminalReplyLength(c.command), c.length) << c.command;
}

// type() enters a command and presses Send as the operator would; the test then completes the
// request on the link double and reads the labels and the reply field.
class TerminalTest : public LinkTest {
 protected:
  QString text(int id) { return platform::itemText(terminal.get(), id); }
  void type(const char* command) {
    platform::setItemText(terminal.get(), TerminalDialog::kCommand, QString::fromLatin1(command));
    platform::clickItem(terminal.get(), TerminalDialog::kSend);
  }
  QString received() {
    return qobject_cast<QPlainTextEdit*>(platform::item(terminal.get(), TerminalDialog::kReply))
        ->toPlainText();
  }
  std::unique_ptr<TerminalDialog> terminal;
};

TEST_F(TerminalTest, SendsTheTextOnceAndShowsBothLengths) {
  goOnline();
  // Request 0 was sent before the terminal existed; answering it now keeps it apart from the
  // replies checked below.
  dbl.complete(0, statusReply("4.70"));
  terminal = std::make_unique<TerminalDialog>(*engine, link);
  type("_O1");
  const ArmRequest sent = dbl.sent(-1);
  EXPECT_STREQ(sent.command, "_O1");
  // "_O1" contains "_O", hence 140.
  EXPECT_EQ(sent.replyLength, 140u);
  EXPECT_EQ(sent.timeoutMs, 1000u);
  EXPECT_EQ(sent.retries, 0u);
  EXPECT_EQ(text(TerminalDialog::kSentLength), QStringLiteral("LENGTH: 3"));

  dbl.complete(dbl.sentCount() - 1, "N 0 +1.0 +2.0");  // no line break of its own
  EXPECT_EQ(text(TerminalDialog::kReceivedLength), QStringLiteral("LENGTH: 13"));
  type("_I");
  dbl.complete(dbl.sentCount() - 1, "0 9600 N\r\n");
  // The length counts the reply as it arrived, with its carriage return and line feed: 8 + 2. The
  // display shows that pair as one line break, and adds one after the first reply, which had none.
  EXPECT_EQ(text(TerminalDialog::kReceivedLength), QStringLiteral("LENGTH: 10"));
  EXPECT_EQ(received(), QStringLiteral("N 0 +1.0 +2.0\n0 9600 N\n"));

  // An empty field sends nothing.
  const int count = dbl.sentCount();
  type("");
  EXPECT_EQ(dbl.sentCount(), count);
}

TEST_F(TerminalTest, OffLineNothingIsSentAndTheLabelSaysSo) {
  terminal = std::make_unique<TerminalDialog>(*engine, link);
  const int count = dbl.sentCount();
  type("_M");
  EXPECT_EQ(dbl.sentCount(), count);
  // The link's off-line text takes the place of the length, so the operator sees why nothing went
  // out.
  EXPECT_EQ(text(TerminalDialog::kSentLength), link.offlineText);
  EXPECT_FALSE(text(TerminalDialog::kSentLength).contains(QStringLiteral("LENGTH")));
}

TEST_F(TerminalTest, AReplyAfterTheTerminalClosedIsDropped) {
  goOnline();
  terminal = std::make_unique<TerminalDialog>(*engine, link);
  type("_G");
  // Destroyed while its request is still outstanding, so the reply completed next finds no dialog
  // to show it.
  terminal.reset();
  dbl.complete(dbl.sentCount() - 1, statusReply("4.70"));  // must not reach the destroyed dialog
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
