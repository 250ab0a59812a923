// A scripted controller on a pseudo-terminal: each command (the bytes that
// arrive before the line goes quiet) is answered by the responder's text,
// written at once or after a delay. Lets a test shape replies the emulator
// never sends (over-long, cut short, unsolicited bytes).
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace commtest {

struct PeerReply {
  PeerReply() = default;
  PeerReply(std::string text, int delayMs = 0, std::string after = {}, int afterDelayMs = 0,
            int charMicros = 0)
      : text(std::move(text)),
        delayMs(delayMs),
        after(std::move(after)),
        afterDelayMs(afterDelayMs),
        charMicros(charMicros) {}
  PeerReply(const char* text) : PeerReply(std::string(text)) {}

  std::string text;   // empty: no reply
  int delayMs = 0;    // before the reply is written
  std::string after;  // written afterDelayMs after the reply (unsolicited)
  int afterDelayMs = 0;
  int charMicros = 0;  // > 0: characters go out one by one at this interval, like a line
};

class PtyPeer {
 public:
  using Responder = std::function<PeerReply(const std::string& command)>;

  explicit PtyPeer(Responder responder);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  QString devicePath() const { return device_; }
  std::vector<std::string> commands() const;
  int count(const std::string& command) const;
  // Time the last reply's final byte was written.
  std::chrono::steady_clock::time_point lastWrite() const;

 private:
  void serve();
  void writeAll(const std::string& text, int charMicros);

  Responder responder_;
  int master_ = -1;
  int slaveKeep_ = -1;  // keeps the line from hanging up between opens
  QString device_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::chrono::steady_clock::time_point lastWrite_{};
  std::thread thread_;
};

}  // namespace commtest
