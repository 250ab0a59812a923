#include "app/program.h"

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "app/scripted_answers.h"
#include "app/session_end.h"
#include "config/settings_file.h"
#include "link/comm_library.h"
#include "link/fault_log.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "probes/probe_library_link.h"

#include <QApplication>
#include <QSessionManager>
#include <QStringList>
#include <clocale>
#include <memory>

int runProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  // printf-style formats are part of the file formats: "%f" must never write commas.
  std::setlocale(LC_NUMERIC, "C");
  // A file-size limit makes a save fail with its message instead of ending the program.
  platform::ignoreFileSizeSignal();
  QApplication::setApplicationName(QStringLiteral("Moravel 3D"));
  QApplication::setOrganizationName(QStringLiteral("KELM"));
  QApplication::setQuitOnLastWindowClosed(false);
  installScriptedAnswersFromEnvironment();

  // The whole command line names a measurement file; the shell has already
  // split it, so the arguments joined with single blanks stand for it.
  const QStringList arguments = QApplication::arguments().mid(1);
  const QString commandLineFile = arguments.join(QLatin1Char(' '));

  // The program folder (settings file, fault log, manual, recovery file).
  platform::programFolder();

  // Settings of an older installation come over once, noted in the fault log.
  if (const QString from = config::carryOverOlderSettings(); !from.isEmpty())
    appendFaultLogEntry(faultLogPath(),
                        config::carriedOverNote(from, QDateTime::currentDateTime()));

  AppState state;

  // The communications library; without it the program runs off line.
  CommLibrary library;
  library.bind();

  // The probe library link; without its module the program runs without it.
  auto probeLibrary = std::make_unique<ProbeLibraryLink>();

  auto mainWindow = std::make_unique<MainWindow>(state, library);
  SessionEndWatcher sessionEnd([&] { mainWindow->endSession(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, mainWindow.get(),
                   [&](QSessionManager& manager) {
                     if (!mainWindow->queryEndSession()) manager.cancel();
                   });
  mainWindow->setProbeLibrary(probeLibrary.get());
  mainWindow->show();
  state.printer.owner = mainWindow.get();

  // Points are journalled from the first one; a named file's journal is
  // offered when it is opened, the untitled one only on a plain start.
  mainWindow->dataFile().startJournal(commandLineFile.isEmpty());
  mainWindow->openCommandLineFile(commandLineFile);

  const int exitCode = QApplication::exec();
  mainWindow.reset();
  probeLibrary.reset();
  return exitCode;
}
