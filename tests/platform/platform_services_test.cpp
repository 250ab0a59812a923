/*
 * Exercises the platform layer piece by piece: an event that threads wait on, run-time module
 * loading, path splitting and folder lookup, fonts and sound. The folder tests share process-wide
 * state, namely the overrides for the program folder and the older program folders, and Qt's test
 * mode for standard paths. A test that overrides the program folder ends by passing an empty
 * string, so that later tests see the real folder again. The module tests need the test library to
 * lie in the folder named by testsupport::binDir().
 */
#include "platform/fonts.h"
#include "platform/manual_reset_event.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "resources/sound_files.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

TEST(ManualResetEvent, WakesEveryWaiterAndStaysSetUntilReset) {
  ManualResetEvent event;
  EXPECT_FALSE(event.isSet());
  // On an event that is not set, wait() runs out its timeout and reports false.
  EXPECT_FALSE(event.wait(20ms));

  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      // The long timeout only bounds a failure: a waiter that is never woken leaves the count
      // below 3 instead of hanging the join.
      if (event.wait(5000ms)) ++woken;
    });
  }
  // Gives the threads time to enter wait(). One that starts late still passes, because the event
  // stays set.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(woken.load(), 0);
  event.set();
  for (auto& t : waiters) t.join();
  // Read after the joins, so every increment has happened.
  EXPECT_EQ(woken.load(), 3);
  EXPECT_TRUE(event.wait(0ms)) << "a manual-reset event stays set";

  event.reset();
  EXPECT_FALSE(event.isSet());
  EXPECT_FALSE(event.wait(20ms));
  EXPECT_TRUE(ManualResetEvent(true).wait(0ms));
}

TEST(Module, ResolvesEntryPointsOfALoadedModuleOnly) {
  using Entry = int (*)(int);
  Module module;
  EXPECT_FALSE(module.isLoaded());
  EXPECT_EQ(module.symbol("moravelTestModuleTwiceplusone"), nullptr);

  ASSERT_TRUE(module.loadFile(testsupport::binDir() + "/libmoravel_test_module.so"))
      << module.errorString().toStdString();
  // The cast must match the module's extern "C" signature, int(int); the compiler cannot check it.
  auto entry = reinterpret_cast<Entry>(module.symbol("moravelTestModuleTwiceplusone"));
  ASSERT_NE(entry, nullptr);
  // 2 * 20 + 1 = 41 shows that the call reached the module's own code.
  EXPECT_EQ(entry(20), 41);
  EXPECT_EQ(module.symbol("KelmVersion"), nullptr);
  // From here on entry may point at unmapped code and must not be called.
  module.unload();
  EXPECT_FALSE(module.isLoaded());
  EXPECT_EQ(module.symbol("moravelTestModuleTwiceplusone"), nullptr);

  // By base name from the program's folder (the test program sits beside it).
  Module byName;
  // The name goes in without the "lib" prefix and ".so" suffix, unlike the full path given to
  // loadFile().
  EXPECT_TRUE(byName.load("moravel_test_module")) << byName.errorString().toStdString();
  EXPECT_NE(byName.symbol("moravelTestModuleTwiceplusone"), nullptr);

  Module missing;
  EXPECT_FALSE(missing.load("no_such_module_anywhere"));
  EXPECT_FALSE(missing.loadFile(testsupport::binDir() + "/libno_such_module.so"));
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_FALSE(missing.errorString().isEmpty());
}

TEST(Paths, SplittingAcceptsBothSeparators) {
  // The cut falls at the last separator of either kind and the folder loses that separator. A
  // trailing one therefore leaves an empty last component: "folder\" splits into "folder" and "".
  const struct {
    QString path, last, folder;
  } cases[] = {
      {"C:\\Moravel\\parts\\block.vrn", "block.vrn", "C:\\Moravel\\parts"},
      {"/home/op/parts/block.vrn", "block.vrn", "/home/op/parts"},
      {"C:\\Moravel/mixed\\a.b.vrn", "a.b.vrn", "C:\\Moravel/mixed"},
      {"block.vrn", "block.vrn", ""},
      {"folder\\", "", "folder"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lastComponent(c.path), c.last) << c.path.toStdString();
    EXPECT_EQ(folderOf(c.path), c.folder) << c.path.toStdString();
    EXPECT_EQ(folderOf(c.path).isEmpty(), !c.path.contains('/') && !c.path.contains('\\'));
  }
}

TEST(Paths, ProgramFolderEndsWithItsSeparatorAndWritableFolderFallsBack) {
  // Test mode moves Qt's standard locations away from the user's real data. It stays on for the
  // rest of the process.
  QStandardPaths::setTestModeEnabled(true);
  const QString program = programFolder();
  EXPECT_TRUE(program.endsWith(QDir::separator()));
  // programFolder() ends with a separator, so both sides are made canonical, which also resolves
  // symbolic links.
  EXPECT_EQ(QDir(program).canonicalPath(), QDir(testsupport::binDir()).canonicalPath());

  QTemporaryDir dir;
  setProgramFolderForTests(dir.path());
  EXPECT_EQ(programFolder(), QDir::toNativeSeparators(dir.path()) + QDir::separator());
  EXPECT_EQ(writableFolder(), programFolder());

  // An installed copy whose folder cannot take files: the per-user data folder.
  setProgramFolderForTests(dir.filePath("not/there"));
  const QString fallback = writableFolder();
  EXPECT_NE(fallback, programFolder());
  EXPECT_TRUE(fallback.endsWith(QDir::separator()));
  // A caller may create files here at once, so the folder has to exist on return.
  EXPECT_TRUE(QDir(fallback).exists());
  EXPECT_EQ(
      QDir(fallback).canonicalPath(),
      QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).canonicalPath());

  setProgramFolderForTests(QString());
  EXPECT_EQ(programFolder(), program);
}

