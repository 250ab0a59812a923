// A Qt input plugin for the package test: loaded into the installed program
// through QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS, it plays the operator who
// opens Help > Contents, since the offscreen platform takes no input from
// outside. Once the file "<report>.go" exists it triggers the main window's
// Help > Contents, waits, and writes <report>: "help found" or "no help menu",
// then one "window|<title>" line per visible top-level window.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextStream>
#include <QTimer>

namespace {

QString plainText(const QAction* action) {
  return action->text().remove(QLatin1Char('&'));
}

QAction* helpContents() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<QMainWindow*>(widget);
    if (!window || !window->menuWidget()) continue;
    const auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    if (!bar) continue;
    for (QAction* top : bar->actions()) {
      if (plainText(top) != QLatin1String("Help") || !top->menu()) continue;
      for (QAction* item : top->menu()->actions())
        if (plainText(item) == QLatin1String("Contents")) return item;
    }
  }
  return nullptr;
}

class HelpDriver : public QObject {
 public:
  explicit HelpDriver(const QString& report) : report_(report) {
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, [this] { look(); });
    poll_.start();
  }

 private:
  void look() {
    if (!QFile::exists(report_ + QStringLiteral(".go"))) return;
    poll_.stop();
    QAction* contents = helpContents();
    // Triggered from the event loop, as a click on the menu item would be.
    if (contents) QTimer::singleShot(0, contents, &QAction::trigger);
    QTimer::singleShot(2000, this, [this, found = contents != nullptr] { write(found); });
  }

  void write(bool found) {
    QFile file(report_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    QTextStream out(&file);
    out << (found ? "help found" : "no help menu") << '\n';
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) out << "window|" << widget->windowTitle() << '\n';
  }

  QString report_;
  QTimer poll_;
};

}  // namespace

class HelpDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "help_driver.json")

 public:
  QObject* create(const QString& key, const QString& specification) override {
    if (key.compare(QLatin1String("moravelhelpdriver"), Qt::CaseInsensitive) != 0) return nullptr;
    const QString report =
        specification.isEmpty() ? qEnvironmentVariable("MORAVEL_HELP_REPORT") : specification;
    return report.isEmpty() ? nullptr : new HelpDriver(report);
  }
};

#include "help_driver_plugin.moc"
