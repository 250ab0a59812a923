/*
 * Turns the manual's marked-up text files into one flat list of blocks. The list file gives the
 * order; each source is split into lines, and each line either starts a block or continues the
 * open paragraph or item. Errors are collected while reading goes on, so one run can report
 * several. The topic map is then drawn from the finished blocks.
 */
#include "manual/manual_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace manual {

std::vector<Block> parseSource(const QString& text, const QString& fileName, QStringList* errors) {
  std::vector<Block> blocks;
  // The text is matched lazily so that a trailing number in braces is split off: "## Remark
  // {1026}" gives level 2, text "Remark" and topic 1026. Four hashes do not match and are read as
  // ordinary text.
  static const QRegularExpression headingRe(
      QStringLiteral(R"(^(#{1,3})\s+(.*?)(?:\s+\{(\d+)\})?\s*$)"));
  static const QRegularExpression shotRe(QStringLiteral(R"(^!\[(.*)\]\(shot:([\w-]+)\)\s*$)"));
  static const QRegularExpression stepRe(QStringLiteral(R"(^\d+\.\s+(.*)$)"));
  Block* open = nullptr;  // the paragraph or item that following lines continue
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int n = 0; n < lines.size(); ++n) {
    const QString line = lines[n].trimmed();
    // Only records the message, with lines counted from 1; the block is still added.
    const auto fail = [&](const QString& why) {
      if (errors) errors->append(QStringLiteral("%1:%2: %3").arg(fileName).arg(n + 1).arg(why));
    };
    if (line.isEmpty()) {
      open = nullptr;
      continue;
    }
    Block block;
    // The markers are tested before continuation, so a line starting with "- " begins a new bullet
    // even in the middle of a paragraph.
    if (const auto m = headingRe.match(line); m.hasMatch()) {
      block.kind = Block::heading;
      block.level = int(m.captured(1).size());
      block.text = m.captured(2);
      block.topic = m.captured(3).toInt();
    } else if (const auto s = shotRe.match(line); s.hasMatch()) {
      block.kind = Block::shot;
      block.text = s.captured(1);
      block.name = s.captured(2);
    } else if (line.startsWith(QLatin1String("@list "))) {
      block.kind = Block::list;
      block.name = line.mid(6).trimmed();
    } else if (line.startsWith(QLatin1String("- "))) {
      block.kind = Block::bullet;
      block.text = line.mid(2).trimmed();
    } else if (const auto st = stepRe.match(line); st.hasMatch()) {
      block.kind = Block::step;
      block.text = st.captured(1);
    } else if (line.startsWith(QLatin1Char('|'))) {
      block.kind = Block::tableRow;
      QString inner = line.mid(1);
      // Without this the closing bar would add an empty cell: "| a | b |" has to give two cells,
      // not three.
      if (inner.endsWith(QLatin1Char('|'))) inner.chop(1);
      for (const QString& cell : inner.split(QLatin1Char('|'))) block.cells.append(cell.trimmed());
    } else if (open != nullptr) {
      // A line break in the source becomes a single space. No block is pushed, so the pointer
      // stays good.
      open->text += QLatin1Char(' ') + line;
      continue;
    } else {
      block.kind = Block::paragraph;
      block.text = line;
    }
    if (block.kind == Block::heading && block.text.isEmpty()) fail(QStringLiteral("empty heading"));
    blocks.push_back(block);
    const bool continues =
        block.kind == Block::paragraph || block.kind == Block::bullet || block.kind == Block::step;
    // Adding to the vector may move its blocks, so the pointer is taken afresh after each push.
    // Headings, shots, lists and table rows clear it, and plain text after them starts a new
    // paragraph.
    open = continues ? &blocks.back() : nullptr;
  }
  return blocks;
}

std::vector<Block> readSources(const QString& listPath, QStringList* errors) {
  std::vector<Block> all;
  QFile list(listPath);
  if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (errors) errors->append(QStringLiteral("cannot read %1").arg(listPath));
    return all;
  }
  const QDir folder = QFileInfo(listPath).absoluteDir();
  // Blank lines and lines starting with # are skipped. A source that cannot be read is reported
  // and left out, and the rest still follow in order.
  for (const QString& entry : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
    const QString name = entry.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('#'))) continue;
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      if (errors) errors->append(QStringLiteral("cannot read %1").arg(file.fileName()));
      continue;
    }
    std::vector<Block> blocks = parseSource(QString::fromUtf8(file.readAll()), name, errors);
    all.insert(all.end(), blocks.begin(), blocks.end());
  }
  return all;
}

std::map<int, QString> topicHeadings(const std::vector<Block>& blocks) {
  std::map<int, QString> headings;
  for (const Block& block : blocks) {
    // emplace keeps the entry already there, so the first heading wins when two share a topic.
    if (block.kind == Block::heading && block.topic != 0) headings.emplace(block.topic, block.text);
  }
  return headings;
}

}  // namespace manual
