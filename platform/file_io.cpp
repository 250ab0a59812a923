/*
 * Reads whole regular files under a byte limit and replaces files through a temporary that is
 * renamed over the target. Both readers go through openRegularFile, which passes a checked
 * descriptor to a QFile. A writer calls open, writes to device, then calls commit; tempPath_ and
 * committed_ tell cancel and the destructor whether a temporary is left to delete. Each open also
 * sweeps the folder for leftovers, which it recognises by the name pattern that temporaryName
 * builds.
 */
#include "platform/file_io.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QLatin1String kTempPrefix(".moravel3d~");
const QLatin1String kTempSuffix(".tmp");

QByteArray nativePath(const QString& path) {
  return QFile::encodeName(path);
}

// The file a write to path really replaces: the end of a chain of links.
QString resolvedTarget(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink()) return path;
  // Asked only once the target is known to exist, since canonicalFilePath is empty for a missing
  // file.
  if (info.exists()) return info.canonicalFilePath();
  // A dangling link: the write creates the file it names.
  return info.symLinkTarget();
}

QString temporaryName() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString random;
  // The array holds 36 letters and digits plus a closing zero, so sizeof less one draws an index
  // from 0 to 35.
  for (int i = 0; i < 8; ++i)
    random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
  return kTempPrefix + QString::number(::getpid()) + u'~' + random + kTempSuffix;
}

bool processExists(qint64 pid) {
  // kill reads zero and negative numbers as process groups, and a larger number would not fit
  // pid_t.
  if (pid <= 0 || pid > 0x7fffffff) return false;
  // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
  // another user.
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void syncFolder(const QString& folder) {
  const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems refuse a folder sync; the rename stands anyway
  ::close(fd);
}

}  // namespace

QString errorText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

std::unique_ptr<QFile> openRegularFile(const QString& path, ReadStatus& status) {
  const QByteArray name = nativePath(path);
  struct stat before {};
  // Looked at before any open: opening a device or a FIFO may block or act.
  if (path.isEmpty() || ::stat(name.constData(), &before) != 0 || S_ISDIR(before.st_mode)) {
    status = ReadStatus::CannotOpen;
    return nullptr;
  }
  if (!S_ISREG(before.st_mode)) {
    status = ReadStatus::NotRegular;
    return nullptr;
  }
  // O_NONBLOCK makes the open return at once even if a FIFO has taken the name since the stat; it
  // is cleared again once the file is accepted.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    status = ReadStatus::CannotOpen;
    return nullptr;
  }
  struct stat opened {};
  // Device and inode together identify a file, so a different one under the same name is refused.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
      opened.st_ino != before.st_ino) {
    ::close(fd);
    status = ReadStatus::NotRegular;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    status = ReadStatus::CannotOpen;
    return nullptr;
  }
  status = ReadStatus::Done;
  return file;
}

ReadStatus readRegularFile(const QString& path, qint64 limit, QByteArray& bytes) {
  bytes.clear();
  ReadStatus status = ReadStatus::Done;
  const std::unique_ptr<QFile> file = openRegularFile(path, status);
  if (!file) return status;
  constexpr qint64 kChunk = 1 << 16;
  for (;;) {
    const qint64 room = limit + 1 - bytes.size();  // one more byte tells "too large"
    // With a limit of 100000, full reads ask for 65536 and then 34465 bytes. A file of 100001
    // bytes fills both and is too large; one of exactly 100000 ends on a read of 0.
    const qint64 want = std::min(kChunk, room);
    if (want <= 0) break;
    const qsizetype at = bytes.size();
    bytes.resize(at + want);
    const qint64 got = file->read(bytes.data() + at, want);
    if (got < 0) {
      bytes.clear();
      return ReadStatus::ReadFailed;
    }
    bytes.resize(at + got);
    if (got == 0) break;
  }
  if (bytes.size() > limit) {
    bytes.clear();
    return ReadStatus::TooLarge;
  }
  return ReadStatus::Done;
}

