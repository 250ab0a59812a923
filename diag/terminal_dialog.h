// Diagnostic > Terminal: any typed command goes to the controller and its
// reply is shown with the lengths sent and received.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string_view>

class ArmLink;
struct LinkState;
namespace Ui {
class TERMINAL_BOX;
}

namespace diag {

// The reply length a typed command asks for: the status reply for "_G"
// anywhere in it, the transducer reply for "_O", otherwise the short reply.
uint32_t terminalReplyLength(std::string_view command);

class TerminalDialog : public QDialog {
  Q_OBJECT
 public:
  enum Control {
    kCommand = 1142,
    kReply = 1143,
    kReceivedLength = 1144,
    kSentLength = 1145,
    kSend = 1,
    kClose = 2,
    kHelp = 9
  };
  static constexpr int kHelpTopic = 1029;

  TerminalDialog(ArmLink& engine, LinkState& link, QWidget* owner = nullptr);
  ~TerminalDialog() override;

  void send();
  // Shows a reply; the text is what the record held, up to its terminator.
  void showReply(std::string_view reply);

 private:
  ArmLink& engine_;
  LinkState& link_;
  std::unique_ptr<Ui::TERMINAL_BOX> ui_;
};

}  // namespace diag
