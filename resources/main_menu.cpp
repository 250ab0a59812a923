/*
 * Builds the menu bar from short command tables and finds its actions again by number. addCommands
 * turns each row that is not a separator into a disabled QAction carrying the command's number as
 * its data, and menuAction searches the bar for that number, so callers need not keep action
 * pointers. The digit accelerators and the program icon are made separately and do not touch the
 * bar.
 */
#include "resources/main_menu.h"

#include "resources/resource_init.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <initializer_list>
#include <utility>

namespace res {

namespace {

using M = MenuCommand;

// One row of a menu table. With a zero id the text is not read, so separator() can leave it null.
struct Command {
  MenuCommand id;  // 0: a separator
  const char* text;
  bool checkable;
};

constexpr Command separator() {
  return {MenuCommand(0), nullptr, false};
}

// Appends to the end of the menu, so a menu can be filled by several calls with submenus added in
// between.
void addCommands(QMenu* menu, std::initializer_list<Command> commands) {
  for (const Command& command : commands) {
    if (command.id == MenuCommand(0)) {
      menu->addSeparator();
      continue;
    }
    // In the texts, & marks the letter that picks the command from the keyboard.
    QAction* action = menu->addAction(QString::fromLatin1(command.text));
    // menuAction and the shortcut loop in buildMainMenu find the action by this number; separators
    // and submenu titles get none.
    action->setData(static_cast<int>(command.id));
    action->setCheckable(command.checkable);
    action->setEnabled(false);
  }
}

}  // namespace

void buildMainMenu(QMenuBar* bar) {
  bar->setObjectName(QStringLiteral("MenuMenu"));

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  addCommands(file, {{M::newFile, "&New", false},
                     {M::open, "&Open...", false},
                     {M::save, "&Save", false},
                     {M::saveAs, "Save &As...", false},
                     separator(),
                     {M::translate, "&Translate...", false},
                     separator(),
                     {M::print, "&Print", false},
                     {M::printSetup, "Print Setup...", false},
                     separator(),
                     {M::exit, "E&xit", false}});
  // The usual shortcuts, shown beside their commands.
  const std::pair<MenuCommand, QKeySequence::StandardKey> shortcuts[] = {
      {M::newFile, QKeySequence::New},
      {M::open, QKeySequence::Open},
      {M::save, QKeySequence::Save},
      {M::print, QKeySequence::Print}};
  // Separators are in the list too; their empty data reads as 0, which is no command's number, so
  // they get no shortcut.
  for (const auto& [command, key] : shortcuts) {
    for (QAction* action : file->actions()) {
      if (action->data().toInt() == static_cast<int>(command)) action->setShortcut(key);
    }
  }

  QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
  addCommands(settings,
              {{M::configuration, "&Configuration...", false}, {M::probes, "&Probes...", false}});
  // The submenu takes its place at the moment it is added: after Probes and before Reset
  // Controller, which a later call appends.
  QMenu* comms = settings->addMenu(QStringLiteral("C&ommunications"));
  addCommands(comms, {{M::commSettings, "&Settings...", false},
                      {M::connect, "C&onnect", false},
                      {M::closeCommsOutOfFocus, "&Close Communications When Out-of-focus", true},
                      {M::simulatorPanel, "Arm Si&mulator Panel", false}});
  addCommands(settings, {{M::resetController, "&Reset Controller", false}, separator()});
  QMenu* readout = settings->addMenu(QStringLiteral("&Digital Readout"));
  // No QActionGroup ties these switches together, so Qt does not uncheck XYZ when ABC is chosen;
  // the same holds for the digitize modes below.
  addCommands(readout, {{M::readoutOn, "On", true},
                        separator(),
                        {M::readoutXyz, "XYZ", true},
                        {M::readoutAbc, "ABC", true},
                        {M::readoutIjk, "IJK", true},
                        {M::readoutList, "LST", true}});
  addCommands(settings, {{M::view3d, "&3D View", true}});

  QMenu* digitize = bar->addMenu(QStringLiteral("&Digitize"));
  addCommands(digitize, {{M::digitizeSetup, "&Setup...", false},
                         {M::remark, "&Remark...", false},
                         separator(),
                         {M::singlePoint, "S&ingle Point", true},
                         {M::stream, "S&tream", true},
                         {M::lockedPlane, "L&ocked Plane", true},
                         separator(),
                         {M::lockAngles, "&Lock Angles", true}});

  QMenu* alignment = bar->addMenu(QStringLiteral("&Alignment"));
  addCommands(alignment, {{M::threePoint, "&Three Point...", false},
                          {M::datumPoint, "&Datum Point...", false},
                          {M::keyInSaveRecall, "&Key-In/Save/Recall...", false},
                          {M::planeLinePoint, "&Plane Line Point...", false},
                          {M::threePlane, "T&hree Plane...", false},
                          separator(),
                          {M::clearAlignment, "&Clear Alignment", false},
                          separator(),
                          {M::leapFrog, "Leap &Frog...", false},
                          {M::leapFrogRecover, "Leap Frog &Recover...", false}});

  QMenu* certification = bar->addMenu(QStringLiteral("&Certification"));
  addCommands(certification, {{M::ballBar, "&Ballbar", false},
                              {M::stepGauge, "Step &Gauge...", false},
                              {M::sphereToSphere, "&Sphere-Sphere...", false}});

  QMenu* measure = bar->addMenu(QStringLiteral("&Measure"));
  addCommands(measure, {{M::measureCircle, "&Circle...", false},
                        {M::measureSphere, "&Sphere...", false},
                        {M::measureDistance, "&Distance...", false}});

  QMenu* build = bar->addMenu(QStringLiteral("&Build"));
  addCommands(build, {{M::build, "&Build...", false}});

  QMenu* diagnostics = bar->addMenu(QStringLiteral("D&iagnostics"));
  addCommands(diagnostics, {{M::terminal, "&Terminal...", false},
                            {M::diagnosticDisplay, "&Display...", false},
                            {M::temperature, "T&emperature...", false}});

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  addCommands(help, {{M::helpContents, "&Contents", false},
                     {M::howToUseHelp, "&How to Use Help", false},
                     separator(),
                     {M::about, "&About Morav3D...", false}});
}

QAction* menuAction(QMenuBar* bar, MenuCommand command) {
  return menuAction(bar, static_cast<int>(command));
}

QAction* menuAction(QMenuBar* bar, int command) {
  if (!bar) return nullptr;
  // The search is recursive by default, so it reaches actions in menus and submenus, which are
  // children of their menu and not of the bar.
  const QList<QAction*> actions = bar->findChildren<QAction*>();
  for (QAction* action : actions) {
    const QVariant data = action->data();
    bool ok = false;
    // Data that is no number also converts to 0; ok keeps it from matching a search for command 0.
    if (data.isValid() && data.toInt(&ok) == command && ok) return action;
  }
  return nullptr;
}

std::vector<Accelerator> acceleratorTable() {
  std::vector<Accelerator> table;
  for (int digit = 0; digit <= 9; ++digit) {
    // The numbers run on from 199, so digit 3 gives 202, which is also Exit. A number from this
    // table must therefore not be looked up with menuAction.
    table.push_back({QKeySequence(QString::number(digit)), kFirstDigitAccelerator + digit});
  }
  return table;
}

QIcon programIcon() {
  ensureResources();
  // Drawn from the vector picture at the sizes window frames ask for, so the
  // icon needs no image plug-in.
  QSvgRenderer renderer(QStringLiteral(":/icons/1ST_ICON.svg"));
  QIcon icon;
  // An unreadable picture gives a null icon, not an icon of blank pixmaps.
  if (!renderer.isValid()) return icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it is cleared before the picture is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting ends before the pixmap is copied into the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace res
