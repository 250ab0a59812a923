// The Debian package as a user gets it: built from this build with CPack,
// checked by lintian, unpacked into a temporary root with dpkg-deb, and the
// program started from there on the offscreen platform against the unpacked
// emulator. It must find its modules and its manual in the installed layout
// (not in the build folder), take a point from the arm, keep its files in the
// per-user folder and carry the settings of an older copy over once.
#include "tests/support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QThread::msleep(50);
  }
  return true;
}

// Runs a tool to its end; false with its output when it failed.
bool run(const QString& program, const QStringList& args, QString* output,
         const QString& folder = QString()) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(program, args);
  if (!process.waitForStarted(10000)) {
    *output = program + ": " + process.errorString();
    return false;
  }
  process.waitForFinished(240000);
  *output = QString::fromLocal8Bit(process.readAll());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The files a running process has mapped (its modules) or open.
QString mappedFiles(qint64 pid) {
  return QString::fromLocal8Bit(readAll(QStringLiteral("/proc/%1/maps").arg(pid)));
}
QStringList openFiles(qint64 pid) {
  QStringList files;
  QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::Files | QDir::System);
  while (it.hasNext()) files.append(QFileInfo(it.next()).symLinkTarget());
  return files;
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new QTemporaryDir();
    ASSERT_TRUE(work_->isValid());
    const QString buildDir = QDir(testsupport::binDir()).absoluteFilePath("..");
    QString output;
    ASSERT_TRUE(run(
        MORAVEL_CPACK,
        {"-G", "DEB", "-B", work_->filePath("cpack"), "--config", buildDir + "/CPackConfig.cmake"},
        &output))
        << output.toStdString();
    const QStringList debs = QDir(work_->filePath("cpack")).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << output.toStdString();
    deb_ = new QString(work_->filePath("cpack/" + debs.first()));
    root_ = new QString(work_->filePath("root"));
    ASSERT_TRUE(run("dpkg-deb", {"-x", *deb_, *root_}, &output)) << output.toStdString();
  }
  static void TearDownTestSuite() {
    delete deb_;
    delete root_;
    delete work_;
  }
  void SetUp() override {
    if (!deb_) GTEST_SKIP() << "no package";
  }

  static QString installed(const QString& path) { return *root_ + "/usr/" + path; }

  static QTemporaryDir* work_;
  static QString* deb_;
  static QString* root_;
};

QTemporaryDir* Package::work_ = nullptr;
QString* Package::deb_ = nullptr;
QString* Package::root_ = nullptr;

TEST_F(Package, LintianFindsNoErrors) {
  QProcess lintian;
  lintian.start("lintian", {"--no-tag-display-limit", *deb_});
  ASSERT_TRUE(lintian.waitForStarted(10000)) << "lintian: " << lintian.errorString().toStdString();
  ASSERT_TRUE(lintian.waitForFinished(240000));
  const QString report = QString::fromLocal8Bit(lintian.readAllStandardOutput());
  QStringList errors, warnings;
  for (const QString& line : report.split('\n')) {
    if (line.startsWith("E: ")) errors.append(line);
    if (line.startsWith("W: ")) warnings.append(line);
  }
  for (const QString& line : warnings) std::printf("lintian %s\n", qPrintable(line));
  std::printf("lintian: %lld errors, %lld warnings\n", static_cast<long long>(errors.size()),
              static_cast<long long>(warnings.size()));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // 0 no tags, 1 tags at error level, 2 lintian itself failed.
  EXPECT_NE(lintian.exitCode(), 2) << lintian.readAllStandardError().constData();
}

TEST_F(Package, HoldsTheDesktopEntryIconFileTypeAndManualPages) {
  const QString entry =
      QString::fromUtf8(readAll(installed("share/applications/moravel3d.desktop")));
  EXPECT_TRUE(entry.contains("\nExec=moravel3d %f\n")) << entry.toStdString();
  EXPECT_TRUE(entry.contains("\nIcon=moravel3d\n"));
  EXPECT_TRUE(entry.contains("MimeType=application/x-moravel3d-measurement;"));
  const QByteArray mime = readAll(installed("share/mime/packages/moravel3d.xml"));
  EXPECT_TRUE(mime.contains("type=\"application/x-moravel3d-measurement\"")) << mime.constData();
  EXPECT_TRUE(mime.contains("<glob pattern=\"*.vrn\"/>"));
  EXPECT_TRUE(QFileInfo(installed("share/icons/hicolor/scalable/apps/moravel3d.svg")).isFile());
  for (int size : {16, 32, 48, 256}) {
    const QString png =
        installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/moravel3d.png").arg(size));
    EXPECT_TRUE(readAll(png).startsWith("\x89PNG")) << png.toStdString();
  }
  for (const char* page : {"moravel3d", "moravel3d-cli", "armsim"}) {
    QString text;
    EXPECT_TRUE(run("sh",
                    {"-c", QStringLiteral("gzip -dc '%1' | head -1")
                               .arg(installed(QStringLiteral("share/man/man1/%1.1.gz").arg(page)))},
                    &text));
    EXPECT_TRUE(text.startsWith(".TH ")) << page << ": " << text.toStdString();
  }
  EXPECT_TRUE(readAll(installed("share/doc/moravel3d/README.Debian")).contains("dialout"));
}

