// Every Help button of the program opens the manual at a page whose heading is
// its topic: each dialog is opened the way the operator opens it, Help is
// clicked, and the reader's page is read back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "align/dialogs/alignment_dialogs.h"
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "config/settings_file.h"
#include "diag/manual_help.h"
#include "diag/manual_viewer.h"
#include "diag/temperature_monitor.h"
#include "diag/terminal_dialog.h"
#include "resources/main_menu.h"
#include "files/translate_dialog.h"
#include "link/comm_library.h"
#include "manual/manual_source.h"
#include "platform/dialog_items.h"
#include "platform/paths.h"
#include "platform/registry_key.h"
#include "platform/run_dialog.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::ScriptedDialogs;

// The fixture builds a whole main window inside a temporary sandbox. Steps queued in
// ScriptedDialogs act on the dialogs as they open: helpThenClose clicks Help, expectTopicShown
// compares the viewer's page with the help map and with the heading taken from the manual's
// sources, and the topic is then appended to shown. The first test compares that list at its end,
// so a dialog whose step did not run appears as a missing topic.
class HelpButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    // The variable, the registry store and the program folder are process-wide and have to be
    // redirected before MainWindow is constructed below; TearDown undoes them for the tests that
    // follow.
    qputenv("DOZAVIVI", sandbox.path().toLocal8Bit());
    platform::RegistryKey::useStoreForTests(sandbox.filePath(QStringLiteral("registry.ini")));
    config::forgetSettingsFilePath();
    platform::setProgramFolderForTests(testsupport::binDir() + QLatin1Char('/'));
    QStringList errors;
    // The expected headings come from the manual's text sources, not from the PDF, so the page
    // text is checked against something other than itself.
    headings = manual::topicHeadings(manual::readSources(
        testsupport::sourceDir() + QStringLiteral("/manual/text/sources.txt"), &errors));
    ASSERT_TRUE(errors.isEmpty());
    window = std::make_unique<MainWindow>(state, library);
  }
  void TearDown() override {
    // The window goes first, while the sandbox settings are still in force and the state and
    // library it was given still exist.
    window.reset();
    platform::setProgramFolderForTests(QString());
    platform::RegistryKey::useStoreForTests(QString());
    qunsetenv("DOZAVIVI");
    config::forgetSettingsFilePath();
  }

  // A dialog step: Help, then the page shown must carry the topic's heading.
  ScriptedDialogs::Step helpThenClose(int topic, int closeWith = 2) {
    // The step runs after this function has returned, so topic and closeWith are captured by
    // value.
    return [this, topic, closeWith](QDialog& dialog) {
      ASSERT_TRUE(platform::item(&dialog, 9)->isEnabled()) << topic;
      platform::clickItem(&dialog, 9);
      expectTopicShown(topic);
      platform::endDialog(dialog, closeWith);
    };
  }
  void expectTopicShown(int topic) {
    diag::ManualViewer* viewer = window->manualHelp().viewer();
    // A fatal assertion returns from this function, so the null viewer is not dereferenced below
    // and the topic is not recorded.
    ASSERT_NE(viewer, nullptr) << topic;
    EXPECT_TRUE(viewer->isVisible()) << topic;
    const int page = viewer->currentPage();
    // The viewer counts pages from 0 and the map from 1: topic 1012 is mapped to page 79, so the
    // viewer must stand at 78.
    EXPECT_EQ(page + 1, int(window->manualHelp().map().pageOf(uint32_t(topic)))) << topic;
    // simplified() turns line breaks and runs of spaces into single spaces, so a heading wrapped
    // over two lines is still found.
    const QString text = viewer->document()->getAllText(page).text().simplified();
    EXPECT_TRUE(text.contains(headings[topic])) << topic << " " << headings[topic].toStdString();
    shown.push_back(topic);
  }

  QTemporaryDir sandbox;
  AppState state;
  CommLibrary library;  // not bound: the arm stays off line
  std::unique_ptr<MainWindow> window;
  std::map<int, QString> headings;
  std::vector<int> shown;
};

