// A Qt input plugin for tests of the program as a process: loaded into it
// through QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=moravelprogramdriver, it
// plays the operator the offscreen platform gives no way in for, and reports
// what the program shows. What it does is set by the environment:
//   MORAVEL_DRIVER_HELP=REPORT  once REPORT.go exists, Help > Contents, then
//                               after 2 s REPORT: "help found" or "no help
//                               menu" and one "window|<title>" line per
//                               visible top-level window
//   MORAVEL_DRIVER_SHOWN=1      after every change of the buffer window's text,
//                               "SHOWN <points>" on standard output: each point
//                               line in order as "<index>:<hash of its text>"
//   MORAVEL_DRIVER_SAVE_MS=N    File > Save every N ms
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace {

QString plainText(const QAction* action) {
  return action->text().remove(QLatin1Char('&'));
}

// The main window's menu item "<menu> > <item>".
QAction* menuItem(const QString& menu, const QString& item) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<QMainWindow*>(widget);
    if (!window) continue;
    const auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    if (!bar) continue;
    for (QAction* top : bar->actions()) {
      if (plainText(top) != menu || !top->menu()) continue;
      for (QAction* action : top->menu()->actions())
        if (plainText(action) == item) return action;
    }
  }
  return nullptr;
}

QPlainTextEdit* bufferEdit() {
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* edit = qobject_cast<QPlainTextEdit*>(widget);
    if (edit && edit->parentWidget() &&
        qstrcmp(edit->parentWidget()->metaObject()->className(), "BufferWindow") == 0)
      return edit;
  }
  return nullptr;
}

// The point lines ("0012 +001.5000 ..."): each as its index and a hash of
// its text, "<index>:<hash>", separated by blanks.
QByteArray shownPoints(const QString& text) {
  QByteArray out;
  for (const QStringView line : QStringView(text).split(u'\n')) {
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit()) ++digits;
    if (digits == 0 || digits >= line.size() || line[digits] != u' ') continue;
    const QStringView whole = line.endsWith(u'\r') ? line.chopped(1) : line;
    if (!out.isEmpty()) out += ' ';
    out += QByteArray::number(line.left(digits).toLong()) + ':' +
           QByteArray::number(uint(qHash(whole, 0) & 0xFFFFF), 16);
  }
  return out;
}

void writeOut(const QByteArray& line) {
  // Unbuffered: a line is out before the next change is shown.
  const QByteArray whole = line + '\n';
  for (qsizetype done = 0; done < whole.size();) {
    const ssize_t n = ::write(1, whole.constData() + done, size_t(whole.size() - done));
    if (n <= 0) return;
    done += n;
  }
}

class ProgramDriver : public QObject {
 public:
  ProgramDriver() {
    helpReport_ = qEnvironmentVariable("MORAVEL_DRIVER_HELP");
    watchShown_ = qEnvironmentVariableIntValue("MORAVEL_DRIVER_SHOWN") != 0;
    const int saveMs = qEnvironmentVariableIntValue("MORAVEL_DRIVER_SAVE_MS");
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [this] { look(); });
    poll_.start();
    if (saveMs > 0) {
      save_.setInterval(saveMs);
      connect(&save_, &QTimer::timeout, this, [] {
        if (QAction* save = menuItem(QStringLiteral("File"), QStringLiteral("Save")))
          if (save->isEnabled()) save->trigger();
      });
      save_.start();
    }
  }

 private:
  void look() {
    if (watchShown_ && !edit_) {
      edit_ = bufferEdit();
      if (edit_) {
        connect(edit_, &QPlainTextEdit::textChanged, this,
                [this] { writeOut("SHOWN " + shownPoints(edit_->toPlainText())); });
        writeOut("SHOWN " + shownPoints(edit_->toPlainText()));
      }
    }
    if (!helpReport_.isEmpty() && QFile::exists(helpReport_ + QStringLiteral(".go"))) {
      const QString report = helpReport_;
      helpReport_.clear();
      QAction* contents = menuItem(QStringLiteral("Help"), QStringLiteral("Contents"));
      // Triggered from the event loop, as a click on the menu item would be.
      if (contents) QTimer::singleShot(0, contents, &QAction::trigger);
      QTimer::singleShot(2000, this, [report, found = contents != nullptr] {
        QFile file(report);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
        QTextStream out(&file);
        out << (found ? "help found" : "no help menu") << '\n';
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (widget->isVisible()) out << "window|" << widget->windowTitle() << '\n';
      });
    }
    if (helpReport_.isEmpty() && (!watchShown_ || edit_)) poll_.stop();
  }

  QString helpReport_;
  bool watchShown_ = false;
  QPlainTextEdit* edit_ = nullptr;
  QTimer poll_;
  QTimer save_;
};

}  // namespace

class ProgramDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "program_driver.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    if (key.compare(QLatin1String("moravelprogramdriver"), Qt::CaseInsensitive) != 0)
      return nullptr;
    return new ProgramDriver();
  }
};

#include "program_driver_plugin.moc"
