/*
 * Reads a finished PDF, finds its catalogue and page list by pattern matching, and appends a
 * section that gives the file a two-level outline. The last trailer leads to the catalogue, the
 * catalogue to the page tree, and the tree to the page object numbers. The entries are then linked
 * by index into parent, sibling and child lists, and written out as objects whose byte offsets
 * feed the closing cross-reference table. The file is opened for writing only after everything has
 * been built, so a failure before that leaves it as it was.
 */
#include "manual/manual_outline.h"

#include <QFile>
#include <QRegularExpression>

namespace manual {

namespace {

// Writes a PDF hex string of UTF-16 units, high byte first, behind the FEFF mark that tells a
// reader the encoding. "Aé" gives <FEFF004100e9>. Hex needs no escaping of brackets or backslashes
// in a title.
QByteArray hexText(const QString& text) {
  QByteArray out = "<FEFF";
  for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
  return out + ">";
}

QByteArray ref(int object) {
  return QByteArray::number(object) + " 0 R";
}

}  // namespace

bool addOutline(const QString& pdfPath, const std::vector<OutlineEntry>& entries,
                QStringList* errors) {
  // Returns false so that a caller can report and leave in one statement; a null error list only
  // loses the message.
  const auto fail = [&](const QString& why) {
    if (errors) errors->append(QStringLiteral("%1: %2").arg(pdfPath, why));
    return false;
  };
  QFile file(pdfPath);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read"));
  const QByteArray pdf = file.readAll();
  file.close();

  // Latin-1 maps each byte to one character, so binary streams survive and captured text can be
  // turned back into the same bytes.
  const QString text = QString::fromLatin1(pdf);
  // Anchored to the end of the file, so it finds the newest cross-reference offset, not one from
  // an earlier section.
  const auto startxref =
      QRegularExpression(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)")).match(text);
  const auto trailer = QRegularExpression(QStringLiteral(R"(trailer\s*<<(.*?)>>)"),
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(text, text.lastIndexOf(QLatin1String("trailer")));
  if (!startxref.hasMatch() || !trailer.hasMatch()) return fail(QStringLiteral("no trailer"));
  const QString trailerDict = trailer.captured(1);
  const auto size = QRegularExpression(QStringLiteral(R"(/Size\s+(\d+))")).match(trailerDict);
  const auto root =
      QRegularExpression(QStringLiteral(R"(/Root\s+(\d+)\s+0\s+R)")).match(trailerDict);
  // The only optional key here: it is passed on to the new trailer if present.
  const auto info =
      QRegularExpression(QStringLiteral(R"(/Info\s+(\d+)\s+0\s+R)")).match(trailerDict);
  if (!size.hasMatch() || !root.hasMatch()) return fail(QStringLiteral("incomplete trailer"));
  const int rootObject = root.captured(1).toInt();

  // The leading space or line start keeps object 1 from matching inside "11 0 obj". Requiring
  // endobj after >> lets the capture run past dictionaries nested in the catalogue.
  const auto catalog =
      QRegularExpression(
          QStringLiteral(R"((?:^|\s)%1\s+0\s+obj\s*<<(.*?)>>\s*endobj)").arg(rootObject),
          QRegularExpression::DotMatchesEverythingOption)
          .match(text);
  if (!catalog.hasMatch()) return fail(QStringLiteral("no catalogue"));
  const auto pagesRef =
      QRegularExpression(QStringLiteral(R"(/Pages\s+(\d+)\s+0\s+R)")).match(catalog.captured(1));
  if (!pagesRef.hasMatch()) return fail(QStringLiteral("no page tree"));
  const auto pagesObject =
      QRegularExpression(
          QStringLiteral(R"((?:^|\s)%1\s+0\s+obj\s*<<(.*?)endobj)").arg(pagesRef.captured(1)),
          QRegularExpression::DotMatchesEverythingOption)
          .match(text);
  const auto kids =
      QRegularExpression(QStringLiteral(R"(/Kids\s*\[([^\]]*)\])")).match(pagesObject.captured(1));
  if (!kids.hasMatch()) return fail(QStringLiteral("no page list"));
  // Object numbers in reading order, so page n is at index n - 1 when the tree is flat.
  std::vector<int> pages;
  auto it = QRegularExpression(QStringLiteral(R"((\d+)\s+0\s+R)")).globalMatch(kids.captured(1));
  while (it.hasNext()) pages.push_back(it.next().captured(1).toInt());

  // Object numbers: the outline root, then one per entry.
  const int first = size.captured(1).toInt();
  // /Size is one above the highest number in use, hence the first free one. With /Size 40 and
  // three entries the root is 40, the entries are 41 to 43, and the new /Size is 44.
  const int outlineRoot = first;
  const int count = int(entries.size());
  const auto objectOf = [&](int i) { return first + 1 + i; };
  // The parents are object numbers, while the other link arrays hold entry indexes with -1 for
  // none.
  std::vector<int> parent(count, outlineRoot);
  std::vector<int> prev(count, -1), next(count, -1), firstChild(count, -1), lastChild(count, -1),
      children(count, 0);
  int lastTop = -1, firstTop = -1, topCount = 0, lastChapter = -1;
  for (int i = 0; i < count; ++i) {
    // A section that comes before any chapter is placed at the top and takes the sections after
    // it. Levels 1, 2, 2, 1 give two top entries: entry 0 has children 1 and 2, and its next is 3.
    if (entries[i].level <= 1 || lastChapter < 0) {
      if (lastTop >= 0) {
        next[lastTop] = i;
        prev[i] = lastTop;
      }
      if (firstTop < 0) firstTop = i;
      lastTop = i;
      lastChapter = i;
      ++topCount;
    } else {
      // Levels deeper than 2 land here too, as direct children of the chapter.
      parent[i] = objectOf(lastChapter);
      const int sibling = lastChild[lastChapter];
      if (sibling >= 0) {
        next[sibling] = i;
        prev[i] = sibling;
      } else {
        firstChild[lastChapter] = i;
      }
      lastChild[lastChapter] = i;
      ++children[lastChapter];
    }
  }

  // The line break keeps the first new object off the old %%EOF line.
  QByteArray update = "\n";
  std::vector<std::pair<int, qint64>> offsets;
  const auto object = [&](int number, const QByteArray& body) {
    // Must be noted before the body is appended: the offset is where the object starts in the
    // finished file. After 1000 old bytes and the line break, the first object is at 1001.
    offsets.emplace_back(number, pdf.size() + update.size());
    update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(outlineRoot, "<< /Type /Outlines /First " + ref(objectOf(firstTop < 0 ? 0 : firstTop)) +
                          " /Last " + ref(objectOf(lastTop < 0 ? 0 : lastTop)) + " /Count " +
                          QByteArray::number(topCount) + " >>");
  for (int i = 0; i < count; ++i) {
    // Turns a page counted from 1 into an index and holds it in range: in a ten-page file, page 0
    // goes to the first page and page 99 to the last.
    const int pageIndex = std::clamp(entries[i].page - 1, 0, int(pages.size()) - 1);
    QByteArray body = "<< /Title " + hexText(entries[i].title) + " /Parent " + ref(parent[i]);
    if (prev[i] >= 0) body += " /Prev " + ref(objectOf(prev[i]));
    if (next[i] >= 0) body += " /Next " + ref(objectOf(next[i]));
    // A negative count marks the chapter as closed, which is why the root counts only the top
    // entries as visible.
    if (firstChild[i] >= 0)
      body += " /First " + ref(objectOf(firstChild[i])) + " /Last " + ref(objectOf(lastChild[i])) +
              " /Count -" + QByteArray::number(children[i]);
    body += " /Dest [" + ref(pages[size_t(pageIndex)]) + " /XYZ null null null] >>";
    object(objectOf(i), body);
  }
  // Reuses the catalogue's own number: the newer cross-reference entry takes precedence over the
  // old one, and the keys it already had are kept.
  object(rootObject, "<<" + catalog.captured(1).toLatin1() + " /Outlines " + ref(outlineRoot) +
                         " /PageMode /UseOutlines >>");

  const qint64 xref = pdf.size() + update.size();
  update += "xref\n";
  // The catalogue is written last but usually has a low number, and the sections are listed in
  // ascending order.
  std::sort(offsets.begin(), offsets.end());
  for (const auto& [number, offset] : offsets) {
    // Each object gets a subsection of its own, "number 1". The entry must be exactly 20 bytes,
    // including the space before the line break.
    update += QByteArray::number(number) + " 1\n" +
              QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  }
  update +=
      "trailer\n<< /Size " + QByteArray::number(first + 1 + count) + " /Root " + ref(rootObject);
  if (info.hasMatch()) update += " /Info " + ref(info.captured(1).toInt());
  // /Prev points to the former table, through which the untouched objects are still found.
  update += " /Prev " + startxref.captured(1).toLatin1() + " >>\nstartxref\n" +
            QByteArray::number(xref) + "\n%%EOF\n";

  if (!file.open(QIODevice::Append)) return fail(QStringLiteral("cannot write"));
  const bool written = file.write(update) == update.size();
  file.close();
  return written || fail(QStringLiteral("write failed"));
}

}  // namespace manual
