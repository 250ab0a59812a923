/*
 * Builds the main window and ties together the settings, the arm link, the readout, the buffer
 * window, the 3-D view and the certification tests. Menu actions carry a command that runCommand()
 * looks up in a table of handlers before it works out the menu's state afresh. Arm replies come in
 * through the hooks set in create(), which refresh the displays and dispatch the buttons. The data
 * file calls back here to make, fill and close the buffer window, so buffer_ can be null between
 * two files. Closing asks first and can be refused; destroyWindow() then shuts the link down and
 * writes the settings.
 */
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/certification_runner.h"
#include "app/readout_window.h"
#include "align/dialogs/alignment_dialogs.h"
#include "build/build_mode_dialog.h"
#include "capture/dialogs/digitize_setup_dialog.h"
#include "capture/stream_questions.h"
#include "capture/value_format.h"
#include "config/dialogs/about_box.h"
#include "config/dialogs/apply_settings.h"
#include "config/dialogs/general_settings_dialog.h"
#include "config/settings_file.h"
#include "diag/diagnostic_display.h"
#include "diag/manual_help.h"
#include "diag/temperature_monitor.h"
#include "diag/terminal_dialog.h"
#include "digitize/feature_dialog.h"
#include "files/print_data_file.h"
#include "files/translate_dialog.h"
#include "link/comm_library.h"
#include "link/arm_link.h"
#include "platform/message_box.h"
#include "platform/modal_scope.h"
#include "platform/run_dialog.h"
#include "platform/sound.h"
#include "probes/probe_front_end.h"
#include "resources/main_menu.h"
#include "resources/string_table.h"
#include "view3d/view_dock.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <cstdlib>
#include <set>

namespace {

using res::MenuCommand;

// Commands greyed while the ball-bar or the step-gauge test runs.
const std::set<MenuCommand> kGreyedDuringTests = {
    MenuCommand::singlePoint,   MenuCommand::stream,         MenuCommand::lockedPlane,
    MenuCommand::print,         MenuCommand::newFile,        MenuCommand::open,
    MenuCommand::save,          MenuCommand::saveAs,         MenuCommand::ballBar,
    MenuCommand::stepGauge,     MenuCommand::sphereToSphere, MenuCommand::measureCircle,
    MenuCommand::measureSphere, MenuCommand::measureDistance};

}  // namespace

// Members are built in the order the class declares them, not in the order of this list. The link
// must therefore be declared before the polling tasks and the runner, and the data file before the
// runner.
MainWindow::MainWindow(AppState& state, CommLibrary& library, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      library_(library),
      armLink_(std::make_unique<ArmLink>(library, state.settings, state.link, state.sample,
                                         state.units, state.faultLog)),
      ballBarPolling_(armLink_->polling()),
      stepGaugePolling_(armLink_->polling()),
      sphereToSpherePolling_(armLink_->polling()),
      dataFile_(state.dataBuffer, state.settings, *this),
      certification_(std::make_unique<CertificationRunner>(state, dataFile_, *armLink_, *this)) {
  setWindowTitle(QStringLiteral("Main Window"));
  setWindowIcon(res::programIcon());
  // Boxes without an owner are the main window's; they block the program's
  // windows only (the simulated arm's panel stays usable).
  platform::setProgramWindow(this);
  res::buildMainMenu(menuBar());
  for (QAction* action : menuBar()->actions()) {
    // State can change without a menu command, for example when the operator closes the readout,
    // so it is worked out again each time a menu opens.
    if (QMenu* menu = action->menu())
      connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateMenuState);
  }
  // The search also finds the actions that stand for submenus; those only open their menu and
  // carry no command to connect.
  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    if (action->menu()) continue;
    const auto command = static_cast<MenuCommand>(action->data().toInt());
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  }
  probes_ = std::make_unique<probes::ProbeFrontEnd>(
      probes::ProbeContext{state_.settings,
                           state_.link,
                           *armLink_,
                           state_.buttons,
                           [this] {
                             // Each call makes a new context over the shared records instead of
                             // keeping one.
                             config::SettingsApplyContext context{
                                 state_.settings, state_.link,    *armLink_,
                                 state_.units,    state_.capture, state_.dataBuffer,
                                 &dataFile_,      this,           {}};
                             // buffer_ is read when the callback runs, not when it is made,
                             // because the buffer window may have been replaced or closed by then.
                             context.remakeBufferFont = [this](int, int) {
                               if (buffer_) buffer_->remakeEditFont();
                             };
                             return context;
                           },
                           {}},
      nullptr);
  // Must come before create(), which ends by greying the commands that have no handler.
  registerCommands();
  // Installed on the application, so digits typed in the readout, a window of its own, are seen
  // too.
  qApp->installEventFilter(this);
  create();
}

MainWindow::~MainWindow() {
  // The filter reads buffer_ and readout_, so it is taken off before anything it uses goes away.
  qApp->removeEventFilter(this);
  // Does nothing when closeEvent() or endSession() has already run it.
  destroyWindow();
  // The writer's calls come to this window: it stops before the window goes.
  continuous_->stopWriter();
  // Deleted by hand while this window's members still exist. Left to the base class, child windows
  // would go after the members that their handlers use.
  if (buffer_) delete buffer_.data();
  if (readout_) delete readout_.data();
}