// An installed copy: bin/ with the module folder and the data folder of the
// install layout beside it. The program finds its modules and manual there,
// its own copies beside it win, and the users' files go to the per-user
// folder even though this folder could take them.
TEST(Paths, InstalledCopyFindsModulesAndManualInItsLayout) {
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir dir;
  const QString bin = dir.filePath("usr/bin");
  // The expected paths are compared as plain strings, so cleanPath removes any ".." or doubled
  // separator left by the joining.
  const QString modules = QDir::cleanPath(bin + "/" + installedModuleFolderName());
  const QString data = QDir::cleanPath(bin + "/" + installedDataFolderName());
  // The data folder exists from the start and the module folder does not, which shows that the
  // module folder alone marks an installed copy.
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(data));
  setProgramFolderForTests(bin);

  // Without the module folder it is a build folder.
  EXPECT_FALSE(isInstalledCopy());
  EXPECT_EQ(moduleFolders(), QStringList{programFolder()});
  EXPECT_EQ(programFilePath("MrvHelp.pdf"), programFolder() + "MrvHelp.pdf");
  EXPECT_EQ(writableFolder(), programFolder());

  ASSERT_TRUE(QDir().mkpath(modules));
  EXPECT_TRUE(isInstalledCopy());
  // The order matters: the program's own folder comes before the installed one.
  EXPECT_EQ(moduleFolders(), (QStringList{programFolder(), modules + "/"}));
  // A missing manual is named where it belongs.
  EXPECT_EQ(programFilePath("MrvHelp.pdf"), data + "/MrvHelp.pdf");
  EXPECT_NE(writableFolder(), programFolder());
  EXPECT_EQ(
      QDir(writableFolder()).canonicalPath(),
      QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).canonicalPath());

  // The module by base name from the module folder.
  ASSERT_TRUE(QFile::copy(testsupport::binDir() + "/libmoravel_test_module.so",
                          modules + "/libmoravel_installed_test_module.so"));
  {
    Module module;
    // The copy has a file name of its own, so the original test library cannot satisfy this load.
    ASSERT_TRUE(module.load("moravel_installed_test_module")) << module.errorString().toStdString();
    EXPECT_NE(module.symbol("moravelTestModuleTwiceplusone"), nullptr);
  }

  // A copy beside the program wins over the installed one.
  QFile(data + "/MrvHelp.pdf").open(QIODevice::WriteOnly);
  EXPECT_EQ(programFilePath("MrvHelp.pdf"), data + "/MrvHelp.pdf");
  // The temporary QFile closes at the end of the statement and leaves an empty file, which is
  // enough for the lookup.
  QFile(bin + "/MrvHelp.pdf").open(QIODevice::WriteOnly);
  EXPECT_EQ(programFilePath("MrvHelp.pdf"), programFolder() + "MrvHelp.pdf");
  setProgramFolderForTests(QString());
}

TEST(Paths, OlderProgramFoldersLeaveOutTheProgramsOwn) {
  QTemporaryDir dir;
  setProgramFolderForTests(dir.path());
  // The program's own folder is listed with and without a trailing slash; both spellings must drop
  // out.
  setOlderProgramFoldersForTests({"/opt/older/bin", dir.path(), dir.path() + "/"});
  EXPECT_EQ(olderProgramFolders(), QStringList{"/opt/older/bin/"});
  // An empty list brings back the built-in folders, which the check for /opt/moravel3d/bin/ relies
  // on.
  setOlderProgramFoldersForTests({});
  setProgramFolderForTests("/usr/local/bin");
  EXPECT_FALSE(olderProgramFolders().contains("/usr/local/bin/"));
  EXPECT_TRUE(olderProgramFolders().contains("/opt/moravel3d/bin/"));
  setProgramFolderForTests(QString());
}

TEST(Fonts, CourierIsFixedPitchAndSizesAreApplied) {
  const QFont byPixels = courierFont(14);
  // QFontInfo describes the font actually matched, so a substitute for Courier must be fixed pitch
  // too.
  EXPECT_TRUE(QFontInfo(byPixels).fixedPitch()) << QFontInfo(byPixels).family().toStdString();
  EXPECT_EQ(byPixels.pixelSize(), 14);
  // A pixel size of 0 hands the choice to the second argument, the point size.
  const QFont byPoints = courierFont(0, 10);
  EXPECT_TRUE(QFontInfo(byPoints).fixedPitch());
  EXPECT_EQ(byPoints.pointSize(), 10);
  EXPECT_EQ(arialFont(0, 12).pointSize(), 12);
  EXPECT_FALSE(QFontInfo(arialFont(16)).family().isEmpty());
}

TEST(Sound, PlayingNeverBlocksAlsoFromOtherThreadsOrForUnknownNames) {
  EXPECT_FALSE(res::soundPath("POINT_SND").isEmpty());
  EXPECT_FALSE(res::soundPath("LONG_SND").isEmpty());
  EXPECT_TRUE(res::soundPath("NO_SUCH_SND").isEmpty());

  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 3; ++i) {
    playSound("POINT_SND");
    playSound("LONG_SND");
    playSound("NO_SUCH_SND");
  }
  std::thread worker([] { playSound("LONG_SND"); });
  worker.join();
  beep();
  QTest::qWait(100);  // the queued call from the worker runs here
  // The limit covers everything since the timer started, including the 100 ms wait.
  EXPECT_LT(timer.elapsed(), 2000);
}
