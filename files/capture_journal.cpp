/*
 * Writes confirmed text to a journal file, flushing each record, and reads such a file back. begin
 * sets the names and the base without creating anything; the first record opens the file, writes
 * the header and then appends. The open descriptor fd_ marks a journal as this object's own, and
 * discard removes the file on that ground alone. readJournal and isCutJournalHeader parse the same
 * header that headerBytes writes, so the three must change together.
 */
#include "files/capture_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "files/data_file_lines.h"
#include "platform/paths.h"

namespace files {

namespace {

// Compared byte for byte when reading, so a changed text makes existing journals unreadable.
const QByteArray kMagic = QByteArrayLiteral("MORAVEL CAPTURE JOURNAL 1");
const QByteArray kTextMark = QByteArrayLiteral("TEXT");

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated; other errors end it, possibly with part of the bytes
// written.
bool writeAll(int fd, const QByteArray& bytes) {
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    left -= n;
  }
  return true;
}

// A newly created file is only found again after a crash when its folder
// entry is on the disk as well.
void syncFolderOf(const QString& path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

QByteArray headerBytes(const QString& dataFileName, const QString& unit, const JournalBase& base) {
  QByteArray out = kMagic + '\n';
  out += "FILE " + dataFileName.toUtf8() + '\n';
  out += "UNIT " + unit.toUtf8() + '\n';
  // A negative size means no file. "NONE" is a single word, so readJournal finds no pair of
  // numbers and leaves the base at -1, -1.
  if (base.size < 0)
    out += "BASE NONE\n";
  else
    out += "BASE " + QByteArray::number(base.size) + ' ' + QByteArray::number(base.modified) + '\n';
  out += kTextMark + '\n';
  return out;
}

}  // namespace

QString journalPathFor(const QString& dataFileName) {
  if (dataFileName.isEmpty())
    return platform::writableFolder() + QStringLiteral("untitled.journal");
  return dataFileName + QStringLiteral(".journal");
}

JournalBase journalBaseOf(const QString& dataFileName) {
  if (dataFileName.isEmpty()) return {};
  const QFileInfo info(dataFileName);
  if (!info.isFile()) return {};
  return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

std::optional<JournalContents> readJournal(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  const QList<QByteArray> lines = bytes.split('\n');
  // magic, FILE, UNIT, BASE, TEXT and the (possibly empty) rest
  if (lines.size() < 6 || lines[0] != kMagic || !lines[1].startsWith("FILE ") ||
      !lines[2].startsWith("UNIT ") || !lines[3].startsWith("BASE ") || lines[4] != kTextMark)
    return std::nullopt;
  JournalContents out;
  out.dataFileName = QString::fromUtf8(lines[1].mid(5));
  out.unit = QString::fromUtf8(lines[2].mid(5));
  const QList<QByteArray> base = lines[3].mid(5).split(' ');
  if (base.size() == 2) {
    bool sizeOk = false, timeOk = false;
    out.base.size = base[0].toLongLong(&sizeOk);
    out.base.modified = base[1].toLongLong(&timeOk);
    if (!sizeOk || !timeOk) out.base = {};
  }
  // The last piece has no line break: an empty string, or a line cut by a
  // power loss, which is not taken.
  for (qsizetype i = 5; i + 1 < lines.size(); ++i) {
    const QString line = QString::fromUtf8(lines[i]);
    out.text += line;
    out.text += u'\n';
    const DataFileLine kind = classifyLine(line);
    // Every whole line goes into the text, but only valid, non-blank point lines are counted. The
    // index is that of the last such line in file order, not the largest.
    if (kind.kind == LineKind::Point && kind.valid && !line.trimmed().isEmpty()) {
      ++out.points;
      out.lastPointIndex = kind.index;
    }
  }
  return out;
}

bool isCutJournalHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The header is a few short lines; a longer file is not a cut header.
  const QByteArray bytes = file.read(4096);
  if (!file.atEnd()) return false;
  const QByteArray magicLine = kMagic + '\n';
  // A file shorter than the first line counts as cut when it is a beginning of that line, which
  // includes an empty file.
  if (bytes.size() < magicLine.size()) return magicLine.startsWith(bytes);
  return bytes.startsWith(magicLine) && !bytes.contains('\n' + kTextMark + '\n');
}

CaptureJournal::~CaptureJournal() {
  closeFile();
}

void CaptureJournal::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CaptureJournal::begin(const QString& dataFileName, const QString& unit) {
  // Must run before path_ is replaced, because discard removes the file that path_ names.
  discard();
  dataFileName_ = dataFileName;
  unit_ = unit;
  path_ = journalPathFor(dataFileName);
  base_ = journalBaseOf(dataFileName);
  failed_ = false;
}

void CaptureJournal::adopt(const QString& dataFileName, const QString& unit) {
  begin(dataFileName, unit);
  const QByteArray name = QFile::encodeName(path_);
  // Without O_CREAT a missing file is not made here. If the open fails, fd_ stays -1 and the next
  // record goes through openFile, which starts a new journal.
  fd_ = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

bool CaptureJournal::openFile() {
  const QByteArray name = QFile::encodeName(path_);
  // A journal left by another session at this path is never written over:
  // it is moved aside first (only the start and Open offer it back).
  if (QFileInfo::exists(path_)) setJournalAside(path_, QStringLiteral("replaced"));
  // O_EXCL makes the open fail if a file is still at this path, for instance because moving it
  // aside did not work, so its contents are kept.
  fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  // The header reaches the disk before the first record is written after it.
  if (!writeAll(fd_, headerBytes(dataFileName_, unit_, base_)) || ::fdatasync(fd_) != 0) {
    closeFile();
    return false;
  }
  syncFolderOf(path_);
  return true;
}

bool CaptureJournal::record(const QString& text) {
  // A disabled journal or an empty text counts as success and creates no file.
  if (!enabled_ || text.isEmpty()) return true;
  if (fd_ < 0 && !openFile()) {
    failed_ = true;
    return false;
  }
  QByteArray bytes = text.toUtf8();
  // readJournal splits at '\n' alone, so a CR left before it would end up in the restored line.
  bytes.replace("\r\n", "\n");
  if (!writeAll(fd_, bytes) || ::fdatasync(fd_) != 0) {
    failed_ = true;
    return false;
  }
  return true;
}

void CaptureJournal::discard() {
  // Read before closeFile resets fd_. A file at path_ that this object has not opened is left in
  // place.
  const bool ours = fd_ >= 0;
  closeFile();
  if (ours) {
    QFile::remove(path_);
    syncFolderOf(path_);
  }
}

QString setJournalAside(const QString& path, const QString& why) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = path + QLatin1Char('.') + why + QLatin1Char('-') + stamp;
  // Names within the same second would collide, so "-2", "-3" and so on are tried until one is
  // free.
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = path + QLatin1Char('.') + why + QLatin1Char('-') + stamp + QLatin1Char('-') +
             QString::number(n);
  if (!QFile::rename(path, target)) return QString();
  syncFolderOf(target);
  return target;
}

}  // namespace files