// Runs once, from the constructor. The hooks and continuous_ must be in place before
// newDataFile(), since createBufferWindow() uses continuous_. The arm is asked for after the
// windows are made, so its replies find them ready.
void MainWindow::create() {
  // 1. The settings, defaults first; the first activation only releases the arm.
  state_.link.ignoreNextActivation = true;
  config::resetSettings(state_.settings);
  // 3. The saved rectangle.
  placeFromSettings();

  LinkHooks& hooks = armLink_->hooks();
  hooks.dataFileName = [this] { return state_.dataBuffer.dataFileName; };
  hooks.dispatchButtons = [this] {
    // Dispatched after every good reply: a position command's marks a fresh position.
    const char kind = state_.link.lastReply.command[1];
    // Replies to other commands leave the timer alone. The readout therefore goes stale after a
    // second without a position, even if the arm still answers.
    if (state_.link.lastReply.command[0] == '_' && (kind == 'P' || kind == 'K' || kind == 'F'))
      sincePosition_.start();
    dispatchButtons(state_.buttons, state_.sample, state_.settings);
    // The pass state is read after the dispatch, because a button handled there can start or end a
    // pass.
    if (view3d_)
      view3d_->followPasses(continuous_->streamState().streamActive ||
                            continuous_->planeState().planeActive);
  };
  hooks.refreshBufferHeader = [this] { refreshBufferHeader(); };
  hooks.refreshReadout = [this] {
    if (view3d_) view3d_->probeTick();
    // The view has had its tick by now; false only tells the caller that there is no readout to
    // refresh.
    if (!readout_) return false;
    readout_->refreshReadout();
    return true;
  };
  hooks.repaintBuffer = [this] {
    if (buffer_) buffer_->update();
  };
  armLink_->setWindow(this, this);
  // Every Help button opens the manual from now on.
  help_ = std::make_unique<diag::ManualHelp>(*armLink_, state_.link);
  PositionTasks& tasks = armLink_->polling().tasks();
  // Stream and locked-plane collection; the writer hands its batches back to
  // this window, whose queued call puts them into the buffer.
  continuous_ = std::make_unique<capture::ContinuousCapture>(dataFile_, *this, [this] {
    // The queued call runs later from this window's event loop, and Qt drops it if the window is
    // deleted first.
    QMetaObject::invokeMethod(
        this, [this] { continuous_->insertReadyBatches(); }, Qt::QueuedConnection);
  });
  // A buffer window that has run its destruction steps can exist a little longer until it is
  // deleted, so the pointer alone does not prove that points can be stored.
  const auto bufferExists = [this] { return buffer_ && !buffer_->isDestroyed(); };
  using capture::ContinuousTask;
  streamTask_ = std::make_unique<ContinuousTask>(ContinuousTask::Kind::stream, *continuous_,
                                                 state_.settings, state_.sample, state_.buttons,
                                                 armLink_->polling(), bufferExists);
  lockedPlaneTask_ = std::make_unique<ContinuousTask>(
      ContinuousTask::Kind::lockedPlane, *continuous_, state_.settings, state_.sample,
      state_.buttons, armLink_->polling(), bufferExists);
  tasks.add(TaskSlot::stream, streamTask_.get());
  tasks.add(TaskSlot::lockedPlane, lockedPlaneTask_.get());
  hooks.lengthsConverted = [this](bool toMillimetres) {
    // Lengths held by the collection must follow the unit: 2 inches become 50.8 mm, and the way
    // back divides by 25.4.
    continuous_->scaleLengths(toMillimetres ? 25.4 : 1.0 / 25.4);
    if (capture::DigitizeSetupDialog* setup = capture::openDigitizeSetup())
      setup->refreshFromShared();
  };
  // These three stay registered, unlike the single-point task, which comes and goes with each
  // buffer window.
  tasks.add(TaskSlot::ballBar, &ballBarPolling_);
  tasks.add(TaskSlot::stepGauge, &stepGaugePolling_);
  tasks.add(TaskSlot::sphereToSphere, &sphereToSpherePolling_);

  // 4. The readout.
  if (state_.settings.user.readoutOn) createReadout();
  // 5. The buffer window with its header line and the Next Index field.
  dataFile_.newDataFile();
  // The buffer has been made by now, so a new view takes up its document at once.
  if (state_.settings.windows.view3dState != int32_t(view3d::DockState::closed)) showView3d();
  // 7. Control of the arm.
  if (armLink_->session().requestControl() == 0) armLink_->session().updateTitle();
  // States other than active, such as hidden or suspended, all count as leaving the program.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState appState) {
            armLink_->session().onActivateApp(appState == Qt::ApplicationActive);
          });
  updateMenuState();
}

// Repairs a stored rectangle that cannot be used as it stands. An all-zero one, for instance,
// gives a window of 100 by 50 pixels at the corner 0, 0.
void MainWindow::placeFromSettings() {
  const WindowRect& r = state_.settings.windows.mainWindowRect;
  int width = r.right - r.left;
  if (width < 101) width = 100;
  int height = r.bottom - r.top;
  if (height < 51) height = 50;
  int left = r.left;
  int top = r.top;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(640, 480);
  // A corner further out than one screen size goes to 1. On a screen 1920 wide, 2000 becomes 1,
  // while -1500 is kept.
  if (std::abs(left) > screenSize.width()) left = 1;
  if (std::abs(top) > screenSize.height()) top = 1;
  // The corner is the frame's, as the rectangle is stored: under a window
  // manager the title bar stays on the screen.
  resize(width, height);
  move(left, top);
}

