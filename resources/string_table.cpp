/*
 * Loads the numbered texts from a resource of tab-separated lines on the first loadText call and
 * answers later calls from the same hash. If the resource cannot be opened the hash stays empty,
 * and every text then comes back null.
 */
#include "resources/string_table.h"

#include "resources/resource_init.h"

#include <QFile>
#include <QHash>
#include <mutex>

namespace res {

namespace {

// Texts are kept escaped in the table file: "\n", "\r", "\t" and "\\".
QString unescape(QStringView escaped) {
  QString text;
  text.reserve(escaped.size());
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const QChar c = escaped[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != QLatin1Char('\\') || i + 1 == escaped.size()) {
      text += c;
      continue;
    }
    const QChar next = escaped[++i];
    switch (next.unicode()) {
      case 'n':
        text += QLatin1Char('\n');
        break;
      case 'r':
        text += QLatin1Char('\r');
        break;
      case 't':
        text += QLatin1Char('\t');
        break;
      case '\\':
        text += QLatin1Char('\\');
        break;
      default:
        text += c;
        text += next;
        break;
    }
  }
  return text;
}

QHash<int, QString> parseTable() {
  ensureResources();
  QHash<int, QString> table;
  QFile file(QStringLiteral(":/strings.tsv"));
  if (!file.open(QIODevice::ReadOnly)) return table;
  const QString all = QString::fromUtf8(file.readAll());
  const QStringList lines = all.split(QLatin1Char('\n'));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    // Lines without a tab or with nothing before it are skipped, as are those whose number does
    // not parse.
    if (tab <= 0) continue;
    bool ok = false;
    const int id = line.left(tab).toInt(&ok);
    if (!ok) continue;
    // Only the first tab splits the line; for a repeated number the last line wins.
    table.insert(id, unescape(QStringView(line).mid(tab + 1)));
  }
  return table;
}

const QHash<int, QString>& table() {
  static std::once_flag once;
  static QHash<int, QString> entries;
  // After this one fill the hash is only read, so threads can share the reference.
  std::call_once(once, [] { entries = parseTable(); });
  return entries;
}

}  // namespace

QString loadText(int id) {
  const auto& entries = table();
  const auto found = entries.constFind(id);
  return found == entries.cend() ? QString() : *found;
}

}  // namespace res
