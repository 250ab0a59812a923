// Reading and replacing whole files safely.
//
// Reading: only regular files are read (a FIFO or a device would block or
// never end), and the bytes are bounded by what was actually read, never by
// the size the file system reports.
//
// Writing: a replaced file is written to a temporary file of ours in the same
// folder, synced, renamed over the target and the folder synced, so the old
// file or the whole new one is there after a crash or a power cut.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace platform {

enum class ReadStatus {
  Done,
  CannotOpen,  // missing, no permission, or a folder
  NotRegular,  // a FIFO, a socket, a device (also behind a link)
  TooLarge,    // more than the limit
  ReadFailed,  // an error part way through
};

// Opens a regular file for reading without ever blocking on it: the check is
// made on the opened descriptor, so a file swapped for a FIFO between a look
// and the open cannot hang. Null with the reason in status otherwise.
std::unique_ptr<QFile> openRegularFile(const QString& path, ReadStatus& status);

// Reads the whole regular file into bytes, at most limit bytes.
ReadStatus readRegularFile(const QString& path, qint64 limit, QByteArray& bytes);

// The text of errno for messages ("No such file or directory").
QString errorText(int error);

// A file written beside its target and put in its place only when complete.
// The temporary name ".moravel3d~<pid>~<random>.tmp" is ours and cannot be a
// user's file; temporaries of that pattern left by a writer that is gone are
// removed when the next one opens in the same folder.
class AtomicFile {
 public:
  explicit AtomicFile(const QString& path);
  ~AtomicFile();  // an uncommitted temporary file is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. False (see error()) when the folder is not
  // writable or the target is no regular file.
  bool open();
  // The temporary file, open for writing; valid after open().
  QIODevice& device() { return file_; }
  // Syncs, renames over the target, syncs the folder. False on any failure;
  // the target is then as it was.
  bool commit();
  void cancel();
  QString error() const { return error_; }
  // The name of the temporary file (empty before open()).
  QString temporaryPath() const { return tempPath_; }

 private:
  QString target_;
  QString tempPath_;
  QFile file_;
  QString error_;
  bool committed_ = false;
};

// Writes bytes over path atomically. False on any failure; the old file is
// then untouched.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Temporaries of ours in folder whose writer is gone (its process no longer
// exists and the file is older than a minute), or older than a day. Returns
// how many were removed.
int removeStaleTemporaries(const QString& folder);

// A write past a file-size limit then fails with EFBIG (reported as a write
// error) instead of the signal that ends the process.
void ignoreFileSizeSignal();

}  // namespace platform