AtomicFile::AtomicFile(const QString& path) : target_(resolvedTarget(path)) {}

AtomicFile::~AtomicFile() {
  if (!committed_) cancel();
}

bool AtomicFile::open() {
  if (target_.isEmpty()) {
    error_ = errorText(ENOENT);
    return false;
  }
  const QByteArray target = nativePath(target_);
  struct stat existing {};
  mode_t mode = 0666;  // less the umask, as for any new file
  bool keepMode = false;
  if (::stat(target.constData(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      error_ = errorText(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
      return false;
    }
    mode = existing.st_mode & 07777;
    keepMode = true;
  }
  QString folder = QFileInfo(target_).absolutePath();
  removeStaleTemporaries(folder);
  // O_EXCL refuses a name already in use, so a clash draws a new random name, up to 16 times.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString candidate = folder + u'/' + temporaryName();
    const int fd =
        ::open(nativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error_ = errorText(errno);
      return false;
    }
    // The umask has already cut the mode given to open: 0664 under umask 022 became 0644. This
    // puts the old file's bits back.
    if (keepMode) ::fchmod(fd, mode);
    // Unbuffered, so a failed write (disk full, size limit) shows in its result.
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      ::unlink(nativePath(candidate).constData());
      error_ = file_.errorString();
      return false;
    }
    tempPath_ = candidate;
    return true;
  }
  error_ = errorText(EEXIST);
  return false;
}

bool AtomicFile::commit() {
  if (tempPath_.isEmpty() || committed_) return false;
  const int fd = file_.handle();
  bool ok = file_.error() == QFileDevice::NoError && file_.flush();
  if (!ok) error_ = file_.errorString();
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (ok && ::fsync(fd) != 0) {
    error_ = errorText(errno);
    ok = false;
  }
  file_.close();
  if (ok && ::rename(nativePath(tempPath_).constData(), nativePath(target_).constData()) != 0) {
    error_ = errorText(errno);
    ok = false;
  }
  if (!ok) {
    cancel();
    return false;
  }
  // From here cancel and the destructor leave the disk alone, as the temporary's name is gone.
  committed_ = true;
  syncFolder(QFileInfo(target_).absolutePath());
  return true;
}

void AtomicFile::cancel() {
  if (file_.isOpen()) file_.close();
  if (!tempPath_.isEmpty() && !committed_) ::unlink(nativePath(tempPath_).constData());
  tempPath_.clear();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  AtomicFile file(path);
  bool ok = file.open();
  if (ok && file.device().write(bytes) != bytes.size()) {
    // Taken from the device, because a failed write does not set the error_ of AtomicFile.
    if (error) *error = file.device().errorString();
    file.cancel();
    return false;
  }
  if (ok) ok = file.commit();
  if (!ok && error) *error = file.error();
  return ok;
}

int removeStaleTemporaries(const QString& folder) {
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({QString(kTempPrefix) + QStringLiteral("*~*") + kTempSuffix},
                    QDir::Files | QDir::Hidden | QDir::System);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  int removed = 0;
  for (const QString& name : names) {
    // From ".moravel3d~4242~ab12cd34.tmp" this leaves "4242~ab12cd34", whose first tilde ends the
    // process number 4242.
    const QStringView middle = QStringView(name).mid(
        kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    const qsizetype tilde = middle.indexOf(u'~');
    if (tilde <= 0) continue;
    bool isNumber = false;
    const qint64 pid = middle.left(tilde).toLongLong(&isNumber);
    if (!isNumber) continue;
    const QFileInfo info(dir.filePath(name));
    const qint64 age = info.lastModified().toUTC().secsTo(now);
    // A time stamp in the future gives a negative age, so such a file stays.
    const bool orphan = !processExists(pid) && age > 60;
    if ((orphan || age > 24 * 3600) && QFile::remove(info.filePath())) ++removed;
  }
  return removed;
}

void ignoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
