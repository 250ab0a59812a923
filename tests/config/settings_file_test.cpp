/*
 * Checks how the settings file is found, read, corrected and written back. resetSettings() starts
 * from the defaults, applies the lines of the file and then rules that tie fields together;
 * writeSettings() puts the record back as text, with one value kept in the registry. A table of
 * small files runs through the whole circle, while the other tests cover the choice of folder,
 * carrying over older settings, damaged or special files, and writes that fail. The file's path is
 * remembered once it has been worked out, so a test that changes the environment has to call
 * forgetSettingsFilePath() before the change counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/settings_file.h"
#include "platform/paths.h"
#include "platform/registry_key.h"
#include "tests/support/test_paths.h"
#include "tests/support/record_diff.h"

namespace {

// Every case gets its own program folder, registry store and no DOZAVIVI.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Program folder, registry store and remembered path are shared by the whole process, so each is
  // set here and put back in TearDown. The path is forgotten last, once everything it depends on
  // is in place.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    programDir_ = dir_.path() + "/program";
    ASSERT_TRUE(QDir().mkpath(programDir_));
    platform::setProgramFolderForTests(programDir_);
    platform::RegistryKey::useStoreForTests(dir_.path() + "/registry.ini");
    qunsetenv("DOZAVIVI");
    config::forgetSettingsFilePath();
  }
  void TearDown() override {
    qunsetenv("DOZAVIVI");
    platform::setProgramFolderForTests(QString());
    platform::RegistryKey::useStoreForTests(QString());
    config::forgetSettingsFilePath();
  }

  QString iniPath() const { return programDir_ + "/vostrane.ini"; }

  // Returns void because the ASSERT macros need it; a failure ends this helper, not the test that
  // called it.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // A file that cannot be opened reads as empty, so a test comparing two files has to make sure
  // that the expected one is not empty.
  static QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  SettingsRecord loadFrom(const QByteArray& text) {
    writeFile(iniPath(), text);
    SettingsRecord s;
    config::resetSettings(s);
    return s;
  }

  QTemporaryDir dir_;
  QString programDir_;
};

// The after-read rules are applied here as well, because a loaded record has been through them
// too. Expected records are built by editing this one.
SettingsRecord defaults() {
  SettingsRecord s;
  config::setDefaultSettings(s);
  config::applyAfterReadRules(s);
  return s;
}

struct FileCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::function<void(SettingsRecord&)> expect;  // edits the defaults into the expected record
  const char* writtenLine;                      // a line the file must hold when written back
};

// 212 characters: well over the 84 at which other lines are cut, but within the 255 that the
// record holds.
const std::string kLongFolder = "/data/" + std::string(200, 'p') + "/parts";

const FileCase kFileCases[] = {
    {"SevenDataBitsGiveEvenParity", "DATA=7\nPARITY=none\n",
     [](SettingsRecord& s) {
       // Seven data bits force even parity, although the file asks for none.
       s.user.dataBits = 7;
       s.user.parity = 'e';
     },
     "DATA=7\r\nPARITY=even\r\n"},
    {"OtherDataBitsGiveEightWithoutParity", "DATA=9\r\nPARITY=odd\r\n",
     [](SettingsRecord& s) { s.user.dataBits = 8; }, "DATA=8\r\nPARITY=none\r\n"},
    {"TriggerModeFromFileIsReplaced", "TRIGGER_MODE=2\n", [](SettingsRecord&) {},
     "TRIGGER_MODE=0\r\n"},
    {"TriggerModeFollowsOptionPort", "TRIGGER_MODE=2\nOPTIONS_PORT=1\n",
     [](SettingsRecord& s) {
       // The trigger mode comes from the options port, not from the file: port 1 gives K, written
       // as 1, and the 2 in the file has no effect.
       s.user.optionPort = 1;
       s.modes.triggerMode = TriggerMode::K;
       s.modes.requestedTriggerMode = TriggerMode::K;
     },
     "TRIGGER_MODE=1\r\n"},
    {"UnknownFontSizeBecomesTwelve", "EDIT_FONT_SIZE=11\n", [](SettingsRecord&) {},
     "EDIT_FONT_SIZE=12\r\n"},
    {"KnownFontSizeIsKept", "EDIT_FONT_SIZE=15\n",
     [](SettingsRecord& s) { s.user.bufferFontSize = 15; }, "EDIT_FONT_SIZE=15\r\n"},
    {"RangeNumberAtLeastOneAndIncrementPositive",
     "LOCKED_PLANE_RANGE_NUMBER=0\nLOCKED_PLANE_INCREMENT=-0.5\nLOCKED_PLANE_RANGE_BEGIN=2\n",
     [](SettingsRecord& s) {
       // The number 0 is raised to 1 and the increment loses its sign. A range of one value ends
       // where it begins, at 2.
       s.user.increment = 0.5f;
       s.user.rangeBegin = 2.0f;
       s.user.rangeEnd = 2.0f;
     },
     "LOCKED_PLANE_INCREMENT=0.500000\r\n"},
    {"RangeEndFollowsBeginNumberIncrement",
     "LOCKED_PLANE_RANGE_NUMBER=3\nLOCKED_PLANE_INCREMENT=-0.5\nLOCKED_PLANE_RANGE_BEGIN=2\n",
     [](SettingsRecord& s) {
       // The end is begin plus (number - 1) times increment: 2 + 2 * 0.5 = 3.
       s.user.rangeNumber = 3;
       s.user.increment = 0.5f;
       s.user.rangeBegin = 2.0f;
       s.user.rangeEnd = 3.0f;
     },
     "LOCKED_PLANE_RANGE_NUMBER=3\r\n"},
    {"KeysCompareExactly", "port=5\nPORT =6\n PORT=7\nBAUD\n", [](SettingsRecord&) {},
     "PORT=1\r\n"},
    {"ValuesThatDoNotParseChangeNothing",
     "BAUD=fast\nSOUND=ON\nALARM_SOUND=yes\nLOCKED_PLANE_VEC=1,2\nSTREAM=\n",
     [](SettingsRecord&) {}, "BAUD=9600\r\n"},
    {"PortTakesTheFirstNumberAndLastKeyWins", "PORT=3 4\nBAUD=19200\nBAUD=38400\nSOUND=on\n",
     [](SettingsRecord& s) {
       // "3 4" gives 3, and the second BAUD line replaces the first. The lower-case "on" is
       // accepted here, while the row above shows that "ON" is not.
       s.user.port = 3;
       s.user.baud = 38400;
       s.user.sound = 1;
     },
     "PORT=3\r\nBAUD=38400\r\n"},
    {"DataPathWithBlanksIsReadWhole", "DATA_PATH=/home/op/my parts/run 1 \r\n",
     [](SettingsRecord& s) { s.user.dataPath = "/home/op/my parts/run 1 "; },
     "DATA_PATH=/home/op/my parts/run 1 \r\n"},
    {"LongDataPathIsKeptWhole", "DATA_PATH=" + kLongFolder + "\nFORMAT=4\n",
     [](SettingsRecord& s) {
       s.user.dataPath = kLongFolder;
       // The line after the long path is still read as its own key, so the path line was consumed
       // to its end.
       s.user.format = 4;
     },
     nullptr},
    {"DataPathLongerThanTheRecordIsCut", "DATA_PATH=" + std::string(300, 'q') + "FORMAT=4\n",
     [](SettingsRecord& s) { s.user.dataPath = std::string(255, 'q'); }, nullptr},
    // 84 characters "FORMAT=000...02", then 16 more read as a line of their own.
    {"LongLineIsCutAfter84Characters",
     "FORMAT=" + std::string(76, '0') + "2" + "AUTOSAVE=25     \n",
     [](SettingsRecord& s) {
       // The key's 7 characters, 76 zeros and the 2 make up the 84, so the value still reads as 2.
       // The remainder starts exactly at AUTOSAVE and counts as a new line.
       s.user.format = 2;
       s.user.autoSave = 25;
     },
     "AUTOSAVE=25\r\n"},
    {"UserPlaneColumnsAndTranslation",
     "LOCKED_PLANE_VEC=1.5,-2,3\nLOCKED_PLANE_MAT1=1,0,0\nLOCKED_PLANE_MAT2=0,0,1\n"
     "LOCKED_PLANE_MAT3=0,-1,0\n",
     [](SettingsRecord& s) {
       // The MAT lines are columns, not rows: LOCKED_PLANE_MAT2 fills column 1, counting from 0.
       s.user.userPlane.translation = {1.5, -2, 3};
       setColumn(s.user.userPlane.rotation, 0, {1, 0, 0});
       setColumn(s.user.userPlane.rotation, 1, {0, 0, 1});
       setColumn(s.user.userPlane.rotation, 2, {0, -1, 0});
     },
     "LOCKED_PLANE_VEC=1.500000,-2.000000,3.000000\r\n"
     "LOCKED_PLANE_MAT1=1.000000,0.000000,0.000000\r\n"
     "LOCKED_PLANE_MAT2=0.000000,0.000000,1.000000\r\n"
     "LOCKED_PLANE_MAT3=0.000000,-1.000000,0.000000\r\n"},
    // "%lf" has no width bound: the three-number lines are written whole and
    // read back whole, however long they get.
    {"HugeUserPlaneValuesAreWrittenAndReadWhole",
     "LOCKED_PLANE_VEC=1e50,-1e50,1e70\nLOCKED_PLANE_MAT3=0.5,1e40,-2\n",
     [](SettingsRecord& s) {
       // The first two columns are not in the file and keep their defaults. The expected line
       // below shows every digit of the stored doubles, which is why 1e50 does not end in zeros
       // only.
       s.user.userPlane.translation = {1e50, -1e50, 1e70};
       setColumn(s.user.userPlane.rotation, 2, {0.5, 1e40, -2});
     },
     "\r\nLOCKED_PLANE_VEC=100000000000000007629769841091887003294964970946560.000000,"
     "-100000000000000007629769841091887003294964970946560.000000,"
     "10000000000000000725314363815292351261583744096465219555182101554790400.000000\r\n"},
    {"WindowsTipsAndSwitches",
     "MAIN_WINDOW_LEFT=10\nFILE_WINDOW_BOTTOM=-5\nTIP_DIAMETER_3=0.125\nALARM_SOUND=on\n"
     "DATA_COLLECTION_MODE=2\n",
     [](SettingsRecord& s) {
       s.windows.mainWindowRect.left = 10;
       s.windows.fileWindowRect.bottom = -5;
       // Keys count tips from 1 and the array from 0, so TIP_DIAMETER_3 is index 2.
       s.controller.tipTable.tipDiameters[2] = 0.125f;
       s.user.beepOnCapture = 1;
       s.modes.collectionMode = CollectionMode::lockedPlane;
       // The mode from the file is also the saved one, so both fields change.
       s.modes.savedCollectionMode = CollectionMode::lockedPlane;
     },
     "TIP_DIAMETER_3=0.125000\r\n"},
};

class SettingsFileCases : public SettingsFileTest,
                          public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileCases, ReadsAppliesRulesAndWritesBack) {
  const FileCase& c = GetParam();
  const SettingsRecord s = loadFrom(QByteArray::fromStdString(c.text));
  SettingsRecord expected = defaults();
  c.expect(expected);
  EXPECT_PRED_FORMAT2(testsupport::settingsEqual, s, expected);
  EXPECT_EQ(s.user.dataPath.str(), expected.user.dataPath.str());

  ASSERT_TRUE(config::writeSettings(s));
  const QByteArray written = readFile(iniPath());
  // Rows without a line to look for are checked by the round trip alone.
  if (c.writtenLine) {
    EXPECT_TRUE(written.contains(c.writtenLine)) << written.toStdString();
  }
  // What was written reads back to the same record.
  SettingsRecord again;
  // The second read applies the rules again, so they must leave values that are already corrected
  // as they are.
  config::resetSettings(again);
  EXPECT_PRED_FORMAT2(testsupport::settingsEqual, again, s);
}

// Names each test after its row, so a failure points at the row and not at an index.
INSTANTIATE_TEST_SUITE_P(Lines, SettingsFileCases, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, DefaultFileIsWrittenByteForByte) {
  SettingsRecord s;
  config::resetSettings(s);  // no file, no registry value
  // Without a registry value, closing on loss of focus is on.
  EXPECT_EQ(s.user.closeCommsOutOfFocus, 1);
  ASSERT_TRUE(config::writeSettings(s));
  const QByteArray expected = readFile(testsupport::dataPath("config/default_vostrane.ini"));
  // Guards the comparison: a missing reference file would read as empty.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(readFile(iniPath()).toStdString(), expected.toStdString());
}

// Our own keys follow the documented ones, and only those not at their
// defaults are written.
TEST_F(SettingsFileTest, OwnKeysFollowTheDocumentedOnesWhenChanged) {
  SettingsRecord s;
  config::resetSettings(s);
  s.windows.view3dState = 2;
  // The order is left, top, right, bottom. Left stays 0, its default, so no line for it is
  // expected below.
  s.windows.view3dWindowRect = {0, 40, 500, 440};
  ASSERT_TRUE(config::writeSettings(s));
  const QByteArray expected = readFile(testsupport::dataPath("config/default_vostrane.ini"));
  const QByteArray written = readFile(iniPath());
  ASSERT_TRUE(written.startsWith(expected));
  // Whatever follows the default text must be exactly these lines, in this order.
  EXPECT_EQ(written.mid(expected.size()).toStdString(),
            "VIEW3D_STATE=2\r\nVIEW3D_WINDOW_TOP=40\r\nVIEW3D_WINDOW_BOTTOM=440\r\n"
            "VIEW3D_WINDOW_RIGHT=500\r\n");
  SettingsRecord again;
  config::resetSettings(again);
  EXPECT_TRUE(again == s);
}

TEST_F(SettingsFileTest, DozaviviWinsOverTheProgramFolder) {
  const QString other = dir_.path() + "/elsewhere";
  ASSERT_TRUE(QDir().mkpath(other));
  writeFile(iniPath(), "PORT=4\n");
  writeFile(other + "/vostrane.ini", "PORT=7\n");
  qputenv("DOZAVIVI", other.toLocal8Bit());
  // SetUp has already cleared the path, but forgetting it again after the variable changes makes
  // certain that the new folder is used.
  config::forgetSettingsFilePath();

  SettingsRecord s;
  config::resetSettings(s);
  EXPECT_EQ(s.user.port, 7);
  s.user.port = 9;
  ASSERT_TRUE(config::writeSettings(s));
  EXPECT_TRUE(readFile(other + "/vostrane.ini").startsWith("PORT=9\r\n"));
  // The file in the program folder is neither read nor touched while the variable names another
  // place.
  EXPECT_EQ(readFile(iniPath()), QByteArray("PORT=4\n"));

  // The location is kept for the run, whatever the environment does later.
  qunsetenv("DOZAVIVI");
  EXPECT_EQ(config::settingsFilePath(), other + QDir::separator() + "vostrane.ini");
}

// Settings of an older installation: the first regular vostrane.ini of the
// current folder, beside the program, or beside an older copy's program is
// carried over when the settings file's place has none, and only then.
TEST_F(SettingsFileTest, OlderSettingsAreCarriedOverOnceIntoAnEmptyPlace) {
  const QString current = dir_.path() + "/current";
  const QString older = dir_.path() + "/older/bin";
  ASSERT_TRUE(QDir().mkpath(current) && QDir().mkpath(older));
  // The current folder belongs to the whole process. The Restore object puts it back on every way
  // out, also when an ASSERT returns early.
  const QString home = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(current));
  // The first of the two folders does not exist and must simply be passed over.
  platform::setOlderProgramFoldersForTests({dir_.path() + "/none", older});
  struct Restore {
    QString home;
    ~Restore() {
      QDir::setCurrent(home);
      platform::setOlderProgramFoldersForTests({});
    }
  } restore{home};

  // Nothing anywhere: nothing to do.
  EXPECT_EQ(config::carryOverOlderSettings(), QString());
  EXPECT_FALSE(QFile::exists(iniPath()));

  // An older copy's file; a FIFO in the current folder is passed over, not read.
  writeFile(older + "/vostrane.ini", "PORT=3\r\n");
  // The current folder is looked at first, so the FIFO comes up before the older copy's file.
  // Opening it for reading would wait for a writer that never comes.
  ASSERT_EQ(::mkfifo(QFile::encodeName(current + "/vostrane.ini").constData(), 0600), 0);
  // The result is the path the settings were copied from; an empty string means that nothing was
  // carried over.
  EXPECT_EQ(config::carryOverOlderSettings(), older + "/vostrane.ini");
  EXPECT_EQ(readFile(iniPath()), QByteArray("PORT=3\r\n"));

  // Once there, it is the user's: no second copy, also from another place.
  ASSERT_TRUE(QFile::remove(current + "/vostrane.ini"));
  writeFile(current + "/vostrane.ini", "PORT=5\r\n");
  writeFile(iniPath(), "PORT=8\r\n");
  EXPECT_EQ(config::carryOverOlderSettings(), QString());
  EXPECT_EQ(readFile(iniPath()), QByteArray("PORT=8\r\n"));

  // The current folder comes first.
  ASSERT_TRUE(QFile::remove(iniPath()));
  // Both candidates now hold a regular file, 5 here and 3 in the older folder, so reading port 5
  // back proves the order.
  EXPECT_EQ(config::carryOverOlderSettings(), QDir(current).absoluteFilePath("vostrane.ini"));
  SettingsRecord s;
  config::resetSettings(s);
  EXPECT_EQ(s.user.port, 5);

  // With DOZAVIVI the folder is named: nothing is guessed.
  const QString named = dir_.path() + "/named";
  ASSERT_TRUE(QDir().mkpath(named));
  qputenv("DOZAVIVI", named.toLocal8Bit());
  config::forgetSettingsFilePath();
  EXPECT_EQ(config::carryOverOlderSettings(), QString());
  // The older files are still in place, yet the named folder stays empty.
  EXPECT_FALSE(QFile::exists(named + "/vostrane.ini"));
}

TEST(SettingsCarryOver, NoteIsOneFaultLogLine) {
  // Single-digit parts show the padding, and 7 March as 03-07 shows that the month comes first.
  const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 2));
  EXPECT_EQ(config::carriedOverNote("/opt/moravel3d/bin/vostrane.ini", at),
            QByteArray("SETTINGS: DATE: 03-07-26, TIME: 09:05:02, vostrane.ini carried over from "
                       "/opt/moravel3d/bin/vostrane.ini\r\n"));
  // A line break inside the path must not split the log entry, so the one that ends it is the only
  // one left.
  EXPECT_EQ(config::carriedOverNote("/tmp/a\nb/vostrane.ini", at).count('\n'), 1);
}

TEST_F(SettingsFileTest, GarbageAndBinaryFilesLeaveTheDefaults) {
  QByteArray binary;
  // 131 is odd, so every run of 256 steps yields each byte value once; the 4096 bytes hold each
  // value 16 times, line ends and equals signs included.
  for (int i = 0; i < 4096; ++i) binary.append(char((i * 131 + 7) & 0xFF));
  // The input with zero bytes is given its length, since a plain C string would end at the first
  // of them. Its PORT=5 follows those bytes on the same line and so is not a valid key.
  const QByteArray inputs[] = {
      binary,
      QByteArray(100000, '='),
      QByteArray(200000, 'x'),
      QByteArray("\0\0PORT=5\n=\n==\n\r\r\n", 18),
      QByteArray("BAUD=99999999999999999999\nSTREAM=1e999\nPORT=-\n"),
  };
  for (const QByteArray& input : inputs) {
    const SettingsRecord s = loadFrom(input);
    SettingsRecord expected = defaults();
    // What an out-of-range number turns into is left open, so these two fields are taken from the
    // loaded record. The "PORT=-" in the same input must still leave the default.
    if (input.startsWith("BAUD=9999")) {
      // Out-of-range numbers change only their own key; the rest stays.
      expected.user.baud = s.user.baud;
      expected.user.streamResolution = s.user.streamResolution;
    }
    EXPECT_PRED_FORMAT2(testsupport::settingsEqual, s, expected) << input.left(40).toStdString();
  }
}

TEST_F(SettingsFileTest, UnreadableFileLeavesDefaultsAndCannotBeReplaced) {
  // Opening a folder as a file fails for reading, and it cannot be replaced by a file either.
  ASSERT_TRUE(QDir().mkpath(iniPath()));  // a folder where the file should be
  SettingsRecord s;
  config::resetSettings(s);
  EXPECT_PRED_FORMAT2(testsupport::settingsEqual, s, defaults());
  EXPECT_FALSE(config::writeSettings(s));
}

// A FIFO or a device where the file should be is not read: the start neither
// blocks on it nor reads without end, and the defaults stay.
TEST_F(SettingsFileTest, NonRegularFilesAreNotReadAndNothingWaits) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
    // Clears the FIFO of the first round so that the link can take its name.
    QFile::remove(iniPath());
    const QByteArray path = QFile::encodeName(iniPath());
    if (fifo)
      ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link("/dev/zero", iniPath()));
    SettingsRecord s;
    // Read on another thread, so that a reader that hangs shows up as a timeout and does not
    // freeze the whole test run.
    auto reading = std::async(std::launch::async, [&s] { config::resetSettings(s); });
    const bool finished = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished && fifo) {
      // Let the blocked reader go so the test can end.
      const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
      // Opening and closing the writing end gives the reader an end of file. With O_NONBLOCK the
      // open fails at once if no reader is there, so this cannot hang either.
      if (writer >= 0) ::close(writer);
    }
    // The thread writes into s by reference, so it must be finished before s is compared or goes
    // out of scope.
    reading.wait();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(s == defaults());
  }
}

TEST_F(SettingsFileTest, MissingFolderIsSkippedWithFalse) {
  qputenv("DOZAVIVI", (dir_.path() + "/no/such/folder").toLocal8Bit());
  config::forgetSettingsFilePath();
  SettingsRecord s;
  config::resetSettings(s);
  EXPECT_FALSE(config::writeSettings(s));
  // The write does not create the missing folders.
  EXPECT_FALSE(QFile::exists(dir_.path() + "/no/such/folder/vostrane.ini"));
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFile) {
  SettingsRecord s;
  config::resetSettings(s);
  s.user.port = 5;
  ASSERT_TRUE(config::writeSettings(s));
  const QByteArray old = readFile(iniPath());

  s.user.port = 6;
  s.user.dataPath = std::string(200, 'd');
  // A disk that fills up half-way through the file: writes past 512 bytes fail.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when the size limit is exceeded. Ignored, it lets the
  // write fail with an error that writeSettings() can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = config::writeSettings(s);
  // Limit and signal handler are restored before the first check, so that the test's own output is
  // not cut short.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(readFile(iniPath()), old);
  // The failed attempt must not leave a partial or temporary file beside the old one.
  EXPECT_EQ(QDir(programDir_).entryList(QDir::Files), QStringList{"vostrane.ini"});
}

TEST_F(SettingsFileTest, ReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  SettingsRecord s;
  config::resetSettings(s);
  ASSERT_TRUE(config::writeSettings(s));
  const QByteArray old = readFile(iniPath());
  // The file's own permissions stay as they are; it is the folder that no longer lets entries be
  // created or replaced.
  ASSERT_TRUE(QFile::setPermissions(programDir_, QFile::ReadOwner | QFile::ExeOwner));
  s.user.port = 2;
  EXPECT_FALSE(config::writeSettings(s));
  // Write permission comes back before the checks, so the temporary folder can be removed however
  // they turn out.
  QFile::setPermissions(programDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(readFile(iniPath()), old);
}

TEST_F(SettingsFileTest, CloseCommunicationsValueGoesThroughTheRegistry) {
  {
    platform::RegistryKey key;
    ASSERT_TRUE(key.setInt("Close Communications With Focus", 0));
  }
  SettingsRecord s;
  config::resetSettings(s);
  // The registry's 0 replaces the default of 1, although there is no settings file at all.
  EXPECT_EQ(s.user.closeCommsOutOfFocus, 0);

  s.user.closeCommsOutOfFocus = 1;
  ASSERT_TRUE(config::writeSettings(s));
  QSettings store(dir_.path() + "/registry.ini", QSettings::IniFormat);
  // Read with QSettings and not through the key class, which shows that writeSettings() stored the
  // value as text.
  EXPECT_EQ(store.value("Close Communications With Focus").toString(), QString("1"));
}

}  // namespace
