// Message boxes with Win32-style flags. Every box of the program goes through
// messageBox(); tests install a responder that records each box and answers it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Buttons (low nibble), icon (0xF0), default button (0xF00), modality (0xF000).
enum MessageBoxFlags : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_APPLMODAL = 0x0000,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
};

// Answers, numbered as the program expects them.
enum MessageBoxAnswer : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

struct MessageBoxRecord {
  QString text;
  QString caption;
  unsigned flags = 0;
  bool hasOwner = false;
};

// Shows the box and returns the answer. An empty caption shows "Error", as the
// platform did. The box is modal to the program's windows only (modal_scope.h),
// whatever its modality flag; its buttons stand left to right in the order the
// button set names them (Abort, Retry, Ignore; Yes, No, Cancel).
int messageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags);

// A responder replaces the real box: it receives the box and returns the answer.
// An empty function restores real boxes.
using MessageBoxResponder = std::function<int(const MessageBoxRecord&)>;
void setMessageBoxResponder(MessageBoxResponder responder);

}  // namespace platform
