// Serves one emulated arm controller on a pseudo-terminal.
//
// The server owns a Controller and a thread that reads commands from the
// master side of a pty, hands them to the controller and writes the replies
// back, paced at the line's baud rate (10 bits per character) so that the link
// behaves like a real serial line. Clients open devicePath() (the slave side)
// with QSerialPort exactly as they would open a real port.
#pragma once

#include <QString>

#include <memory>

namespace armsim {

struct ServerOptions {
  int baud = 9600;       // initial line rate; `_A` changes it, `_M` restores it
  bool paced = true;     // false: replies are written at once (benchmarks of overhead)
  QString scenarioPath;  // optional scenario file played against the controller
};

class Controller;

class PtyServer {
 public:
  explicit PtyServer(ServerOptions options = {});
  ~PtyServer();  // stops and joins
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pty, loads the scenario (when given) and starts serving.
  // Returns false with a reason in *error when any of these fails.
  bool start(QString* error = nullptr);
  QString devicePath() const;  // the slave side, e.g. /dev/pts/7
  void stop();                 // idempotent
  bool isRunning() const;

  Controller& controller();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace armsim