// The commands this build serves: one row per command, the handler beside it.
// A command without a row stays greyed.
void MainWindow::registerCommands() {
  // servesCommand() reads this same table, so adding a row is what makes a menu entry usable. A
  // second row for one command would replace the first.
  auto row = [this](MenuCommand command, std::function<void()> handler) {
    commands_[command] = std::move(handler);
  };
  row(MenuCommand::newFile, [this] { dataFile_.newDataFile(); });
  row(MenuCommand::open, [this] { openCommand(); });
  row(MenuCommand::save, [this] { dataFile_.saveDataFile(); });
  row(MenuCommand::saveAs, [this] { dataFile_.saveDataFileAs(); });
  row(MenuCommand::translate, [this] { translateCommand(); });
  row(MenuCommand::print, [this] { printCommand(); });
  row(MenuCommand::printSetup, [this] {
    // The arm is released while the dialog is open; retakeArm() is handed what releaseArm()
    // returned, so it knows the state to go back to.
    const bool wasOnline = armLink_->session().releaseArm();
    files::printSetup(state_.printer);
    armLink_->session().retakeArm(wasOnline);
  });
  row(MenuCommand::exit, [this] { close(); });
  row(MenuCommand::configuration, [this] { configurationCommand(); });
  row(MenuCommand::probes, [this] { probes_->openProbes(this); });
  row(MenuCommand::commSettings, [this] { armLink_->session().openCommSettings(); });
  row(MenuCommand::connect, [this] { armLink_->session().connectNow(); });
  row(MenuCommand::about,
      [this] { config::runAboutBox(this, state_.settings, state_.link.online, library_); });
  row(MenuCommand::closeCommsOutOfFocus, [this] {
    state_.settings.user.closeCommsOutOfFocus = !state_.settings.user.closeCommsOutOfFocus;
  });
  row(MenuCommand::resetController, [this] { armLink_->session().resetController(); });
  row(MenuCommand::simulatorPanel,
      [this] { library_.showSimulatorPanel(state_.settings.user.port); });
  row(MenuCommand::readoutOn, [this] {
    if (readout_) {
      // The setting is changed here and not in destroyReadout(), because the program's exit also
      // destroys the readout and must leave it switched on for the next start.
      state_.settings.user.readoutOn = 0;
      destroyReadout();
    } else if (createReadout()) {
      // Set only once the readout really exists, so a failed attempt does not tick the menu entry.
      state_.settings.user.readoutOn = 1;
    }
  });
  row(MenuCommand::view3d, [this] { view3d_ ? closeView3d() : showView3d(); });
  // The numbers 0 to 3 are the readout's own row groups; toggleRowGroup() passes them on
  // unchanged.
  row(MenuCommand::readoutXyz, [this] { toggleRowGroup(0); });
  row(MenuCommand::readoutAbc, [this] { toggleRowGroup(1); });
  row(MenuCommand::readoutIjk, [this] { toggleRowGroup(2); });
  row(MenuCommand::readoutList, [this] { toggleRowGroup(3); });
  row(MenuCommand::remark, [this] {
    if (buffer_) buffer_->remarkCommand();
  });
  row(MenuCommand::lockAngles,
      [this] { state_.settings.modes.lockAngles = !state_.settings.modes.lockAngles; });
  row(MenuCommand::singlePoint, [this] { singlePointCommand(); });
  row(MenuCommand::stream, [this] { continuousCollectionCommand(CollectionMode::stream); });
  row(MenuCommand::lockedPlane,
      [this] { continuousCollectionCommand(CollectionMode::lockedPlane); });
  row(MenuCommand::ballBar, [this] { certification_->startBallBar(); });
  row(MenuCommand::sphereToSphere, [this] { certification_->startSphereSphere(); });
  row(MenuCommand::stepGauge, [this] { certification_->startStepGauge(); });
  row(MenuCommand::digitizeSetup, [this] { digitizeSetupCommand(); });
  row(MenuCommand::build, [this] {
    build::runBuildMode(this, {state_.settings, state_.sample, state_.link, state_.buttons,
                               armLink_->polling().tasks(), armLink_->polling(),
                               [this](const std::vector<build::Six>& targets, int current) {
                                 // The view is looked up at each call, so it may be opened or
                                 // closed while build mode runs; without one the targets are
                                 // simply not shown.
                                 if (!view3d_) return;
                                 std::vector<view3d::Pose3> shown;
                                 // Each target is split into its first three and its last three
                                 // numbers, in the order the view's pose takes them.
                                 for (const build::Six& t : targets)
                                   shown.push_back({{t[0], t[1], t[2]}, {t[3], t[4], t[5]}});
                                 view3d_->setTargets(shown, current);
                               }});
  });
  row(MenuCommand::threePoint, [this] { alignThreePoint(alignmentHost(), this); });
  row(MenuCommand::datumPoint, [this] { alignDatumPoint(alignmentHost(), this); });
  row(MenuCommand::keyInSaveRecall, [this] { alignKeyIn(alignmentHost(), this); });
  row(MenuCommand::planeLinePoint, [this] { alignPlaneLinePoint(alignmentHost(), this); });
  row(MenuCommand::threePlane, [this] { alignThreePlane(alignmentHost(), this); });
  row(MenuCommand::clearAlignment, [this] { alignClear(alignmentHost(), this); });
  row(MenuCommand::leapFrog, [this] { alignLeapFrog(alignmentHost(), this); });
  row(MenuCommand::leapFrogRecover, [this] { alignLeapFrogRecover(alignmentHost(), this); });
  row(MenuCommand::measureCircle, [this] { measureCircle(featureHost(), this); });
  row(MenuCommand::measureSphere, [this] { measureSphere(featureHost(), this); });
  row(MenuCommand::measureDistance, [this] { measureDistance(featureHost(), this); });
  row(MenuCommand::terminal, [this] {
    diag::TerminalDialog terminal(*armLink_, state_.link, this);
    platform::runDialog(terminal);
  });
  row(MenuCommand::diagnosticDisplay,
      [this] { diag::runDiagnosticDisplay(this, *armLink_, state_.link, state_.settings); });
  row(MenuCommand::temperature, [this] {
    // One monitor at a time; it closes itself.
    if (temperature_) return;
    temperature_ =
        new diag::TemperatureMonitor(*armLink_, state_.link, state_.sample.temperature, this);
    temperature_->show();
  });
  row(MenuCommand::helpContents, [this] { help_->showHelpTopic(this, 1000); });
  row(MenuCommand::howToUseHelp, [this] { help_->showHelpTopic(this, 1001); });
}

