#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

#include "data_file_test_support.h"
#include "files/capture_journal.h"
#include "files/data_file_lines.h"
#include "files/data_file_reader.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/test_paths.h"

namespace {

using namespace datafiletest;
using platform::MessageBoxRecord;

// The point indexes of a buffer text, in order.
std::vector<uint32_t> pointIndexes(const QString& text) {
  std::vector<uint32_t> out;
  for (const QString& line : text.split(u'\n')) {
    const files::DataFileLine kind = files::classifyLine(line);
    if (kind.kind == files::LineKind::Point && kind.valid && !line.trimmed().isEmpty())
      out.push_back(kind.index);
  }
  return out;
}

// A data file, a buffer around it and the program's journalling on.
struct Session {
  SettingsRecord settings = millimetreSettings();
  files::DataBufferState state;
  FakeHost host;
  files::DataFile file{state, settings, host};
  Session() {
    host.file = &file;
    file.startJournal(false);
  }
};

// Answers the recovery question with `answer` and notes every box.
struct Answers {
  std::vector<QString> texts;
  explicit Answers(int answer) {
    platform::setMessageBoxResponder([this, answer](const MessageBoxRecord& box) {
      texts.push_back(box.text);
      return box.text.contains(QStringLiteral("unsaved session")) ? answer : int(platform::IDOK);
    });
  }
  ~Answers() { platform::setMessageBoxResponder({}); }
};

QString headerOnlyFile(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("PART.VRN"));
  writeBytes(path, crlf({files::headerLineFor(millimetreSettings())}));
  return path;
}

// The child is killed at a random moment; then the file is opened as the
// program would and its journal restored. Every point the child showed is
// back, in order, none twice; beyond them at most the one batch that was
// journalled but not yet reported. The file itself is always whole.
void soak(int runs) {
  QTemporaryDir dir;
  const QString path = headerOnlyFile(dir);
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> delay(5, 120);
  std::vector<uint32_t> expected;
  int restoredPoints = 0;
  for (int run = 0; run < runs; ++run) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QDir(testsupport::binDir()).filePath(QStringLiteral("journal_capture_child")),
                {path, QString::number(run + 1)});
    ASSERT_TRUE(child.waitForReadyRead(10000)) << "run " << run;
    QThread::msleep(unsigned(delay(random)));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before the kill";
    // Only whole reports count: the last one may have been cut by the kill.
    const QList<QByteArray> reports = child.readAllStandardOutput().split('\n');
    for (qsizetype i = 0; i + 1 < reports.size(); ++i) {
      if (!reports[i].startsWith("SHOWN")) continue;
      for (const QByteArray& n : reports[i].mid(6).split(' ')) expected.push_back(n.toUInt());
    }

    const QByteArray onDisk = readBytes(path);
    ASSERT_TRUE(onDisk.endsWith("\r\n")) << "the file was cut in run " << run;

    Answers answers(platform::IDYES);
    Session session;
    ASSERT_TRUE(session.file.openDataFile(path));
    const std::vector<uint32_t> restored = pointIndexes(session.host.text());
    ASSERT_GE(restored.size(), expected.size()) << "run " << run;
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), restored.begin())) << "run " << run;
    ASSERT_LE(restored.size() - expected.size(), 20u) << "run " << run;
    for (size_t i = 1; i < restored.size(); ++i)
      ASSERT_EQ(restored[i], restored[i - 1] + 1) << "index " << restored[i] << " in run " << run;
    restoredPoints +=
        int(restored.size() - pointIndexes(files::parseDataFileBytes(onDisk).text).size());
    expected = restored;
    // Saved, the journal is gone and the next run starts from the file.
    ASSERT_TRUE(session.file.writeDataFile());
    ASSERT_FALSE(QFile::exists(files::journalPathFor(path)));
    if (expected.size() > 8000) {
      writeBytes(path, crlf({files::headerLineFor(millimetreSettings())}));
      expected.clear();
    }
  }
  std::printf("journal soak: %d runs killed, %d points restored from journals\n", runs,
              restoredPoints);
}

TEST(CaptureJournal, EveryPointShownBeforeAKillIsRestoredOnce) {
  const int runs = qEnvironmentVariableIntValue("MORAVEL_JOURNAL_SOAK_RUNS");
  soak(runs > 0 ? runs : 12);
}

