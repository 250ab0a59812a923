/*
 * Replaces message boxes with a responder that takes its answers from a file and can log each box.
 * The environment is read once, at installation; after that every box uses up one line of the
 * shared answer list, and the box's default button answers when the list is empty. With just the
 * log path set, the list is empty from the start.
 */
#include "app/scripted_answers.h"

#include "platform/message_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace {

// Case and outer blanks do not matter. A word that is neither in the table nor a decimal number
// gives 0.
int answerFromWord(const QString& word) {
  static const struct {
    const char* name;
    int answer;
  } words[] = {{"ok", platform::IDOK},         {"cancel", platform::IDCANCEL},
               {"abort", platform::IDABORT},   {"retry", platform::IDRETRY},
               {"ignore", platform::IDIGNORE}, {"yes", platform::IDYES},
               {"no", platform::IDNO}};
  const QString w = word.trimmed().toLower();
  for (const auto& entry : words)
    if (w == QLatin1String(entry.name)) return entry.answer;
  bool ok = false;
  const int n = w.toInt(&ok);
  return ok ? n : 0;
}

// The answer of the default button for the box's button set.
int defaultAnswer(unsigned flags) {
  // One row per button set, in button order; 0 marks a place without a button.
  static const int buttons[][3] = {
      {platform::IDOK, 0, 0},
      {platform::IDOK, platform::IDCANCEL, 0},
      {platform::IDABORT, platform::IDRETRY, platform::IDIGNORE},
      {platform::IDYES, platform::IDNO, platform::IDCANCEL},
      {platform::IDYES, platform::IDNO, 0},
      {platform::IDRETRY, platform::IDCANCEL, 0},
  };
  // The low four bits choose the set and bits 8 to 11 the default button. Flags 0x104 mean set 4,
  // index 1: IDNO. With 0x204 the third place is empty, so the first button, IDYES, answers.
  const unsigned set = flags & 0xF;
  const unsigned index = (flags >> 8) & 0xF;
  if (set > 5) return platform::IDOK;
  const int answer = index < 3 ? buttons[set][index] : 0;
  return answer ? answer : buttons[set][0];
}

}  // namespace

bool installScriptedAnswersFromEnvironment() {
  const QString answersPath = qEnvironmentVariable("MORAVEL_ANSWERS");
  const QString logPath = qEnvironmentVariable("MORAVEL_BOX_LOG");
  if (answersPath.isEmpty() && logPath.isEmpty()) return false;

  // Shared because the responder outlives this function and removes lines as it goes.
  auto answers = std::make_shared<QStringList>();
  if (!answersPath.isEmpty()) {
    QFile file(answersPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
      for (const QString& line : lines)
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('#')) answers->append(line);
    }
  }
  platform::setMessageBoxResponder([answers, logPath](const platform::MessageBoxRecord& box) {
    const QString word = answers->isEmpty() ? QString() : answers->takeFirst().trimmed();
    // "wait": the operator leaves the box open; it is logged at once and
    // stays until the session ends, as a box's own loop would.
    const bool wait = word.compare(QLatin1String("wait"), Qt::CaseInsensitive) == 0;
    const int answer = word.isEmpty() || wait ? defaultAnswer(box.flags) : answerFromWord(word);
    if (!logPath.isEmpty()) {
      // Opened and closed per box, so the line is in the file before a "wait" blocks.
      QFile log(logPath);
      if (log.open(QIODevice::Append | QIODevice::Text)) {
        QString text = box.text;
        text.replace('\r', "\\r").replace('\n', "\\n");
        QTextStream(&log) << box.caption << '|' << text << '|' << QString::number(box.flags, 16)
                          << '|' << (wait ? QStringLiteral("wait") : QString::number(answer))
                          << '\n';
      }
    }
    if (wait) {
      QEventLoop loop;
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return answer;
  });
  return true;
}