// The host holds pointers to this window's own state, so it is made for one command and must not
// outlive the window.
AlignmentHost MainWindow::alignmentHost() {
  AlignmentHost host;
  host.engine = armLink_.get();
  host.settings = &state_.settings;
  host.link = &state_.link;
  host.buttons = &state_.buttons;
  host.digitize.buttons = &state_.buttons;
  return host;
}

// The callbacks look up the buffer and the view when they are called, as either can come or go
// while a feature dialog is open.
FeatureHost MainWindow::featureHost() {
  FeatureHost host;
  host.settings = &state_.settings;
  host.digitize.buttons = &state_.buttons;
  host.bufferOpen = [this] { return buffer_ && !buffer_->isDestroyed(); };
  host.measured = [this](const FeatureResult& result) {
    // A distance is not handed to the view; a circle or a sphere is, with its centre, radius and
    // plane direction.
    if (!view3d_ || result.kind == ResultKind::distance) return;
    const CoordSystem& plane = result.feature.plane;
    view3d_->featureMeasured(
        {result.kind == ResultKind::circle ? view3d::FeatureKind::circle
                                           : view3d::FeatureKind::sphere,
         result.feature.center,
         result.feature.radius,
         // The plane's Z axis in the hits' coordinates: the rotation's last row.
         {plane.rotation(2, 0), plane.rotation(2, 1), plane.rotation(2, 2)}});
  };
  host.record = [this](const std::string& remark, const std::array<float, 8>& p) {
    // With no usable buffer the point is dropped without a message. bufferOpen lets the dialog ask
    // beforehand.
    if (!buffer_ || buffer_->isDestroyed()) return;
    buffer_->singlePoint().recordFeaturePoint(QString::fromLatin1(remark.c_str()),
                                              {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
  };
  return host;
}

bool MainWindow::servesCommand(MenuCommand command) const {
  return commands_.count(command) != 0;
}

// Works out ticks and greying from the present state and keeps none of its own, so it can be
// called at any time after create() and as often as needed.
void MainWindow::updateMenuState() {
  const SettingsRecord& s = state_.settings;
  const CertificationMode test = s.modes.certificationMode;
  // These two modes bring kGreyedDuringTests into force. closingChecks() makes its own choice and
  // can count the sphere-to-sphere test too.
  const bool testRunning =
      test == CertificationMode::ballBar || test == CertificationMode::stepGauge;
  auto check = [this](MenuCommand command, bool on) {
    if (QAction* a = res::menuAction(menuBar(), command)) a->setChecked(on);
  };
  check(MenuCommand::closeCommsOutOfFocus, s.user.closeCommsOutOfFocus != 0);
  check(MenuCommand::readoutOn, s.user.readoutOn != 0);
  check(MenuCommand::readoutXyz, s.user.droXyz != 0);
  check(MenuCommand::readoutAbc, s.user.droAbc != 0);
  check(MenuCommand::readoutIjk, s.user.droIjk != 0);
  // This group has no flag in the settings. The tick comes from the readout itself and is off when
  // there is none.
  check(MenuCommand::readoutList, readout_ && readout_->groupOn(3));
  check(MenuCommand::view3d, view3d_ != nullptr);
  check(MenuCommand::singlePoint, s.modes.collectionMode == CollectionMode::singlePoint);
  check(MenuCommand::stream, s.modes.collectionMode == CollectionMode::stream);
  check(MenuCommand::lockedPlane, s.modes.collectionMode == CollectionMode::lockedPlane);
  check(MenuCommand::lockAngles, s.modes.lockAngles != 0);

  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    if (action->menu()) continue;
    const auto command = static_cast<MenuCommand>(action->data().toInt());
    // The rules below only take permission away, so their order does not matter and none of them
    // can enable a command without a handler.
    bool enabled = servesCommand(command);
    if (enabled && testRunning && kGreyedDuringTests.count(command)) enabled = false;
    // While the temperature monitor is open its samples run beside the
    // polling: neither a second monitor nor the display, which takes polling over.
    if (temperature_ &&
        (command == MenuCommand::temperature || command == MenuCommand::diagnosticDisplay))
      enabled = false;
    // One probe loop at a time: greyed while its preparation or the loop runs.
    if (command == MenuCommand::probes && probes_->busy()) enabled = false;
    // LST is offered only while the ball-bar test runs.
    if (command == MenuCommand::readoutList)
      enabled = enabled && test == CertificationMode::ballBar;
    action->setEnabled(enabled);
    // The simulated arm's panel exists only on the simulated arm.
    if (command == MenuCommand::simulatorPanel)
      action->setVisible(library_.isSimulatedArm(s.user.port));
  }
}

// The right mouse button and the toolbar's Trans button come through here as well, so they too get
// the menu refresh. A command without a handler does nothing but that refresh.
void MainWindow::runCommand(MenuCommand command) {
  const auto it = commands_.find(command);
  if (it != commands_.end()) {
    // A copy: the handler may run nested loops that register commands.
    const std::function<void()> handler = it->second;
    handler();
  }
  updateMenuState();
}

void MainWindow::openCommand() {
  const bool opened = dataFile_.openDataFile();
  if (!opened) {
    // A failed open may already have closed the old buffer. A new one is made then, so the program
    // is not left without a buffer; a buffer that is still there is left alone.
    if (!buffer_) dataFile_.newDataFile();
    return;
  }
  armLink_->session().updateTitle();
  if (buffer_) {
    buffer_->update();
    // The field shows the number the next point will get: after a file with 12 points it reads 13.
    buffer_->setNextIndex(state_.dataBuffer.lastPointIndex + 1);
  }
}

void MainWindow::setProbeLibrary(ProbeLibraryLink* library) {
  probes_->setLibrary(library);
}

void MainWindow::configurationCommand() {
  config::SettingsApplyContext context{state_.settings, state_.link,    *armLink_,
                                       state_.units,    state_.capture, state_.dataBuffer,
                                       &dataFile_,      this,           {}};
  context.remakeBufferFont = [this](int, int) {
    if (buffer_) buffer_->remakeEditFont();
  };
  config::runGeneralSettings(this, context);
}

// Changes the units the way a settings dialog would: on a working copy, which applySettings()
// takes over. The shared record must still hold the old unit at that moment, or the change could
// not be told from it.
void MainWindow::useUnits(bool millimetres) {
  SettingsRecord working = state_.settings;
  // Both labels are two characters long; the inch sign is filled up with a blank.
  working.controller.unitLabel = std::string_view(millimetres ? "mm" : "\" ");
  working.controller.unitFactor = millimetres ? 25.4 : 1.0;
  config::SettingsApplyContext context{state_.settings, state_.link,    *armLink_,
                                       state_.units,    state_.capture, state_.dataBuffer,
                                       &dataFile_,      this,           {}};
  context.remakeBufferFont = [this](int, int) {
    if (buffer_) buffer_->remakeEditFont();
  };
  config::applySettings(this, working, context);
}

void MainWindow::translateCommand() {
  // The dialog gets the file's name and not the buffer, so unsaved changes are dealt with first. A
  // refusal leaves before the arm is released.
  if (!dataFile_.confirmSaveChanges()) return;
  const bool wasOnline = armLink_->session().releaseArm();
  files::runTranslateDialog(this, state_.settings, state_.dataBuffer.dataFileName);
  armLink_->session().retakeArm(wasOnline);
}

void MainWindow::printCommand() {
  const bool wasOnline = armLink_->session().releaseArm();
  // Without a buffer window both pointers are null, and just the file name is left to print from.
  files::printDataFile(state_.printer, state_.settings, state_.dataBuffer.dataFileName,
                       buffer_ ? buffer_->bufferText() : nullptr,
                       buffer_ ? buffer_->editControl() : nullptr);
  armLink_->session().retakeArm(wasOnline);
}

void MainWindow::openCommandLineFile(const QString& path) {
  // An empty path means that no file was asked for, and the buffer made in create() stays.
  if (path.isEmpty()) return;
  if (dataFile_.openDataFile(path) && buffer_)
    buffer_->setNextIndex(state_.dataBuffer.lastPointIndex + 1);
}

void MainWindow::toggleRowGroup(int group) {
  if (readout_) {
    // The readout flips its own group and also reports it by groupToggled, which lays out the
    // buffer too; the call at the end covers the case without a readout.
    readout_->toggleGroup(group);
  } else {
    SettingsRecord& s = state_.settings;
    int32_t* flags[] = {&s.user.droXyz, &s.user.droAbc, &s.user.droIjk};
    // Without a readout the flags are flipped directly, so its next showing has the new rows.
    // Group 3 has no flag, so nothing changes for it.
    if (group < 3) *flags[group] = !*flags[group];
  }
  // The capture rows can follow the readout's rows, and their number sets the height above the
  // text.
  if (buffer_) buffer_->applyBufferLayout();
}

void MainWindow::singlePointCommand() {
  SettingsRecord& s = state_.settings;
  if (buffer_ && (s.modes.certificationMode == CertificationMode::ballBar ||
                  s.modes.certificationMode == CertificationMode::stepGauge))
    buffer_->requestClose();
  s.modes.collectionMode = CollectionMode::singlePoint;
  s.modes.certificationMode = CertificationMode::none;
  // With captureFollow on, the capture display takes over the rows the readout shows: X, Y, Z
  // alone in the readout gives that one row here.
  if (s.user.captureFollow) {
    s.user.captureXyz = s.user.droXyz;
    s.user.captureAbc = s.user.droAbc;
    s.user.captureIjk = s.user.droIjk;
  }
  if (buffer_) {
    // Stream and locked-plane collection give the buttons up, so coming back to single points must
    // claim them again.
    buffer_->takeButtons();
    // Comes after the mode and the row flags, which the layout is worked out from.
    buffer_->applyBufferLayout();
  }
}

void MainWindow::continuousCollectionCommand(CollectionMode mode) {
  SettingsRecord& s = state_.settings;
  // A ball-bar or step-gauge test ends with its buffer window.
  if (buffer_ && (s.modes.certificationMode == CertificationMode::ballBar ||
                  s.modes.certificationMode == CertificationMode::stepGauge))
    buffer_->requestClose();
  // A pass of the other mode does not go on in this one.
  continuous_->drainIntoBuffer();
  // Comes after the drain, so points the old pass had already taken reach the buffer first.
  continuous_->resetPasses();
  s.modes.collectionMode = mode;
  s.modes.certificationMode = CertificationMode::none;
  // Without captureFollow the operator's own choice of capture rows is kept for the next
  // single-point collection.
  if (s.user.captureFollow) {
    s.user.captureXyz = 0;
    s.user.captureAbc = 0;
    s.user.captureIjk = 0;
  }
  if (buffer_) {
    // FRONT no longer takes single points; the capture display goes.
    buffer_->giveUpButtons();
    buffer_->applyBufferLayout();
  }
}

void MainWindow::digitizeSetupCommand() {
  config::SettingsApplyContext context{state_.settings, state_.link,    *armLink_,
                                       state_.units,    state_.capture, state_.dataBuffer,
                                       &dataFile_,      this,           {}};
  context.remakeBufferFont = [this](int, int) {
    if (buffer_) buffer_->remakeEditFont();
  };
  capture::DigitizeSetupHost host;
  host.buttons = &state_.buttons;
  host.showHelp = [this](QWidget* owner, int topic) { help_->showHelpTopic(owner, topic); };
  capture::runDigitizeSetup(this, context, host);
  // The buffer is looked up after the dialog, and laid out again because the capture rows may have
  // been changed in it.
  if (buffer_) {
    buffer_->update();
    buffer_->applyBufferLayout();
  }
}

// Reached from eventFilter() for a digit typed outside the Next Index field.
void MainWindow::digitAccelerator(int digit) {
  if (!buffer_) return;
  QLineEdit* field = buffer_->nextIndexField();
  if (field->hasFocus()) return;
  // The key may have come from the readout, a window of its own; the field can take further digits
  // only in the active window.
  activateWindow();
  field->setFocus();
  // insert() works at the cursor and replaces selected text: a field holding a fully selected 12
  // reads 7 after the key 7.
  field->insert(QString::number(digit));
}

// The row number is the index into this table, so the order of the entries is fixed by what the
// readout asks for. Another entry also needs the bound of 12 raised; a row outside gives an empty
// text.
QString MainWindow::readoutValue(int row) const {
  using capture::Quantity;
  const PositionSample& p = state_.sample;
  struct Row {
    Quantity quantity;
    float value;
  } rows[] = {{Quantity::X, p.x},          {Quantity::Y, p.y},
              {Quantity::Z, p.z},          {Quantity::A, p.a},
              {Quantity::B, p.b},          {Quantity::C, p.c},
              {Quantity::I, p.i},          {Quantity::J, p.j},
              {Quantity::K, p.k},          {Quantity::BarLength, p.barLength},
              {Quantity::HalfRange, 0.0f}, {Quantity::Temperature, p.temperature}};
  if (row < 0 || row >= 12) return QString();
  return capture::formatValue(rows[row].quantity, rows[row].value, state_.settings);
}

bool MainWindow::createReadout() {
  // An existing readout counts as success, so callers need not check first.
  if (readout_) return true;
  ReadoutSource source;
  source.valueText = [this](int row) { return readoutValue(row); };
  // Values are stale while the link is offline, before the first position, and once the last one
  // is more than 1000 ms old: 900 ms still counts as fresh, 1200 ms does not.
  source.stale = [this] {
    return !state_.link.online || !sincePosition_.isValid() || sincePosition_.hasExpired(1000);
  };
  source.unitsChangePending = [this] { return state_.units.unitsChangePending; };
  // Reading clears the flag, so the readout is told of one unit change once. refreshBufferHeader()
  // looks at the same flag without clearing it.
  source.takeUnitsChanged = [this] {
    const bool raised = state_.units.unitsChanged;
    state_.units.unitsChanged = false;
    return raised;
  };
  readout_ = new ReadoutWindow(state_.settings, std::move(source), this);
  connect(readout_, &ReadoutWindow::closedByUser, this, [this] {
    // Only the operator closing the readout switches it off.
    state_.settings.user.readoutOn = 0;
    destroyReadout();
  });
  connect(readout_, &ReadoutWindow::groupToggled, this, [this] {
    if (buffer_) buffer_->applyBufferLayout();
  });
  // The readout is a tool window of the main window and stays above it. Shown
  // before the main window has a window of its own, it would be mapped without
  // its owner and end up behind it: it then shows with the main window.
  if (isVisible()) readout_->show();
  return true;
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The show event comes before the window is mapped: the readout follows
  // once it is, so that the window manager stacks it above its owner.
  QTimer::singleShot(0, this, [this] {
    // Checked again because the readout may have been closed, or the main window hidden, before
    // the timer fires.
    if (!readout_ || !isVisible()) return;
    readout_->show();
    readout_->raise();
  });
}

void MainWindow::destroyReadout() {
  if (!readout_) return;
  ReadoutWindow* readout = readout_;
  // Cleared first, so anything that runs while the window is being hidden already finds no
  // readout.
  readout_ = nullptr;
  // The rectangle goes into the settings here; on exit this must happen before destroyWindow()
  // writes them.
  readout->storeRectangle();
  readout->hide();
  // Deleted later, because this can run inside the readout's own closedByUser signal.
  readout->deleteLater();
}

view3d::View3dDock* MainWindow::view3d() const {
  return view3d_;
}

void MainWindow::showView3d() {
  if (view3d_) return;
  view3d::ViewSources sources;
  sources.settings = &state_.settings;
  sources.sample = &state_.sample;
  // The opposite of the readout's stale test with the same 1000 ms, so the view and the readout
  // agree on when the position is out of date.
  sources.probeLive = [this] {
    return state_.link.online && sincePosition_.isValid() && !sincePosition_.hasExpired(1000);
  };
  view3d_ = new view3d::View3dDock(std::move(sources), this);
  connect(view3d_, &view3d::View3dDock::closedByUser, this, [this] { closeView3d(); });
  connect(view3d_, &view3d::View3dDock::pointPicked, this, [this](int line) {
    if (!buffer_) return;
    QPlainTextEdit* edit = buffer_->editControl();
    QTextCursor cursor(edit->document()->findBlockByNumber(line));
    // The cursor starts at the head of the block, so keeping the anchor selects the whole line of
    // the picked point.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Moving the caret also fires the connection made in followBufferInView3d(), which selects the
    // same line in the view.
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
  });
  view3d_->placeFromSettings(state_.settings);
  followBufferInView3d();
}

void MainWindow::closeView3d() {
  if (!view3d_) return;
  view3d::View3dDock* dock = view3d_;
  // Cleared before the dock is taken down, so hooks that run meanwhile treat the view as gone.
  view3d_ = nullptr;
  dock->storeInSettings(state_.settings);
  // Comes after storeInSettings(), so that closed is the state that stays and the next start does
  // not open the view.
  state_.settings.windows.view3dState = int32_t(view3d::DockState::closed);
  removeDockWidget(dock);
  dock->deleteLater();
}

// The view reads the buffer's document; the buffer's caret shows as the
// view's picked point.
void MainWindow::followBufferInView3d() {
  if (!view3d_) return;
  if (!buffer_) {
    // The view must not keep the document of a buffer that no longer exists.
    view3d_->setDocument(nullptr);
    return;
  }
  QPlainTextEdit* edit = buffer_->editControl();
  view3d_->setDocument(edit->document());
  // The connection ends with the text control or with the dock, whichever goes first. Each new
  // buffer or view therefore makes its own, and none has to be undone.
  connect(edit, &QPlainTextEdit::cursorPositionChanged, view3d_,
          [edit, dock = view3d_.data()] { dock->selectLine(edit->textCursor().blockNumber()); });
}

void MainWindow::refreshBufferHeader() {
  if (!state_.units.unitsChanged || !buffer_) return;
  // A buffer with changes or points keeps its header, since its contents were written in the unit
  // that header names.
  if (state_.dataBuffer.dataFileModified || state_.dataBuffer.lastPointIndex != 0) return;
  buffer_->refreshBufferHeader();
}

// The buffer window's side of the data file.

void MainWindow::appendTestReport() {
  certification_->appendTestReport();
}

files::BufferText* MainWindow::bufferText() {
  return buffer_ ? buffer_->bufferText() : nullptr;
}

bool MainWindow::closeBufferWindow() {
  if (!buffer_) return true;
  return buffer_->requestClose();
}

// Called by the data file to make the window for a new or opened file. An existing buffer is not
// replaced: the result is null, and the caller must have closed the old one first.
files::BufferText* MainWindow::createBufferWindow() {
  if (buffer_) return nullptr;
  auto* buffer = new BufferWindow(state_, dataFile_, armLink_->polling(), this);
  buffer_ = buffer;
  capture::SinglePointCapture* singlePoint = &buffer->singlePoint();
  // The polling keeps a plain pointer to a member of the buffer window, so the handler of
  // bufferDestroyed below must take it out before the window is deleted.
  armLink_->polling().tasks().add(TaskSlot::singlePoint, singlePoint);
  connect(buffer, &BufferWindow::translateRequested, this,
          [this] { runCommand(MenuCommand::translate); });
  // A pass begun in the previous buffer must not go on in this one, so it is reset before the
  // writer starts.
  continuous_->resetPasses();
  continuous_->startWriter();
  connect(buffer, &BufferWindow::bufferDestroyed, this, [this, buffer, singlePoint] {
    armLink_->polling().tasks().remove(TaskSlot::singlePoint, singlePoint);
    // The writer stops (and is joined) before the window's controls go.
    continuous_->stopWriter();
    // The signal may come from an older window than the present one, and must not clear a pointer
    // that already names its successor.
    if (buffer_ == buffer) buffer_ = nullptr;
  });
  // The previous buffer window (if any) has already run its destruction and
  // deletes itself; it must not be deleted here under its own handlers.
  takeCentralWidget();
  setCentralWidget(buffer);
  buffer->show();
  followBufferInView3d();
  return buffer->bufferText();
}

void MainWindow::setBufferCaption(const QString& caption) {
  if (buffer_) buffer_->setWindowTitle(caption);
}

void MainWindow::refreshTitle() {
  armLink_->session().updateTitle();
}

void MainWindow::setNextIndexField(uint32_t value) {
  if (buffer_) buffer_->setNextIndex(value);
}

void MainWindow::drainCapture() {
  // continuous_ is made in create(), later than the data file that calls this, so an early call
  // finds nothing to drain.
  if (continuous_) continuous_->drainIntoBuffer();
}

QString MainWindow::nextIndexText() {
  return buffer_ ? buffer_->nextIndexField()->text() : QString();
}

void MainWindow::showNextIndex() {
  if (buffer_ && !buffer_->isDestroyed())
    buffer_->setNextIndex(state_.dataBuffer.lastPointIndex + 1);
}

void MainWindow::redrawCount() {
  if (buffer_) buffer_->update();
}

void MainWindow::playPointSound() {
  if (state_.settings.user.beepOnCapture) platform::playSound(QStringLiteral("POINT_SND"));
}

// Puts the former value back instead of false, so a suspension set earlier, such as the one by
// holdButtonsOff(), outlasts a box shown inside it. The body must return a value, because it is
// stored before the flag is restored.
template <typename Body>
auto MainWindow::withCaptureSuspended(Body body) {
  // Replies go on arriving while the box is open; the steps skip them.
  const bool wasSuspended = state_.buttons.captureSuspended;
  state_.buttons.captureSuspended = true;
  auto result = body();
  state_.buttons.captureSuspended = wasSuspended;
  return result;
}

bool MainWindow::confirmManySteps(long steps) {
  // This guarded copy turns null if the window is deleted during the questions. Comparing it with
  // buffer_ afterwards also rules out a new buffer that took its place.
  QPointer<BufferWindow> buffer = buffer_;
  const bool yes =
      withCaptureSuspended([&] { return capture::askToRecordManyPoints(this, steps); });
  // The buffer window or its writer may have gone while the questions were open.
  return yes && buffer && buffer == buffer_ && !buffer->isDestroyed() &&
         continuous_->writer().running();
}

void MainWindow::showPointLimit() {
  // The box's answer is returned only because withCaptureSuspended() needs a result; nobody uses
  // it.
  withCaptureSuspended([this] {
    return platform::messageBox(this, res::loadText(res::text::pointLimit), res::caption(),
                                platform::MB_OK | platform::MB_ICONSTOP);
  });
}

void MainWindow::holdButtonsOff() {
  // Only a buffer window that holds the buttons gives them up; a dialog that
  // holds them keeps them.
  heldOff_ = buffer_ && state_.buttons.isCurrent(buffer_);
  if (heldOff_) popButtonTarget(state_.buttons);
  // In stream and locked-plane collection the buffer window holds no buttons:
  // capture is suspended instead, so no pass runs under the file dialog.
  if (state_.settings.modes.collectionMode != CollectionMode::singlePoint && !suspendedHeld_) {
    // The mark keeps a second hold, made before any restore, from saving the suspended state as
    // the one to go back to; capture would then stay off for good.
    suspendedHeld_ = true;
    suspendedBefore_ = state_.buttons.captureSuspended;
    state_.buttons.captureSuspended = true;
  }
}

// The counterpart of holdButtonsOff(). It undoes just what that call did, and a second call in a
// row changes nothing.
void MainWindow::restoreButtons() {
  // The file dialog's command may have closed the buffer, and then there is no target to put back.
  if (heldOff_ && buffer_) pushButtonTarget(state_.buttons, buffer_);
  heldOff_ = false;
  if (suspendedHeld_) {
    state_.buttons.captureSuspended = suspendedBefore_;
    suspendedHeld_ = false;
  }
}

// Closing and destruction.

bool MainWindow::closingChecks(bool countSphereTest) {
  // Set before any close request, because endTest() reads it and would otherwise open a fresh
  // buffer for a program that is leaving.
  state_.exiting = true;
  if (buffer_) {
    const CertificationMode mode = state_.settings.modes.certificationMode;
    const bool testRunning = mode == CertificationMode::ballBar ||
                             mode == CertificationMode::stepGauge ||
                             (countSphereTest && mode == CertificationMode::sphereToSphere);
    if (testRunning) {
      // A running test asks about its results in its own dialog, so the save question is not put
      // as well. A test that is resumed there refuses the close.
      if (!buffer_->requestClose()) return false;
    } else {
      if (!dataFile_.confirmSaveChanges()) return false;
      // The operator has answered by now, so the steps that follow must not see unsaved changes
      // and ask once more.
      state_.dataBuffer.dataFileModified = false;
      if (!buffer_->requestClose()) return false;
    }
  }
  return true;
}

bool MainWindow::queryClose() {
  if (!closingChecks(false)) {
    // The program goes on after a refusal, and later tests must again get a fresh buffer when they
    // end.
    state_.exiting = false;
    return false;
  }
  destroyReadout();
  state_.exiting = false;
  return true;
}

bool MainWindow::queryEndSession() {
  // A refusal leaves the exiting flag set.
  if (!closingChecks(true)) return false;
  state_.exiting = false;
  return true;
}

void MainWindow::endSession() {
  if (!queryEndSession()) return;
  // Before destroyWindow(), so the readout's rectangle is stored in time to be written with the
  // settings.
  destroyReadout();
  destroyWindow();
  hide();
  QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!queryClose()) {
    // An ignored event keeps the window open, and nothing has been shut down yet.
    event->ignore();
    return;
  }
  destroyWindow();
  event->accept();
  // Quits outright, because other windows, such as the simulated arm's panel, may still be open
  // and would keep the program running.
  QCoreApplication::quit();
}