TEST(CaptureJournal, DeclinedRestoreKeepsTheJournalAside) {
  QTemporaryDir dir;
  const QString path = headerOnlyFile(dir);
  {
    Session first;
    ASSERT_TRUE(first.file.openDataFile(path));
    const files::PointValues v{1, 2, 3, 0, 0, 0, 0, 0};
    first.file.appendPoint(v);
    first.file.appendPoint(v);
    first.file.appendRemark(QStringLiteral("edge"), std::nullopt);
    // A forced end with undecided points keeps the journal, as a kill does.
  }
  const QByteArray journal = readBytes(files::journalPathFor(path));
  ASSERT_TRUE(journal.contains("FILE " + path.toUtf8()));
  ASSERT_TRUE(journal.contains("UNIT mm"));

  Answers answers(platform::IDNO);
  Session second;
  ASSERT_TRUE(second.file.openDataFile(path));
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_TRUE(
      answers.texts[0].contains(QStringLiteral("recovered 2 points from an unsaved session")));
  EXPECT_EQ(pointIndexes(second.host.text()).size(), 0u);
  EXPECT_FALSE(second.state.dataFileModified);
  const QStringList aside =
      QDir(dir.path()).entryList({QStringLiteral("PART.VRN.journal.declined-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(answers.texts[1].contains(aside[0]));
  EXPECT_EQ(readBytes(dir.filePath(aside[0])), journal);

  // The next capture begins a journal of its own; the one set aside stays.
  second.file.appendPoint(files::PointValues{4, 5, 6, 0, 0, 0, 0, 0});
  EXPECT_EQ(readBytes(dir.filePath(aside[0])), journal);
  EXPECT_EQ(files::readJournal(files::journalPathFor(path))->points, 1);
}

TEST(CaptureJournal, UntitledSessionIsOfferedAtStartAndContinues) {
  QTemporaryDir dir;
  platform::setProgramFolderForTests(dir.path());
  {
    Session first;
    first.host.buffer->setText(files::headerLineFor(first.settings) + u'\n');
    first.file.appendPoint(files::PointValues{1, 2, 3, 0, 0, 0, 0, 0});
    first.state.lastPointIndex = 41;
    first.file.appendPoint(files::PointValues{1, 2, 3, 0, 0, 0, 0, 0});
  }
  {
    Answers answers(platform::IDYES);
    SettingsRecord settings = millimetreSettings();
    files::DataBufferState state;
    FakeHost host;
    files::DataFile file(state, settings, host);
    host.file = &file;
    file.newDataFile();
    file.startJournal(true);
    EXPECT_EQ(pointIndexes(host.text()), (std::vector<uint32_t>{1, 42}));
    EXPECT_EQ(state.lastPointIndex, 42u);
    EXPECT_TRUE(state.dataFileModified);
    EXPECT_EQ(host.nextIndex.back(), 43u);
    // Captures after the restore go on in the same journal.
    file.appendPoint(files::PointValues{1, 2, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(files::readJournal(files::journalPathFor(QString()))->points, 3);
    // The operator then discards the buffer: a normal end takes the journal with it.
    answers.texts.clear();
    platform::setMessageBoxResponder([](const MessageBoxRecord&) { return int(platform::IDNO); });
    EXPECT_TRUE(file.confirmSaveChanges());
  }
  EXPECT_FALSE(QFile::exists(files::journalPathFor(QString())));
  platform::setProgramFolderForTests(QString());
}

// A journal cut while its header was written holds no point: Open removes it
// without a question. Anything else at the journal's path is never deleted.
TEST(CaptureJournal, HeaderCutByAKillIsRemovedOtherFilesStay) {
  const struct {
    QByteArray bytes;
    bool removed;
  } cases[] = {
      {"", true},
      {"MORAVEL CAPT", true},
      {"MORAVEL CAPTURE JOURNAL 1\nFILE /x/PART.VRN\nUNIT m", true},
      {"not a journal\n", false},
      {"MORAVEL CAPTURE JOURNALS\n", false},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString path = headerOnlyFile(dir);
    writeBytes(files::journalPathFor(path), c.bytes);
    Answers answers(platform::IDYES);
    Session session;
    ASSERT_TRUE(session.file.openDataFile(path));
    EXPECT_TRUE(answers.texts.empty()) << c.bytes.constData();
    EXPECT_EQ(QFile::exists(files::journalPathFor(path)), !c.removed) << c.bytes.constData();
  }
}

}  // namespace
