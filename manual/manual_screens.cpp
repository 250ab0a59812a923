/*
 * Builds the program's windows one after another, fills some with sample data, and returns their
 * pictures by name. Settings are first pointed at a temporary folder. One application state, link
 * library and main window then serve the dialogs, and the online flag in that shared state is
 * switched between shots, so the order of the blocks decides what the pictures show. The simulator
 * panel comes last, with a controller of its own.
 */
#include "manual/manual_screens.h"

#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "armsim/controller.h"
#include "armsim/panel_window.h"
#include "config/dialogs/about_box.h"
#include "config/dialogs/apply_settings.h"
#include "config/dialogs/general_settings_dialog.h"
#include "diag/temperature_monitor.h"
#include "diag/terminal_dialog.h"
#include "files/remark_dialog.h"
#include "files/translate_dialog.h"
#include "link/comm_library.h"
#include "link/arm_link.h"
#include "platform/dialog_items.h"
#include "platform/paths.h"

namespace manual {

namespace {

// Events are processed once so that showing takes effect, and again after the size is fitted to
// the contents, so that the layout has settled before the picture is taken.
QImage grabbed(QWidget& widget) {
  widget.show();
  QApplication::processEvents();
  widget.adjustSize();
  QApplication::processEvents();
  return widget.grab().toImage();
}

}  // namespace

std::map<QString, QImage> takeScreenshots() {
  std::map<QString, QImage> shots;
  // The windows read and write their settings; none of that may reach the
  // user's own files while the manual is made.
  QTemporaryDir home;
  // The redirection has to be in place before the state and windows below are constructed. The
  // folder outlives them, as they belong to inner scopes.
  qputenv("DOZAVIVI", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  platform::setProgramFolderForTests(home.path() + QLatin1Char('/'));

  {
    // Destroyed in reverse order: the window goes before the library and state it was given.
    AppState state;
    CommLibrary library;  // not bound: the arm stays off line
    MainWindow window(state, library);
    window.resize(640, 420);
    shots[QStringLiteral("main-window")] = grabbed(window);

    // Set after the main window has been grabbed, so that picture shows it off line.
    state.link.online = true;  // the windows as they look with an arm
    state.sample.temperature = 21.37f;
    {
      diag::TerminalDialog terminal(window.armLink(), state.link, &window);
      platform::setItemText(&terminal, diag::TerminalDialog::kCommand, QStringLiteral("_G"));
      // Nothing is sent, so the reply and the sent length are put in by hand; "_G" has two
      // characters, hence 2.
      terminal.showReply(
          "0 ARM 2 AXES 6 VER 4.70 SN IS 7-2-1187 CAL ON 12/03/2026 0 1.0000 +21.40\r\n");
      platform::setItemText(&terminal, diag::TerminalDialog::kSentLength,
                            QStringLiteral("LENGTH: 2"));
      shots[QStringLiteral("terminal")] = grabbed(terminal);
    }
    {
      auto* monitor = new diag::TemperatureMonitor(window.armLink(), state.link,
                                                   state.sample.temperature, &window);
      for (const char* reply :
           {"0 +0001.0000 +0002.0000 +0003.0000 +000.0000 +000.0000 +000.0000 +00.00 +21.10",
            "0 +0001.0000 +0002.0000 +0003.0000 +000.0000 +000.0000 +000.0000 +00.00 +22.05"}) {
        std::string padded(reply);
        // Each reply is 78 characters long, so 18 spaces are added to make 96.
        padded.resize(96, ' ');
        monitor->onSampleReply(padded);
      }
      // Time and verdict are set after the replies, so that these texts are the ones in the
      // picture.
      platform::setItemText(monitor, diag::TemperatureMonitor::kTime, QStringLiteral("00:07:40"));
      platform::setItemText(monitor, diag::TemperatureMonitor::kVerdict,
                            QString::fromUtf8("Stable \u00b13\u00b0C"));
      shots[QStringLiteral("temperature")] = grabbed(*monitor);
      // Deleted here, ahead of the main window; a deleted child takes itself off its parent's
      // list, so it is not freed twice.
      delete monitor;
    }
    // The remaining dialogs are shown as they look without an arm.
    state.link.online = false;
    {
      files::RemarkDialog remark(&window, QString(), 75, 1026);
      platform::setItemText(&remark, 1140, QStringLiteral("Bore A, upper face"));
      shots[QStringLiteral("remark")] = grabbed(remark);
    }
    {
      // Declared before the dialog that is given it, and so destroyed after it.
      config::SettingsApplyContext context{state.settings,     state.link,    window.armLink(),
                                           state.units,        state.capture, state.dataBuffer,
                                           &window.dataFile(), &window,       {}};
      config::GeneralSettingsDialog general(&window, context);
      shots[QStringLiteral("general-settings")] = grabbed(general);
    }
    {
      files::TranslateDialog translate(&window, state.settings, QStringLiteral("PART12.vrn"));
      shots[QStringLiteral("translate")] = grabbed(translate);
    }
    {
      config::AboutBox about(&window, state.settings, false, library);
      shots[QStringLiteral("about")] = grabbed(about);
    }
  }
  {
    armsim::Controller controller;
    armsim::PanelWindow panel(controller);
    shots[QStringLiteral("armsim-panel")] = grabbed(panel);
  }
  // Has to happen before the return, when the temporary folder is deleted and the path set above
  // stops existing.
  platform::setProgramFolderForTests(QString());
  return shots;
}

}  // namespace manual
