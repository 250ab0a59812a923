/*
 * Turns a PDF back into text by running pdftotext and pdfinfo as child processes and parsing what
 * they print. For page text, the -bbox output is scanned line by line: a page tag opens a new
 * page, and the word tags after it are collected by height until the next page tag or the end of
 * input closes it. Closing a page sorts its words into rows. A failed run yields an empty string,
 * so callers get no pages or an empty field, not an error.
 */
#include "pdf_text.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace printtest {

namespace {

QString decodeEntities(QString text) {
  text.replace(QLatin1String("&lt;"), QLatin1String("<"));
  text.replace(QLatin1String("&gt;"), QLatin1String(">"));
  text.replace(QLatin1String("&quot;"), QLatin1String("\""));
  text.replace(QLatin1String("&apos;"), QLatin1String("'"));
  // The ampersand comes last. Decoded first, the escaped text "&amp;lt;" would become "&lt;" and
  // then wrongly "<".
  text.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return text;
}

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

std::vector<PdfPage> readPdf(const QString& path) {
  const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, "-"});
  static const QRegularExpression pageRe(
      QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
  static const QRegularExpression wordRe(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                     "yMax=\"[0-9.]+\">(.*)</word>"));
  std::vector<PdfPage> pages;
  // Words of one page by their top, each with its left edge.
  struct Word {
    double left, right;
    QString text;
    bool operator<(const Word& other) const { return left < other.left; }
  };
  std::map<long, std::vector<Word>> words;
  // Turns the collected words into rows of the last page, top to bottom because the map is ordered
  // by key. It must run before the next page is pushed, or the words would land on the wrong page.
  auto finishPage = [&] {
    if (pages.empty()) return;
    for (auto& [top, line] : words) {
      std::sort(line.begin(), line.end());
      QStringList texts;
      for (const Word& word : line) texts << word.text;
      pages.back().rows.push_back({top / 100.0, line.back().right, texts.join(QLatin1Char(' '))});
    }
    words.clear();
  };
  for (const QString& line : html.split(QLatin1Char('\n'))) {
    if (const auto page = pageRe.match(line); page.hasMatch()) {
      finishPage();
      pages.push_back({page.captured(1).toDouble(), page.captured(2).toDouble(), {}});
    } else if (const auto word = wordRe.match(line); word.hasMatch()) {
      // The key is the top in hundredths of a point, so 72.004 and 72.0 both give 7200 and share a
      // row.
      const long top = std::lround(word.captured(2).toDouble() * 100.0);
      words[top].push_back({word.captured(1).toDouble(), word.captured(3).toDouble(),
                            decodeEntities(word.captured(4))});
    }
  }
  finishPage();
  return pages;
}

QString pdfInfo(const QString& path, const QString& field) {
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  for (const QString& line : info.split(QLatin1Char('\n'))) {
    if (line.startsWith(field + QLatin1Char(':'))) return line.mid(field.size() + 1).trimmed();
  }
  return QString();
}

}  // namespace printtest
