// The interface between the program and the communications library (libkelmcomm).
// Both sides include this header; the library exports the six C entry points
// (and, for its simulated arm, one optional entry) and the program binds them at
// run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QEvent>

extern "C" {

// A window handle: the QObject that receives completions (the main window).
typedef void* KelmWindow;

struct ArmRequest;

// Reply handler kept in the record by the program; 0 = good reply, -1 = bad.
typedef int (*KelmReplyHandler)(ArmRequest* request);

// One request. On a 32-bit build this is the 820-byte record of the interface;
// on 64-bit the fields keep their order with natural sizes.
struct ArmRequest {
  uint32_t mode;         // 3 when the command's second character is 'O', else 0
  uint32_t status;       // from the library; bit 0x10: no reply in time
  uint32_t taken;        // set to 0 by the program when it takes the reply
  KelmWindow window;     // receives the completion
  uint32_t missed;       // zero when sent; from the library: attempts that got no reply
                         // in time before the one that completed it
  uint32_t timeoutMs;    // time-out, ms
  uint32_t reserved24;   // zero
  uint32_t retries;      // retry count
  uint32_t replyLength;  // expected reply length, characters
  char command[256];     // command text, NUL-terminated
  char reply[512];       // reply text, zeroed before sending
  KelmReplyHandler handler;
  KelmWindow owner;  // owner handed back to the handler, or 0
  uint32_t reserved812[2];
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ArmRequest) == 820, "ArmRequest must keep its 820-byte layout");
static_assert(offsetof(ArmRequest, command) == 36);
static_assert(offsetof(ArmRequest, reply) == 292);
static_assert(offsetof(ArmRequest, handler) == 804);
static_assert(offsetof(ArmRequest, owner) == 808);
#endif

// Port parameters of the extended control form; seven 32-bit fields.
struct CommSettings {
  int32_t size;    // 28
  int32_t status;  // from the library
  int32_t baud;
  int32_t dataBits;
  int32_t stopBits;
  int32_t port;
  int32_t parity;  // 'n', 'e' or 'o' widened
};
static_assert(sizeof(CommSettings) == 28);

// Status bits reported by the library.
enum : uint32_t {
  KELM_STATUS_TIMEOUT = 0x10,          // no reply in time (request)
  KELM_STATUS_NOT_CONNECTED = 0x20,    // arm not connected (control)
  KELM_STATUS_PORT_UNAVAILABLE = 0x40  // serial port unavailable (control)
};

typedef void (*KelmControlCallback)(uint32_t status);
typedef void (*KelmControlCallbackEx)(CommSettings* settings);

typedef int32_t (*KelmVersionFn)(KelmWindow window);
typedef int32_t (*KelmGetControlCommFn)(KelmWindow window, int32_t port,
                                        KelmControlCallback callback);
typedef int32_t (*KelmGetControlCommExFn)(KelmWindow window, CommSettings* settings,
                                          KelmControlCallbackEx callback);
typedef int32_t (*KelmSendCommandFn)(KelmWindow window, ArmRequest* request);
typedef void (*KelmCloseCommFn)(KelmWindow window);
typedef int32_t (*KelmCommDialogBoxFn)(KelmWindow window);
// Optional: only a library with a built-in simulated arm has it. Non-zero when
// the port is served by the simulated arm; show != 0 brings up its panel.
typedef int32_t (*KelmSimulatorPanelFn)(int32_t port, int32_t show);

}  // extern "C"

// The completion event (the WM_COMMNOTIFY equivalent, 0x44). The library posts
// it to the request's window; it owns a copy of the library's completed record,
// which the program copies and then marks taken (offset 8 := 0).
class CommNotifyEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x44);
  explicit CommNotifyEvent(ArmRequest* record) : QEvent(kType), record_(record) {}
  ~CommNotifyEvent() override { delete record_; }
  CommNotifyEvent(const CommNotifyEvent&) = delete;
  CommNotifyEvent& operator=(const CommNotifyEvent&) = delete;
  ArmRequest* record() const { return record_; }

 private:
  ArmRequest* record_;
};
