/*
 * Tests bounded reading of regular files and the atomic replacement of a file through a temporary
 * in the same folder. Each test works in a fresh temporary folder with a few small helpers, and
 * the folder's full listing is what shows whether a temporary was left behind. The cleanup test
 * relies on the temporary's name, which holds the writer's process number, and on the file's age.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"

namespace {

using platform::ReadStatus;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  void write(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray read(const QString& name) {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Temporaries begin with a dot, so without the Hidden filter a leftover would go unseen. Sorting
  // makes the list comparable with a literal one.
  QStringList names() const {
    QStringList list = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    list.sort();
    return list;
  }
  QTemporaryDir dir_;
};

TEST_F(FileIo, ReadsRegularFilesOnlyAndBoundsWhatItReads) {
  write("ten.txt", "0123456789");
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", path("zero")));
  ASSERT_TRUE(QFile::link(path("ten.txt"), path("link.txt")));
  QDir().mkdir(path("folder"));
  // The limit is inclusive: ten bytes pass with 10 and are too large with 9. Links are judged by
  // their target, so "link.txt" is read and "zero", which leads to an endless device, is refused.
  const struct {
    const char* name;
    qint64 limit;
    ReadStatus status;
    QByteArray bytes;
  } cases[] = {
      {"ten.txt", 10, ReadStatus::Done, "0123456789"},
      {"link.txt", 100, ReadStatus::Done, "0123456789"},
      {"ten.txt", 9, ReadStatus::TooLarge, {}},
      {"pipe", 100, ReadStatus::NotRegular, {}},  // would block if it were opened
      {"zero", 100, ReadStatus::NotRegular, {}},
      {"folder", 100, ReadStatus::CannotOpen, {}},
      {"missing", 100, ReadStatus::CannotOpen, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    // Old content in the buffer shows that a failed read empties it too.
    QByteArray bytes = "stale";
    EXPECT_EQ(platform::readRegularFile(path(c.name), c.limit, bytes), c.status);
    EXPECT_EQ(bytes, c.bytes);
  }
  // /proc reports a size of 0 for files that hold text: the bytes read count.
  QByteArray status;
  EXPECT_EQ(platform::readRegularFile("/proc/self/status", 1 << 20, status), ReadStatus::Done);
  EXPECT_TRUE(status.contains("Pid:"));
}

TEST_F(FileIo, AtomicWriteKeepsModeFollowsLinksAndLeavesNoTemporary) {
  write("target.txt", "old");
  // The mode is set explicitly so that the check does not depend on the umask; a new file put in
  // the old one's place would not have it by itself.
  ASSERT_EQ(::chmod(QFile::encodeName(path("target.txt")).constData(), 0640), 0);
  ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
  ASSERT_TRUE(platform::writeFileAtomically(path("link.txt"), "new"));
  EXPECT_EQ(read("target.txt"), "new");
  EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());  // the link stays a link
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path("target.txt")).constData(), &info), 0);
  // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
  // sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), (QStringList{"link.txt", "target.txt"}));

  // A write that fails (the folder is gone) or is cancelled leaves nothing.
  QString error;
  EXPECT_FALSE(platform::writeFileAtomically(path("gone/x.txt"), "x", &error));
  EXPECT_FALSE(error.isEmpty());
  {
    // The scope ends without a commit, which cancels the write: the half-written temporary goes
    // and the target still holds "new".
    platform::AtomicFile file(path("target.txt"));
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(QFileInfo(file.temporaryPath()).fileName().startsWith(".moravel3d~"));
    file.device().write("half");
  }
  EXPECT_EQ(read("target.txt"), "new");
  EXPECT_EQ(names(), (QStringList{"link.txt", "target.txt"}));
}

// Temporaries whose writer is gone are removed at the next write in the folder;
// a live writer's and anything not of our pattern stay.
TEST_F(FileIo, StaleTemporariesAreCleanedAtTheNextWrite) {
  // Ten minutes back. The dead and the live writer's files both get this time, so only the process
  // number tells them apart; the fresh file has the dead number and is kept for its age alone.
  const QDateTime old = QDateTime::currentDateTime().addSecs(-600);
  const QString dead = ".moravel3d~2147483647~abcdefgh.tmp";  // no such process
  const QString live = QString(".moravel3d~%1~abcdefgh.tmp").arg(::getpid());
  const QString fresh = ".moravel3d~2147483647~freshone.tmp";  // just made: maybe still wanted
  for (const QString& name :
       {dead, live, fresh, QString(".moravel3d-notes.tmp"), QString("part.vrn.tmp")})
    write(name, "x");
  // The times are set after all files are written, since writing would bring them up to date
  // again.
  for (const QString& name : {dead, live}) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(platform::writeFileAtomically(path("part.vrn"), "data"));
  // Five files were there and "part.vrn" is added; only the dead writer's is gone, so five remain.
  QStringList kept{fresh, live, ".moravel3d-notes.tmp", "part.vrn", "part.vrn.tmp"};
  kept.sort();
  EXPECT_EQ(names(), kept);
}

}  // namespace