TEST_F(HelpButtonsTest, EachDialogsHelpOpensItsTopic) {
  {
    ScriptedDialogs dialogs;
    // The step has to be queued before the command, because the dialog is opened and answered
    // while runCommand is running.
    dialogs.then(helpThenClose(1017));
    window->runCommand(res::MenuCommand::configuration);  // Settings > Configuration...
  }
  {
    ScriptedDialogs dialogs;
    dialogs.then(helpThenClose(1026));
    platform::clickItem(window->bufferWindow()->toolbar(), 4099);  // Remark
  }
  {
    ScriptedDialogs dialogs;
    dialogs.then(helpThenClose(1027));
    platform::clickItem(window->bufferWindow()->toolbar(), 4098);  // Delete
  }
  {
    // The ACL translation asks for the part number first.
    const QString input = sandbox.filePath(QStringLiteral("part.vrn"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)\r\n"
        "0001 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n");
    // Closing flushes the rows to disk before the translation opens the file by its path.
    file.close();
    state.settings.user.format = 7;
    ScriptedDialogs dialogs;
    // Steps are used up in order: the first answers the part number prompt, the second meets the
    // translation dialog and ends it with 1 instead of the default 2.
    dialogs.then(ScriptedDialogs::click(1));
    dialogs.then(helpThenClose(1028, 1));
    files::runTranslateDialog(window.get(), state.settings, input);
  }
  {
    ScriptedDialogs dialogs;
    dialogs.then([this](QDialog& build) {
      platform::clickItem(&build, 9);
      expectTopicShown(1012);
      // This click opens the second dialog while the present step is still running. That dialog
      // takes the 1013 step queued below, and only then does this step go on to end the Build
      // dialog, so shown receives 1012 before 1013.
      platform::clickItem(&build, 1266);  // Setup... runs its own dialog
      platform::endDialog(build, 2);
    });
    dialogs.then(helpThenClose(1013));
    window->runCommand(res::MenuCommand::build);  // Build > Build...
  }
  {
    ScriptedDialogs dialogs;
    dialogs.then(helpThenClose(1029));  // the Terminal
    dialogs.then(helpThenClose(1029));  // the Diagnostic Display
    window->runCommand(res::MenuCommand::terminal);
    window->runCommand(res::MenuCommand::diagnosticDisplay);
  }
  // The Help menu.
  window->runCommand(res::MenuCommand::helpContents);
  // The Help menu opens the manual without a dialog, so the page is checked directly after the
  // command.
  expectTopicShown(1000);
  window->runCommand(res::MenuCommand::howToUseHelp);
  expectTopicShown(1001);
  {
    // The alignment set-up dialogs, with the host the alignment commands give them.
    AlignmentHost host;
    // The host carries plain pointers into the window and the fixture's state; it is declared
    // before the dialogs so that it outlives them.
    host.engine = &window->armLink();
    host.settings = &state.settings;
    host.link = &state.link;
    host.buttons = &state.buttons;
    host.recoveryFolder = sandbox.path() + QLatin1Char('/');
    ScriptedDialogs dialogs;
    // The topics stand in the order in which the four dialogs run below, not in numerical order.
    for (int topic : {1004, 1005, 1002, 1003}) dialogs.then(helpThenClose(topic));
    KeyInDialog keyIn(window.get(), host);
    platform::runDialog(keyIn);
    DatumDialog datum(window.get(), host);
    platform::runDialog(datum);
    PlaneSetupDialog planeLinePoint(window.get(), host, PlaneSetupDialog::Kind::planeLinePoint);
    platform::runDialog(planeLinePoint);
    PlaneSetupDialog threePlane(window.get(), host, PlaneSetupDialog::Kind::threePlane);
    platform::runDialog(threePlane);
  }
  EXPECT_EQ(shown, (std::vector<int>{1017, 1026, 1027, 1028, 1012, 1013, 1029, 1029, 1000, 1001,
                                     1004, 1005, 1002, 1003}));
}

TEST_F(HelpButtonsTest, OneTemperatureMonitorAtATime) {
  const auto enabled = [this](res::MenuCommand command) {
    // The menu state is brought up to date before it is read, as the action could otherwise still
    // show the state from before the last command.
    window->updateMenuState();
    return res::menuAction(window->menuBar(), command)->isEnabled();
  };
  EXPECT_TRUE(enabled(res::MenuCommand::temperature));
  window->runCommand(res::MenuCommand::temperature);
  auto monitors = window->findChildren<diag::TemperatureMonitor*>();
  ASSERT_EQ(monitors.size(), 1);
  EXPECT_TRUE(monitors[0]->isVisible());
  EXPECT_FALSE(enabled(res::MenuCommand::temperature));
  EXPECT_FALSE(enabled(res::MenuCommand::diagnosticDisplay));
  // runCommand is called directly here, past the disabled menu entry, so this exercises the
  // command's own check for an open monitor.
  window->runCommand(res::MenuCommand::temperature);  // does nothing while one is open
  EXPECT_EQ(window->findChildren<diag::TemperatureMonitor*>().size(), 1);
  monitors[0]->close();
  // Closing leaves the deletion as a deferred event, and no event loop runs here to deliver it.
  // After this call monitors[0] dangles, which is why the window is searched afresh.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window->findChildren<diag::TemperatureMonitor*>().isEmpty());
  EXPECT_TRUE(enabled(res::MenuCommand::temperature));
  EXPECT_TRUE(enabled(res::MenuCommand::diagnosticDisplay));
}

}  // namespace
