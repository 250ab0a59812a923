// The main window's frame: placement from the settings, the rectangle stored at
// the end, menu state.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "resources/main_menu.h"
#include "app/readout_window.h"
#include "files/print_dialog.h"
#include "link/comm_library.h"
#include "platform/paths.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"

#include <QMenuBar>
#include <QAction>
#include <QKeySequence>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }
  void writeSettingsFile(const QByteArray& text) { sandbox.writeSettingsFile(text); }
  QByteArray settingsFile() { return sandbox.settingsFile(); }

  SettingsSandbox sandbox;
  CommLibrary library;  // not bound: off line
};

TEST_F(MainWindowTest, PlacementRaisesTinyRectanglesAndBringsBackOffScreenCorners) {
  struct Case {
    WindowRect saved;
    QRect expected;
  } cases[] = {
      {{10, 20, 60, 40}, QRect(10, 20, 100, 50)},        // 50 x 20 opens as 100 x 50
      {{10, 20, 111, 71}, QRect(10, 20, 101, 51)},       // 101 x 51 is kept
      {{-2000, 30, 560, 430}, QRect(1, 30, 2560, 400)},  // left off screen
      {{40, 2000, 640, 2400}, QRect(40, 1, 600, 400)},   // top off screen
  };
  for (const Case& c : cases) {
    QByteArray text;
    text += "MAIN_WINDOW_TOP=" + QByteArray::number(c.saved.top) + "\r\n";
    text += "MAIN_WINDOW_LEFT=" + QByteArray::number(c.saved.left) + "\r\n";
    text += "MAIN_WINDOW_BOTTOM=" + QByteArray::number(c.saved.bottom) + "\r\n";
    text += "MAIN_WINDOW_RIGHT=" + QByteArray::number(c.saved.right) + "\r\n";
    writeSettingsFile(text);
    AppState state;
    MainWindow window(state, library);
    EXPECT_EQ(window.geometry(), c.expected) << c.saved.left << "," << c.saved.top;
  }
}

TEST_F(MainWindowTest, DestructionStoresTheRectangleUnlessMaximised) {
  // The frame's corner (the title bar's) and the client area's size, so that
  // the next start puts the window back where it was.
  QPoint corner;
  {
    AppState state;
    MainWindow window(state, library);
    window.setGeometry(30, 40, 500, 300);
    window.show();
    corner = window.pos();
    window.close();
  }
  const QByteArray written = settingsFile();
  const QByteArray stored = QString::asprintf(
                                "MAIN_WINDOW_TOP=%d\r\nMAIN_WINDOW_LEFT=%d\r\n"
                                "MAIN_WINDOW_BOTTOM=%d\r\nMAIN_WINDOW_RIGHT=%d\r\n",
                                corner.y(), corner.x(), corner.y() + 300, corner.x() + 500)
                                .toLatin1();
  EXPECT_TRUE(written.contains(stored)) << written.constData();
  {
    AppState state;
    MainWindow window(state, library);
    window.show();
    EXPECT_EQ(window.geometry(), QRect(30, 40, 500, 300));
  }
  // The buffer window filled the client area below the menu bar.
  EXPECT_TRUE(written.contains("FILE_WINDOW_TOP=0\r\nFILE_WINDOW_LEFT=0\r\n"))
      << written.constData();
  EXPECT_TRUE(written.contains("FILE_WINDOW_RIGHT=500\r\n")) << written.constData();

  // Closing while maximised leaves the file as it was, menu switches included.
  {
    AppState state;
    MainWindow window(state, library);
    window.showMaximized();
    state.settings.user.droAbc = 1;
    window.close();
  }
  EXPECT_EQ(settingsFile(), written);
}

TEST_F(MainWindowTest, CommandsNotBuiltAreGreyed) {
  AppState state;
  MainWindow window(state, library);
  window.updateMenuState();
  int enabled = 0;
  for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
    if (action->menu() || action->isSeparator() || !action->isVisible()) continue;
    const int command = action->data().toInt();
    // LST is enabled only while the ball-bar test runs.
    EXPECT_EQ(action->isEnabled(),
              window.servesCommand(res::MenuCommand(command)) && command != 193)
        << command;
    enabled += action->isEnabled();
  }
  EXPECT_TRUE(window.servesCommand(res::MenuCommand::exit));
  EXPECT_GE(enabled, 1);
}

// The usual shortcuts stand beside their commands; the simulated arm's panel
// command is not offered where the port is no simulated arm.
TEST_F(MainWindowTest, FileShortcutsShownAndNoSimulatorCommandOnARealPort) {
  AppState state;
  MainWindow window(state, library);
  window.updateMenuState();
  const std::pair<res::MenuCommand, QKeySequence> shortcuts[] = {
      {res::MenuCommand::newFile, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {res::MenuCommand::open, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {res::MenuCommand::save, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {res::MenuCommand::print, QKeySequence(Qt::CTRL | Qt::Key_P)}};
  for (const auto& [command, key] : shortcuts) {
    QAction* action = res::menuAction(window.menuBar(), command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), key) << action->text().toStdString();
  }
  QAction* panel = res::menuAction(window.menuBar(), res::MenuCommand::simulatorPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
}

}  // namespace

namespace {

// Each dialog command of the menu opens its dialog; the scripted responders
// close them again.
TEST_F(MainWindowTest, MenuCommandsOpenTheirDialogs) {
  writeSettingsFile("TOGGLE_DRO=0\r\n");
  AppState state;
  MainWindow window(state, library);
  struct Case {
    res::MenuCommand command;
    const char* title;
  } cases[] = {{res::MenuCommand::configuration, "General Configuration"},
               {res::MenuCommand::about, "About Morav3D"},
               {res::MenuCommand::translate, "File Translation"},
               {res::MenuCommand::remark, "Remark"}};
  for (const Case& c : cases) {
    testsupport::ScriptedDialogs dialogs;
    dialogs.then(testsupport::ScriptedDialogs::endWith(2));
    window.runCommand(c.command);
    EXPECT_EQ(dialogs.titles(), QStringList{c.title}) << int(c.command);
  }

  // Print asks for the file to print (nothing is in a test buffer); Print
  // Setup shows the printer dialog.
  {
    testsupport::ScriptedFileDialogs files;
    files.answer(std::nullopt);
    window.runCommand(res::MenuCommand::print);
    ASSERT_EQ(files.records().size(), 1u);
    EXPECT_FALSE(files.records()[0].save);
  }
  int setups = 0;
  files::setPrintDialogResponder([&](const files::PrintDialogRecord& record) {
    setups += record.kind == files::PrintDialogKind::Setup;
    return files::PrintDialogAnswer::cancel();
  });
  window.runCommand(res::MenuCommand::printSetup);
  files::setPrintDialogResponder({});
  EXPECT_EQ(setups, 1);

  // Exit closes the window (202 is also the number of the "3" accelerator,
  // which must never exit).
  window.show();
  window.runCommand(res::MenuCommand::exit);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