// The installed program on the installed emulator, with a settings file of an
// older copy in the current folder and nothing in the per-user folder yet.
TEST_F(Package, InstalledProgramFindsModulesAndManualAndCarriesSettingsOver) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString older = dir.filePath("older");
  const QString pluginDir = dir.filePath("plugins/generic");
  ASSERT_TRUE(QDir().mkpath(older) && QDir().mkpath(pluginDir));
  ASSERT_TRUE(QFile::copy(testsupport::binDir() + "/generic/libmoravel_program_driver.so",
                          pluginDir + "/libmoravel_program_driver.so"));
  const QByteArray olderSettings = "PORT=1\r\nBAUD=9600\r\nDATA_PATH=/srv/parts/older\r\n";
  writeFile(older + "/vostrane.ini", olderSettings);
  writeFile(dir.filePath("scenario.scn"),
            "at 0 pose 12 4 2 0 0 0\nat 3 click front\nat 3.8 click back\n");
  // The session's end asks to save the point: No.
  writeFile(dir.filePath("answers.txt"), "no\n");

  QProcess armsim;
  armsim.start(installed("bin/armsim"), {"--pty", "--scenario", dir.filePath("scenario.scn")});
  ASSERT_TRUE(armsim.waitForStarted(10000));
  ASSERT_TRUE(armsim.waitForReadyRead(10000)) << armsim.readAllStandardError().constData();
  const QString device = QString::fromLocal8Bit(armsim.readLine()).trimmed();
  ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();

  const QString data = dir.filePath("data/KELM/Moravel 3D");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DOZAVIVI", "LD_LIBRARY_PATH", "ARMSIM_SCENARIO"}) env.remove(name);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", dir.path());
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("KELMCOMM_PORT1", device);
  env.insert("MORAVEL_BOX_LOG", dir.filePath("boxes.log"));
  env.insert("MORAVEL_ANSWERS", dir.filePath("answers.txt"));
  env.insert("QT_PLUGIN_PATH", dir.filePath("plugins"));
  env.insert("QT_QPA_GENERIC_PLUGINS", "moravelprogramdriver");
  env.insert("MORAVEL_DRIVER_HELP", dir.filePath("help.report"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(older);
  program.start(installed("bin/moravel3d"), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  const qint64 pid = program.processId();

  // On line through the installed communications module: the click is a
  // point in the untitled journal of the per-user folder.
  const QString journal = data + "/untitled.journal";
  const bool point = waitFor(
      [&] {
        return program.state() == QProcess::Running &&
               QRegularExpression("\nTEXT\n.*\\d")
                   .match(QString::fromUtf8(readAll(journal)))
                   .hasMatch();
      },
      20000);
  const QString maps = mappedFiles(pid);
  EXPECT_TRUE(point) << "journal: " << readAll(journal).constData()
                     << "\nboxes: " << readAll(dir.filePath("boxes.log")).constData()
                     << "\nstderr: " << program.readAllStandardError().constData();
  const QString moduleDir = QDir(installed("lib")).canonicalPath();
  for (const char* module : {"libkelmcomm.so", "libProbeLibrary.so"}) {
    const QRegularExpression fromRoot(QRegularExpression::escape(moduleDir) +
                                      "/[^\\n]*/moravel3d/" + module + "\\n");
    EXPECT_TRUE(fromRoot.match(maps).hasMatch())
        << module << " not loaded from " << moduleDir.toStdString();
  }
  EXPECT_FALSE(maps.contains(QDir(testsupport::binDir()).canonicalPath() + "/lib"));

  // Help > Contents opens the installed manual.
  writeFile(dir.filePath("help.report.go"), "");
  ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("help.report")); }, 15000))
      << program.readAllStandardError().constData();
  const QString manual = QFileInfo(installed("share/moravel3d/MrvHelp.pdf")).canonicalFilePath();
  const QStringList open = openFiles(pid);
  const QByteArray report = readAll(dir.filePath("help.report"));
  EXPECT_TRUE(report.startsWith("help found\n")) << report.constData();
  EXPECT_TRUE(report.contains("window|Moravel 3D Manual - ")) << report.constData();
  EXPECT_TRUE(open.contains(manual)) << open.join('\n').toStdString();

  // No box on the way (a missing module or manual says so in one).
  const QByteArray boxes = readAll(dir.filePath("boxes.log"));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.constData();

  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000))
      << "boxes: " << readAll(dir.filePath("boxes.log")).constData()
      << "\nstderr: " << program.readAllStandardError().constData();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  armsim.terminate();
  armsim.waitForFinished(5000);

  // The older copy's settings came over once, with a note, and were written
  // back there at the end; the older file is left as it was.
  EXPECT_TRUE(readAll(data + "/vostrane.ini").contains("\r\nDATA_PATH=/srv/parts/older\r\n"));
  EXPECT_EQ(readAll(older + "/vostrane.ini"), olderSettings);
  const QByteArray log = readAll(data + "/error.fev");
  EXPECT_TRUE(
      log.contains(", vostrane.ini carried over from " + older.toLocal8Bit() + "/vostrane.ini\r\n"))
      << log.constData();
  EXPECT_TRUE(log.startsWith("SETTINGS: DATE: ")) << log.constData();
  // Nothing of the user's landed in the installed tree.
  EXPECT_FALSE(QFile::exists(installed("bin/vostrane.ini")));
  EXPECT_FALSE(QFile::exists(installed("bin/error.fev")));
}

}  // namespace
