/*
 * Drives the data file through opening, saving, taking points and editing, with a fake host in
 * place of the window and scripted answers in place of message boxes and file dialogs. The data
 * file works on the buffer state, the settings and the host that the fixture owns, so a test can
 * change these directly and then read the outcome from them or from the disk. Answers must be
 * queued before the call that asks, in the order in which the questions come.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "config/settings_file.h"
#include "data_file_test_support.h"
#include "files/data_file.h"
#include "platform/paths.h"
#include "platform/registry_key.h"
#include "tests/support/scripted_responders.h"

namespace {

using namespace datafiletest;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

const QString kHeader = "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)";
const QString kInvalid = "Invalid file!";
// The text ends with a blank and a line break; for a named file its path follows there.
const QString kNothingChanged =
    "Nothing has changed in the file.  Do you still wish to save it? \n";

// The line that taking a point with the values 1, 2, 3 and zero angles gives in inches, so it
// serves both as file content and as expected buffer text.
QString pointText(int index) {
  return QString::asprintf("%04d +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000",
                           index);
}

// Keeps the program folder, the registry store and the settings file inside a temporary folder, so
// the tests neither read nor change the user's own.
class DataFileFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(dir_.path() + "/program");
    platform::setProgramFolderForTests(dir_.path() + "/program");
    platform::RegistryKey::useStoreForTests(dir_.path() + "/registry.ini");
    // The variable and the remembered path are cleared, so nothing set outside the test or by an
    // earlier one decides where the settings file lies.
    qunsetenv("DOZAVIVI");
    config::forgetSettingsFilePath();
    // Set here because host_ is constructed before file_, while each needs the other.
    host_.file = &file_;
    // The tests start with a buffer that holds only the header line.
    host_.buffer->setText(kHeader + "\n");
  }
  void TearDown() override {
    // The null strings end the redirection; the temporary folder is gone once the fixture is
    // destroyed.
    platform::setProgramFolderForTests(QString());
    platform::RegistryKey::useStoreForTests(QString());
    config::forgetSettingsFilePath();
  }

  QString path(const QString& name) const { return dir_.path() + "/" + name; }
  // An ASSERT in a helper leaves only the helper, not the test that called it, so after a failure
  // the test goes on with fewer points.
  void takePoints(int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(file_.appendPoint({1, 2, 3, 0, 0, 0, 0, 0}), files::PointResult::Appended);
  }

  QTemporaryDir dir_;
  // Members are constructed in the order of declaration. The settings, the state and the host must
  // therefore stand above file_, which is built from them.
  SettingsRecord settings_ = inchSettings();
  files::DataBufferState state_;
  FakeHost host_;
  files::DataFile file_{state_, settings_, host_};
};

// A null text means that the buffer is not compared, and an empty warning means that no question
// may come. For a refused file the test compares with the state before the call instead of with
// text and lastPointIndex.
struct OpenCase {
  const char* name;
  QByteArray bytes;
  bool ok;
  QString text;  // buffer text after the open
  uint32_t lastPointIndex;
  QString warning;  // the lines split or to be dropped, asked about before the open
};

QString splitWarning(int lines) {
  return QString("%1 line(s) longer than 99 characters were split into lines of their own.")
      .arg(lines);
}
QString droppedWarning(int lines) {
  return QString("%1 line(s) are neither points nor remarks; the next save leaves them out.")
      .arg(lines);
}

// The cases run one after another on the same buffer, so a refused file is tried while the result
// of an earlier case is open, and that result must survive.
TEST_F(DataFileFlow, OpenCases) {
  const QByteArray h = kHeader.toLatin1();
  const QByteArray p3 = pointText(3).toLatin1(), p7 = pointText(7).toLatin1(),
                   p10 = pointText(10).toLatin1();
  const QString headerOnly = kHeader + "\n";
  const QByteArray longLine(150, 'x');
  // 101 pieces of 99 characters and one of a single character. The pieces begin with digits, so
  // they read as points: the first four digits give index 5555, and no line is reported as
  // unreadable.
  const QByteArray hugeLine(10000, '5');
  const OpenCase cases[] = {
      {"CR LF file, highest index wins",
       h + "\r\n" + p3 + "\r\n" + p10 + "\r\n" + p7 + "\r\n",
       true,
       kHeader + "\n" + pointText(3) + "\n" + pointText(10) + "\n" + pointText(7) + "\n",
       10,
       {}},
      {"LF only", h + "\n" + p3 + "\n", true, kHeader + "\n" + pointText(3) + "\n", 3, {}},
      {"last line without a break is taken",
       h + "\r\n" + p7,
       true,
       kHeader + "\n" + pointText(7) + "\n",
       7,
       {}},
      {"deletion lines stay until compaction",
       h + "\r\nREM  DELETE_POINT 2\r\n",
       true,
       kHeader + "\nREM  DELETE_POINT 2\n",
       0,
       {}},
      {"150 characters: 99 and 51", h + "\r\n" + longLine + "\r\n", true,
       kHeader + "\n" + QString(99, 'x') + "\n" + QString(51, 'x') + "\n", 0,
       splitWarning(1) + "\n" + droppedWarning(2)},
      {"10,000 characters: pieces of 99", h + "\n" + hugeLine + "\n", true, QString(), 5555,
       splitWarning(1)},
      {"indexes above 9999: four digits read",
       h + "\r\n12345 x\r\n",
       true,
       kHeader + "\n12345 x\n",
       1234,
       {}},
      {"remarks and headers give no index",
       h + "\r\nREM  FOR_0050 x\r\nIndex 77\r\n",
       true,
       kHeader + "\nREM  FOR_0050 x\nIndex 77\n",
       0,
       {}},
      {"Index without its blank", "Index\r\n" + p3 + "\r\n", false, headerOnly, 0, {}},
      {"first line is a point", p3 + "\r\n" + h + "\r\n", false, headerOnly, 0, {}},
      {"empty file", "", false, headerOnly, 0, {}},
      {"binary garbage", QByteArray("\x00\xff\x13\x10\x0d\x0a\x80", 7), false, headerOnly, 0, {}},
      {"garbage after the header is kept byte for byte",
       h + "\r\n" + QByteArray("\x00\xff\x80 bin\r\n", 9), true,
       kHeader + "\n" + QString::fromLatin1(QByteArray("\x00\xff\x80 bin", 7)) + "\n", 0,
       droppedWarning(1)},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("in.vrn"), c.bytes);
    // Taken before the call, because a refused file must leave each of these values as it was.
    const QString textBefore = host_.text(), nameBefore = state_.dataFileName;
    const uint32_t lastBefore = state_.lastPointIndex;
    const int closesBefore = host_.closes;
    const size_t indexesBefore = host_.nextIndex.size();
    testsupport::ScriptedMessageBoxes boxes;
    // The warning comes before the buffer changes and needs a Yes, or the open would end there.
    if (!c.warning.isEmpty())
      boxes.answer(IDYES, path("in.vrn") + ":\n" + c.warning + "\n\nOpen it anyway?");
    if (!c.ok) boxes.answer(IDOK, kInvalid);
    EXPECT_EQ(file_.openDataFile(path("in.vrn")), c.ok);
    EXPECT_FALSE(state_.dataFileModified);
    if (c.ok) {
      if (!c.text.isNull()) {
        EXPECT_EQ(host_.text(), c.text);
      }
      EXPECT_EQ(state_.lastPointIndex, c.lastPointIndex);
      EXPECT_EQ(state_.dataFileName, path("in.vrn"));
      // The host is told the index of the next point, one more than the highest one in the file.
      EXPECT_EQ(host_.nextIndex.back(), c.lastPointIndex + 1);
      EXPECT_EQ(host_.caption, "Data File - " + path("in.vrn"));
    } else {
      // Refused before anything changed: the buffer that was open stays.
      EXPECT_EQ(boxes.records()[0].caption, "Open File");
      EXPECT_EQ(host_.text().toStdString(), textBefore.toStdString());
      EXPECT_EQ(state_.dataFileName.toStdString(), nameBefore.toStdString());
      EXPECT_EQ(state_.lastPointIndex, lastBefore);
      EXPECT_EQ(host_.closes, closesBefore);
      EXPECT_EQ(host_.nextIndex.size(), indexesBefore);
    }
  }
  // The 10,000-character line arrived as 102 lines of at most 99 characters.
  writeBytes(path("in.vrn"), h + "\n" + hugeLine + "\n");
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(IDYES);
  ASSERT_TRUE(file_.openDataFile(path("in.vrn")));
  const QStringList lines = host_.text().split('\n');
  // The header, the 102 pieces and the empty string behind the last line break.
  EXPECT_EQ(lines.size(), 1 + 102 + 1);
  EXPECT_EQ(lines[101].size(), 99);
  EXPECT_EQ(lines[102].size(), 1);
}

// The save question still comes first; an invalid file then leaves the
// measured points where they are, still unsaved.
TEST_F(DataFileFlow, AnInvalidFileLeavesTheCurrentBufferAndItsPoints) {
  takePoints(2);
  const QString before = host_.text();
  writeBytes(path("bad.vrn"), pointText(1).toLatin1() + "\r\n");
  for (const char* name : {"gone.vrn", "bad.vrn"}) {
    SCOPED_TRACE(name);
    // Each file gets its own script: first the save question, answered No, then the refusal.
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(IDNO, "Save current changes? ");
    boxes.answer(IDOK, kInvalid);
    EXPECT_FALSE(file_.openDataFile(path(name)));
    EXPECT_EQ(host_.text(), before);
    EXPECT_TRUE(state_.dataFileModified);
    EXPECT_EQ(state_.lastPointIndex, 2u);
    EXPECT_EQ(host_.closes, 0);
  }
}

// A file whose header names the other unit: Yes mixes (the operator's unit
// stays), No has the controller change to the file's unit.
TEST_F(DataFileFlow, OpenOfAFileInTheOtherUnitAsksWhetherToMix) {
  const QString mmHeader = "Index     Xmm        Ymm        Zmm     A(deg)     B(deg)     C(deg)";
  writeBytes(path("mm.vrn"), mmHeader.toLatin1() + "\r\n" + pointText(4).toLatin1() + "\r\n");
  writeBytes(path("inch.vrn"), kHeader.toLatin1() + "\r\n");
  const QString question = "Do you wish to mix units\nin the same file?";
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(IDYES, question);
    EXPECT_TRUE(file_.openDataFile(path("mm.vrn")));
    EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
    EXPECT_EQ(boxes.records()[0].flags, unsigned(platform::MB_YESNO | platform::MB_ICONQUESTION));
    // After Yes the host is not asked to change the unit, although the file is in millimetres.
    EXPECT_TRUE(host_.unitsChosen.empty());
    EXPECT_EQ(state_.lastPointIndex, 4u);
  }
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(IDNO, question);
    EXPECT_TRUE(file_.openDataFile(path("mm.vrn")));
    // True stands for millimetres. The host keeps its list over the whole test, so the later
    // change to inches appears as a second entry, false.
    EXPECT_EQ(host_.unitsChosen, std::vector<bool>{true});
    EXPECT_EQ(host_.text(), mmHeader + "\n" + pointText(4) + "\n");
  }
  // The same unit asks nothing; neither does a millimetre file in millimetres.
  EXPECT_TRUE(file_.openDataFile(path("inch.vrn")));
  // Changed in place, without a new data file: the next open must compare the file's header with
  // the settings as they are now.
  settings_ = millimetreSettings();
  EXPECT_TRUE(file_.openDataFile(path("mm.vrn")));
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(IDNO, question);
    EXPECT_TRUE(file_.openDataFile(path("inch.vrn")));
    EXPECT_EQ(host_.unitsChosen, (std::vector<bool>{true, false}));
  }
}

// Split and unreadable lines are said before the buffer changes; No keeps it.
TEST_F(DataFileFlow, OpenReportsSplitAndDroppedLinesFirst) {
  // Written straight to the buffer, this text does not count as unsaved, so the first question is
  // the one about the lines and not the save question.
  host_.buffer->setText(kHeader + "\n" + pointText(1) + "\n");
  const QString before = host_.text();
  // Two lines are split: 150 characters into 99 and 51, and the point with its 120 blanks. Three
  // are unreadable: both pieces of the first line and "not a point". The blank rest of the point
  // line is not counted.
  writeBytes(path("long.vrn"), kHeader.toLatin1() + "\r\n" + QByteArray(150, 'y') +
                                   "\r\nnot a point\r\n" + pointText(4).toLatin1() +
                                   QByteArray(120, ' ') + "\r\n");
  const QString question =
      path("long.vrn") + ":\n" + splitWarning(2) + "\n" + droppedWarning(3) + "\n\nOpen it anyway?";
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(IDNO, question);
  EXPECT_FALSE(file_.openDataFile(path("long.vrn")));
  EXPECT_EQ(host_.text(), before);
  EXPECT_EQ(host_.closes, 0);
  EXPECT_EQ(boxes.records()[0].caption, "Open File");
  boxes.answer(IDYES, question);
  EXPECT_TRUE(file_.openDataFile(path("long.vrn")));
  EXPECT_EQ(state_.lastPointIndex, 4u);
  // The header, two pieces, "not a point" and the two parts of the point line: six lines.
  EXPECT_EQ(host_.text().count('\n'), 6);
}

// A FIFO would block the read and a device never ends: both are refused
// before they are opened, also behind a link.
TEST_F(DataFileFlow, OpenRefusesFifosAndDevices) {
  ASSERT_EQ(::mkfifo(path("pipe.vrn").toLocal8Bit().constData(), 0600), 0);
  // A link to a device has an ordinary file name, so the type must be taken from the target.
  ASSERT_TRUE(QFile::link("/dev/zero", path("zero.vrn")));
  for (const char* name : {"pipe.vrn", "zero.vrn"}) {
    SCOPED_TRACE(name);
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(IDOK, kInvalid);
    EXPECT_FALSE(file_.openDataFile(path(name)));
    // The buffer still holds only the header line from the setup.
    EXPECT_EQ(host_.text(), kHeader + "\n");
  }
}

TEST_F(DataFileFlow, OpenAsksFirstAndCancelKeepsEverything) {
  takePoints(2);
  const QString before = host_.text();
  testsupport::ScriptedMessageBoxes boxes;
  testsupport::ScriptedFileDialogs dialogs;
  // Cancel at the save question ends the open before a file dialog appears; the first dialog
  // recorded below belongs to the second call.
  boxes.answer(IDCANCEL, "Save current changes? ");
  EXPECT_FALSE(file_.openDataFile());
  // No: the dialog opens; its Cancel keeps the buffer and its modified flag.
  boxes.answer(IDNO);
  dialogs.answer(std::nullopt);
  EXPECT_FALSE(file_.openDataFile());
  EXPECT_EQ(host_.text(), before);
  // The No given to the save question is not remembered: the points still count as unsaved, and
  // the next open asks again.
  EXPECT_TRUE(state_.dataFileModified);
  EXPECT_EQ(dialogs.records()[0].request.title, "Open File");
  EXPECT_EQ(dialogs.records()[0].request.filters, QStringList{"Vrn Files(*.vrn)"});
  // No, then a file: the old buffer closes without a second question.
  writeBytes(path("other.vrn"), kHeader.toLatin1() + "\r\n");
  boxes.answer(IDNO);
  dialogs.answer(path("other.vrn"));
  EXPECT_TRUE(file_.openDataFile());
  // One question for each of the three calls.
  EXPECT_EQ(boxes.records().size(), 3u);
}

// Points 1, 2 and 3 are taken, then 2 again, so the buffer holds 1, 2, 3, 2. The file must hold 1,
// 2, 3, which shows that saving compacts first.
TEST_F(DataFileFlow, SaveAsCompactsAndWritesCrLfWithForcedExtension) {
  settings_ = millimetreSettings();
  // A new file is begun after the change of unit, so the header line is the one for millimetres.
  file_.newDataFile();
  takePoints(3);
  ASSERT_TRUE(file_.applyNextIndexField("2"));
  takePoints(1);
  // The index of the last point taken, not the highest in the buffer.
  EXPECT_EQ(state_.lastPointIndex, 2u);
  // The folder name contains a dot. The extension must be looked for in the file name alone, or
  // "data.old/part" would seem to have one already.
  ASSERT_TRUE(QDir().mkpath(path("data.old")));
  testsupport::ScriptedFileDialogs dialogs;
  dialogs.answer(path("data.old/part"));
  // The buffer has no name yet, so a plain save has to ask for one.
  EXPECT_TRUE(file_.saveDataFile());
  // The hold is released exactly once.
  EXPECT_EQ(host_.holds, 1);
  EXPECT_EQ(host_.restores, 1);
  EXPECT_EQ(state_.dataFileName, path("data.old/part.VRN"));
  EXPECT_EQ(host_.caption, "Data File - " + path("data.old/part.VRN"));
  EXPECT_FALSE(state_.dataFileModified);
  // In millimetres the coordinates have five digits before the point and three after it, against
  // four and four in inches; the angles keep four and four.
  const QString p = "+00001.000 +00002.000 +00003.000 +0000.0000 +0000.0000 +0000.0000";
  EXPECT_EQ(readBytes(path("data.old/part.VRN")),
            crlf({files::headerLine("mm", false), "0001 " + p, "0002 " + p, "0003 " + p}));
  // The folder became DATA_PATH and the settings file was written.
  EXPECT_EQ(QString::fromLatin1(settings_.user.dataPath.c_str()), path("data.old"));
  EXPECT_TRUE(readBytes(config::settingsFilePath())
                  .contains("DATA_PATH=" + path("data.old").toLatin1() + "\r\n"));
}

// Before any file was saved (DATA_PATH empty) the dialogs start in the
// documents folder; afterwards in the folder of the last saved file.
TEST_F(DataFileFlow, FileDialogsStartInTheDocumentsFolderUntilAFileWasSaved) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Kept so that the tests that follow get the real home folder back.
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.path().toLocal8Bit());
  QDir(home.path()).mkpath("Documents");
  qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toLocal8Bit());
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Confirms that the changed environment took effect; otherwise the later comparison would be
  // with the user's own documents folder.
  EXPECT_TRUE(documents.startsWith(home.path())) << documents.toStdString();
  takePoints(1);
  testsupport::ScriptedFileDialogs dialogs;
  testsupport::ScriptedMessageBoxes boxes;
  dialogs.answer(path("first"));
  EXPECT_TRUE(file_.saveDataFile());
  dialogs.answer(std::nullopt);
  EXPECT_FALSE(file_.openDataFile());
  // Put back before the ASSERT below, which would leave the test at once if it failed.
  qputenv("HOME", oldHome);
  qunsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_EQ(dialogs.records().size(), 2u);
  EXPECT_EQ(dialogs.records()[0].request.initialFolder.toStdString(), documents.toStdString());
  // The file "first" was saved directly in the temporary folder, so that is where the next dialog
  // starts.
  EXPECT_EQ(dialogs.records()[1].request.initialFolder.toStdString(), dir_.path().toStdString());
}

// A No to replacing the file leads back to the dialog, with the refused name filled in; only a No
// to the first question ends the save.
TEST_F(DataFileFlow, SaveAsQuestionsAndTheExistingVrnName) {
  testsupport::ScriptedMessageBoxes boxes;
  testsupport::ScriptedFileDialogs dialogs;
  // Only the header: "Nothing has changed ..." first.
  boxes.answer(IDNO, kNothingChanged);
  EXPECT_FALSE(file_.saveDataFileAs());
  takePoints(1);
  writeBytes(path("part.vrn"), "old");
  dialogs.answer(path("part.vrn"));
  boxes.answer(IDNO, "This file already exists.\n\nReplace existing file?\n" + path("part.vrn"));
  dialogs.answer(path("part.vrn"));
  boxes.answer(IDYES);
  EXPECT_TRUE(file_.saveDataFileAs());
  EXPECT_EQ(dialogs.records()[1].request.initialName, path("part.vrn"));
  // Record 0 is the question about the unchanged buffer, so record 1 is the first one about
  // replacing the file. Its second button, No, is the default.
  EXPECT_EQ(boxes.records()[1].caption, "Save File");
  EXPECT_EQ(boxes.records()[1].flags,
            unsigned(platform::MB_YESNO | platform::MB_DEFBUTTON2 | platform::MB_ICONEXCLAMATION));
  // The lower-case name is the file written; no second file beside it.
  EXPECT_EQ(state_.dataFileName, path("part.vrn"));
  EXPECT_TRUE(readBytes(path("part.vrn")).startsWith(kHeader.toLatin1() + "\r\n0001 "));
  EXPECT_FALSE(QFileInfo::exists(path("part.VRN")));
  // Save of an unchanged named file asks; No writes nothing.
  boxes.answer(IDNO, kNothingChanged + path("part.vrn"));
  EXPECT_FALSE(file_.saveDataFile());
}

TEST_F(DataFileFlow, AFailedWriteKeepsBufferFileAndQuestion) {
  takePoints(2);
  writeBytes(path("keep.VRN"), "the old file");
  state_.dataFileName = path("keep.VRN");
  const QString buffer = host_.text();
  // Three ways to fail: a folder that does not exist, a file system that accepts no new files, and
  // a path that runs through a regular file.
  const QString targets[] = {path("vanished/part.VRN"), "/proc/moravel-test.VRN",
                             path("keep.VRN/part.VRN")};
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    testsupport::ScriptedMessageBoxes boxes;
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer(target);
    boxes.answer(IDOK, "Cannot write to " + target + ".");
    EXPECT_FALSE(file_.saveDataFileAs());
    EXPECT_TRUE(state_.dataFileModified);
    // The name changes only after a successful write, so the buffer still belongs to the old file.
    EXPECT_EQ(state_.dataFileName, path("keep.VRN"));
    EXPECT_EQ(boxes.records()[0].caption, "Error");  // the system default
    // Exit, New and Open do not go on after a failed write.
    state_.dataFileName = target;
    // Two pairs of answers, one for each of the two calls below: Yes to saving, then OK to the
    // error.
    for (int ask = 0; ask < 2; ++ask) {
      boxes.answer(IDYES, "Save current changes? " + target);
      boxes.answer(IDOK, "Cannot write to " + target + ".");
    }
    // False tells the caller to stop. Going on after the failed write would lose the points.
    EXPECT_FALSE(file_.confirmSaveChanges());
    EXPECT_FALSE(file_.newDataFile());
    // Back to the old name, which the next round expects to find unchanged.
    state_.dataFileName = path("keep.VRN");
    EXPECT_EQ(host_.text(), buffer);
  }
  EXPECT_EQ(readBytes(path("keep.VRN")), "the old file");
}

TEST_F(DataFileFlow, NextIndexFieldAndThePointLimit) {
  // With 7 as the last index, "8" is already the next one, so entering it changes nothing. The
  // other entries are zero, empty, not a number, above 9999 or too large for 32 bits.
  state_.lastPointIndex = 7;
  for (const char* ignored : {"0", "", "abc", "10000", "8", "99999999999"})
    EXPECT_FALSE(file_.applyNextIndexField(ignored)) << ignored;
  EXPECT_EQ(state_.lastPointIndex, 7u);
  // Leading zeros are accepted and the number is read as decimal: the next point gets index 42.
  EXPECT_TRUE(file_.applyNextIndexField("0042"));
  takePoints(1);
  EXPECT_TRUE(host_.text().endsWith(
      "\n0042 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\n"));
  EXPECT_TRUE(file_.applyNextIndexField("9999"));
  takePoints(1);
  const QString full = host_.text();
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(IDOK, "You have reached the limit\n of 9999 points in one file.");
  // Point 9999 itself is still taken; the one after it is refused with a message, and neither the
  // buffer nor the last index changes.
  EXPECT_EQ(file_.appendPoint({}), files::PointResult::LimitReached);
  EXPECT_EQ(boxes.records()[0].flags, unsigned(platform::MB_ICONSTOP));
  EXPECT_EQ(host_.holds, 1);
  EXPECT_EQ(host_.text(), full);
  EXPECT_EQ(state_.lastPointIndex, 9999u);
}

// A save is due when the last index is at least five beyond the mark, and the mark then moves up
// to that index.
TEST_F(DataFileFlow, AutoSaveEveryFivePoints) {
  settings_.user.autoSave = 5;
  state_.dataFileName = path("auto.VRN");
  std::vector<int> savedAfter;
  for (int i = 1; i <= 16; ++i) {
    takePoints(1);
    if (file_.autoSaveIfDue()) savedAfter.push_back(i);
  }
  EXPECT_EQ(savedAfter, (std::vector<int>{5, 10, 15}));
  // The last save came after point 15, so the file has the header and 15 points; point 16 is only
  // in the buffer.
  EXPECT_EQ(readBytes(path("auto.VRN")).count("\r\n"), 16);
  // Untitled: the Save As dialog comes; a cancel still moves the mark.
  state_.dataFileName.clear();
  testsupport::ScriptedFileDialogs dialogs;
  dialogs.answer(std::nullopt);
  // Points 17 to 20 bring the distance from the mark at 15 to five, so a save is due again.
  takePoints(4);
  EXPECT_FALSE(file_.autoSaveIfDue());
  // If a cancel left the mark at 15, the dialog would come back after every further point.
  EXPECT_EQ(state_.autoSaveMark, 20u);
}

// The header line can be rewritten only while the buffer holds no points, because existing points
// were written under the old one.
TEST_F(DataFileFlow, RemarkDeletionAndHeaderRefresh) {
  EXPECT_TRUE(file_.refreshHeaderLine());
  settings_.user.optionPort = 1;
  EXPECT_TRUE(file_.refreshHeaderLine());
  EXPECT_EQ(host_.text(), files::headerLine("\" ", true) + "\n");
  settings_.user.optionPort = 0;
  EXPECT_TRUE(file_.refreshHeaderLine());
  takePoints(4);
  EXPECT_FALSE(file_.refreshHeaderLine());
  EXPECT_TRUE(file_.appendRemark("first", std::nullopt));
  // With an index the remark names that point, here 5, which is not taken yet; without one it gets
  // 9999.
  EXPECT_TRUE(file_.appendRemark("fifth", QString("5")));
  EXPECT_FALSE(file_.deletePoints("-5"));
  EXPECT_TRUE(file_.deletePoints("2-3"));
  QStringList expected{
      kHeader, pointText(1), pointText(4), "REM  FOR_9999 first", "REM  FOR_0005 fifth", ""};
  EXPECT_EQ(host_.text().split('\n'), expected);
  EXPECT_TRUE(state_.dataFileModified);
}

}  // namespace