void MainWindow::destroyWindow() {
  // Reached from closeEvent(), endSession() and the destructor; the first call does the work and
  // the others return here.
  if (destroyed_) return;
  destroyed_ = true;
  // 1. The link timer stops and the library goes (do-nothing functions first).
  armLink_->session().shutdown();
  // 2. A maximised or minimised window keeps the previous file.
  if (!isMaximized() && !isMinimized()) {
    // The frame's corner and the client area's size, as placement reads them.
    const QRect g(pos(), size());
    // Right and bottom are left plus width and top plus height, where QRect's own right() would be
    // one less. Left 100 and width 300 store 400, and placeFromSettings() gets 300 back.
    state_.settings.windows.mainWindowRect = {g.left(), g.top(), g.left() + g.width(),
                                              g.top() + g.height()};
    // An open view has not stored its place yet, so it does so before the settings are written.
    if (view3d_) view3d_->storeInSettings(state_.settings);
    config::writeSettings(state_.settings);
  }
  emit destroyedWindow();
}

bool MainWindow::event(QEvent* event) {
  // The link sees each event first; one that it handles does not reach Qt's own handling.
  if (armLink_ && armLink_->handleEvent(event)) return true;
  return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The digit accelerators: a digit typed in the main window or the readout
  // while the Next Index field does not have the focus goes into the field. An
  // open menu keeps its keys.
  const QWidget* active = QApplication::activeWindow();
  if (event->type() == QEvent::KeyPress && buffer_ && !QApplication::activePopupWidget() &&
      (active == this || (readout_ && active == readout_))) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Digits on the number pad count as plain, while Shift, Ctrl or Alt leaves the key to whatever
    // else uses it.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 &&
        !buffer_->nextIndexField()->hasFocus()) {
      // The accelerators' numbers 199..208 overlap menu commands (202 Exit,
      // 203 About): they take their own path, never the menu's.
      digitAccelerator(key->key() - Qt::Key_0);
      // The key is used up here, so the widget with the focus does not get the same digit a second
      // time.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!size().isEmpty()) update();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // A right click switches the readout like the menu command does, and is not passed on.
    runCommand(MenuCommand::readoutOn);
    return;
  }
  QMainWindow::mousePressEvent(event);
}
