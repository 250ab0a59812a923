#include "resources/main_menu.h"

#include "resources/resource_init.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <initializer_list>

namespace res {

namespace {

struct Command {
  int id;  // 0: a separator
  const char* text;
  bool checkable;
};

constexpr Command separator() {
  return {0, nullptr, false};
}

void addCommands(QMenu* menu, std::initializer_list<Command> commands) {
  for (const Command& command : commands) {
    if (command.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromLatin1(command.text));
    action->setData(command.id);
    action->setCheckable(command.checkable);
    action->setEnabled(false);
  }
}

}  // namespace

void buildMainMenu(QMenuBar* bar) {
  bar->setObjectName(QStringLiteral("MenuMenu"));

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  addCommands(file, {{120, "&New", false},
                     {167, "&Open...", false},
                     {121, "&Save", false},
                     {166, "Save &As...", false},
                     separator(),
                     {135, "&Translate...", false},
                     separator(),
                     {184, "&Print", false},
                     {185, "Print Setup...", false},
                     separator(),
                     {202, "E&xit", false}});

  QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
  addCommands(settings, {{146, "&Configuration...", false}, {145, "&Probes...", false}});
  QMenu* comms = settings->addMenu(QStringLiteral("C&ommunications"));
  addCommands(comms, {{198, "&Settings...", false},
                      {212, "&Close Communications When Out-of-focus", true}});
  addCommands(settings, {{119, "&Reset Controller", false}, separator()});
  QMenu* readout = settings->addMenu(QStringLiteral("&Digital Readout"));
  addCommands(readout, {{162, "On", true},
                        separator(),
                        {163, "XYZ", true},
                        {164, "ABC", true},
                        {165, "IJK", true},
                        {193, "LST", true}});

  QMenu* digitize = bar->addMenu(QStringLiteral("&Digitize"));
  addCommands(digitize, {{175, "&Setup...", false},
                         {186, "&Remark...", false},
                         separator(),
                         {147, "S&ingle Point", true},
                         {110, "S&tream", true},
                         {150, "L&ocked Plane", true},
                         separator(),
                         {188, "&Lock Angles", true}});

  QMenu* alignment = bar->addMenu(QStringLiteral("&Alignment"));
  addCommands(alignment, {{124, "&Three Point...", false},
                          {174, "&Datum Point...", false},
                          {173, "&Key-In/Save/Recall...", false},
                          {171, "&Plane Line Point...", false},
                          {172, "T&hree Plane...", false},
                          separator(),
                          {126, "&Clear Alignment", false},
                          separator(),
                          {161, "Leap &Frog...", false},
                          {196, "Leap Frog &Recover...", false}});

  QMenu* certification = bar->addMenu(QStringLiteral("&Certification"));
  addCommands(certification, {{101, "&Ballbar", false},
                              {104, "Step &Gauge...", false},
                              {189, "&Sphere-Sphere...", false}});

  QMenu* measure = bar->addMenu(QStringLiteral("&Measure"));
  addCommands(
      measure,
      {{194, "&Circle...", false}, {195, "&Sphere...", false}, {209, "&Distance...", false}});

  QMenu* build = bar->addMenu(QStringLiteral("&Build"));
  addCommands(build, {{176, "&Build...", false}});

  QMenu* diagnostics = bar->addMenu(QStringLiteral("D&iagnostics"));
  addCommands(
      diagnostics,
      {{122, "&Terminal...", false}, {105, "&Display...", false}, {106, "T&emperature...", false}});

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  addCommands(help, {{178, "&Contents", false},
                     {180, "&How to Use Help", false},
                     separator(),
                     {203, "&About Morav3D...", false}});
}

QAction* menuAction(QMenuBar* bar, int command) {
  if (!bar) return nullptr;
  const QList<QAction*> actions = bar->findChildren<QAction*>();
  for (QAction* action : actions) {
    const QVariant data = action->data();
    bool ok = false;
    if (data.isValid() && data.toInt(&ok) == command && ok) return action;
  }
  return nullptr;
}

std::vector<Accelerator> acceleratorTable() {
  std::vector<Accelerator> table;
  for (int digit = 0; digit <= 9; ++digit) {
    table.push_back({QKeySequence(QString::number(digit)), 199 + digit});
  }
  return table;
}

QIcon programIcon() {
  ensureResources();
  // Drawn from the vector picture at the sizes window frames ask for, so the
  // icon needs no image plug-in.
  QSvgRenderer renderer(QStringLiteral(":/icons/1ST_ICON.svg"));
  QIcon icon;
  if (!renderer.isValid()) return icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace res
