// Makes the manual: lays the sources out on pocket-size pages so that every
// help topic's heading begins the page the help map gives it, illustrates it
// with screenshots of the real windows, writes the PDF and reads it back to
// check every topic's page. Fails (exit 1) when a topic's heading is not on
// its page or a stretch of pages cannot be filled by its text.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>
#include <QAbstractTextDocumentLayout>
#include <clocale>
#include <cstdio>
#include <map>
#include <memory>

#include "diag/help_map.h"
#include "manual/manual_outline.h"
#include "manual/manual_screens.h"
#include "manual/manual_source.h"
#include "resources/main_menu.h"
#include "resources/string_table.h"

namespace {

constexpr int kDpi = 300;
constexpr double kMarginMm = 9.0;
constexpr double kFooterMm = 6.0;
// The title takes page 1 and the contents pages 2 to 4. Moving either constant changes how many
// pages the contents must fill exactly.
constexpr int kContentsFirstPage = 2;
constexpr int kFirstTextPage = 5;
// How far a stretch's type may grow or shrink to fill its pages exactly.
constexpr double kSmallest = 0.82, kLargest = 1.6;

// Millimetres to dots, rounded to the nearest: 9 mm at 300 dpi is 106.3, so 106.
int px(double mm) {
  return int(mm / 25.4 * kDpi + 0.5);
}

QTextStream& err() {
  static QTextStream stream(stderr);
  return stream;
}

// Escaping comes first, so that the tags added afterwards stay tags. Bold goes before italic,
// because the single-star pattern would take "**a*" out of "**a**" and leave a stray star.
QString inlineMarkup(const QString& text) {
  QString html = text.toHtmlEscaped();
  static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
  static const QRegularExpression italic(QStringLiteral(R"(\*(.+?)\*)"));
  static const QRegularExpression literal(QStringLiteral(R"(`(.+?)`)"));
  html.replace(literal, QStringLiteral("<tt>\\1</tt>"));
  html.replace(bold, QStringLiteral("<b>\\1</b>"));
  html.replace(italic, QStringLiteral("<i>\\1</i>"));
  return html;
}

// A run of pages: it begins on a fixed page and, but for the last one, fills
// a fixed number of pages.
struct Stretch {
  int firstPage = 0;
  int pages = -1;  // -1: as many as the text needs
  std::vector<manual::Block> blocks;
};

// Where a heading landed after layout; these places feed both the contents table and the PDF
// outline.
struct HeadingPlace {
  QString text;
  int level = 0;
  int page = 0;  // from 1
};

// Turns blocks into HTML and HTML into paged documents. fit, headings and draw all use the same
// layout, so the pages that are measured are the pages that are drawn. The writer is held by
// reference and must outlive this object.
class Generator {
 public:
  Generator(QPdfWriter& writer, std::map<QString, QImage> shots)
      : writer_(writer), shots_(std::move(shots)) {
    // The writer's resolution, page size and zero margins must be set before construction, as the
    // sizes are read once here. An A6 page is about 1240 dots wide, which leaves about 1030 for
    // text; the footer strip is taken off the height.
    const QSizeF page = writer_.pageLayout().fullRectPixels(kDpi).size();
    pageSize_ = page;
    textWidth_ = page.width() - 2 * px(kMarginMm);
    textHeight_ = page.height() - 2 * px(kMarginMm) - px(kFooterMm);
  }

  QString referenceList(const QString& name, double scale) const;
  QString html(const std::vector<manual::Block>& blocks, double scale) const;
  std::unique_ptr<QTextDocument> layout(const QString& html) const;
  // The scale at which the stretch fills its pages; false when none does.
  bool fit(const Stretch& stretch, double* scale, int* pagesAtBest) const;
  void draw(QPainter& painter, QTextDocument& doc, int firstPage, bool* first);
  void drawTitle(QPainter& painter);
  std::vector<HeadingPlace> headings(QTextDocument& doc, int firstPage) const;

  QSizeF pageSize_;
  double textWidth_ = 0, textHeight_ = 0;

 private:
  QPdfWriter& writer_;
  std::map<QString, QImage> shots_;
};

// Builds a table from the program's own strings, menus or help map, so the manual shows what the
// program holds. An unknown name gives a message and no text.
QString Generator::referenceList(const QString& name, double scale) const {
  QString html;
  // The cells go in as they are, so callers escape program text first. Passing both in one arg
  // call keeps a "%1" inside a text from being taken for a place marker.
  const auto row = [](const QString& a, const QString& b) {
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(a, b);
  };
  const QString table =
      QStringLiteral("<table border=\"0.5\" cellspacing=\"0\" cellpadding=\"%1\" width=\"100%\">")
          .arg(int(4 * scale));
  if (name == QLatin1String("messages")) {
    html += table + row(QStringLiteral("<b>No.</b>"), QStringLiteral("<b>Text</b>"));
    for (int id = 1; id < 1000; ++id) {
      const QString text = res::loadText(id);
      // Keeps short strings out of the table: 29 characters are skipped, 30 are listed.
      if (text.size() < 30) continue;
      html += row(QString::number(id), text.toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
  } else if (name == QLatin1String("menus")) {
    QMenuBar bar;
    res::buildMainMenu(&bar);
    html += table + row(QStringLiteral("<b>Menu</b>"), QStringLiteral("<b>Commands</b>"));
    // A std::function, because the lambda calls itself for submenus. A submenu appears in its
    // parent's row as "Name (First; Second)".
    std::function<QString(QMenu*)> items = [&](QMenu* menu) {
      QStringList names;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // The shortcut ampersands go before escaping, which adds ampersands of its own.
        QString text = action->text().remove(QLatin1Char('&')).toHtmlEscaped();
        if (action->menu()) text += QStringLiteral(" (") + items(action->menu()) + ")";
        names << text;
      }
      return names.join(QStringLiteral("; "));
    };
    for (QAction* action : bar.actions()) {
      if (!action->menu()) continue;
      html += row(action->text().remove(QLatin1Char('&')).toHtmlEscaped(), items(action->menu()));
    }
    html += QStringLiteral("</table>");
  } else if (name == QLatin1String("topics")) {
    const diag::HelpMap map = diag::HelpMap::program();
    html += table + row(QStringLiteral("<b>Topic</b>"), QStringLiteral("<b>Page</b>"));
    for (const auto& [topic, page] : map.pairs())
      html += row(QString::number(topic), QString::number(page));
    html += QStringLiteral("</table>");
  } else {
    err() << "unknown list " << name << "\n";
  }
  return html;
}

// One scale multiplies type sizes, margins and padding alike, which lets fit search for a single
// number. Screenshots follow it too, up to the text width.
QString Generator::html(const std::vector<manual::Block>& blocks, double scale) const {
  const auto pt = [scale](double size) { return QString::number(size * scale, 'f', 2); };
  QString out =
      QStringLiteral("<html><body style=\"font-family:'Liberation Sans'; font-size:%1pt\">")
          .arg(pt(8.5));
  for (size_t i = 0; i < blocks.size(); ++i) {
    const manual::Block& b = blocks[i];
    // Neighbouring blocks of one kind form one list or table. For bullet, bullet, step the first
    // opens the list, the second closes it and the step opens a numbered one.
    const bool firstOfRun = i == 0 || blocks[i - 1].kind != b.kind;
    const bool lastOfRun = i + 1 == blocks.size() || blocks[i + 1].kind != b.kind;
    switch (b.kind) {
      case manual::Block::heading: {
        // Indexed by heading level, so the level must be 1 to 3; entry 0 is a filler.
        static const double sizes[] = {0, 14, 11.5, 9.5};
        // Higher headings get more space above: at scale 1 level 1 has 42 and level 3 has 14. The
        // text is the last argument, so a percent sign in it is not replaced.
        out += QStringLiteral(
                   "<h%1 style=\"font-size:%2pt; margin-top:%3px; margin-bottom:%4px\">%5</h%1>")
                   .arg(b.level)
                   .arg(pt(sizes[b.level]))
                   .arg(int(14 * scale * (4 - b.level)))
                   .arg(int(10 * scale))
                   .arg(b.text.toHtmlEscaped());
        break;
      }
      case manual::Block::paragraph:
        out += QStringLiteral("<p style=\"margin-bottom:%1px\">%2</p>")
                   .arg(int(12 * scale))
                   .arg(inlineMarkup(b.text));
        break;
      case manual::Block::bullet:
      case manual::Block::step:
        if (firstOfRun) out += b.kind == manual::Block::bullet ? "<ul>" : "<ol>";
        out += QStringLiteral("<li style=\"margin-bottom:%1px\">%2</li>")
                   .arg(int(6 * scale))
                   .arg(inlineMarkup(b.text));
        if (lastOfRun) out += b.kind == manual::Block::bullet ? "</ul>" : "</ol>";
        break;
      // The first row of a run becomes the header row.
      case manual::Block::tableRow: {
        if (firstOfRun)
          out += QStringLiteral(
                     "<table border=\"0.5\" cellspacing=\"0\" cellpadding=\"%1\" width=\"100%\">")
                     .arg(int(4 * scale));
        out += QStringLiteral("<tr>");
        for (const QString& cell : b.cells)
          out += (firstOfRun ? QStringLiteral("<th>%1</th>") : QStringLiteral("<td>%1</td>"))
                     .arg(inlineMarkup(cell));
        out += QStringLiteral("</tr>");
        if (lastOfRun) out += QStringLiteral("</table><p></p>");
        break;
      }
      case manual::Block::shot: {
        const auto it = shots_.find(b.name);
        // Without its image the block is dropped, caption included; the run goes on.
        if (it == shots_.end()) {
          err() << "no screenshot named " << b.name << "\n";
          break;
        }
        // Half the image's size at 96 dpi, in dots: 400 pixels give 625 dots, and at scale 1 the
        // width below becomes 200 pixels.
        const double natural = it->second.width() * kDpi / 96.0 * 0.5;
        // Image sizes in rich text are screen pixels; the layout scales them
        // to the writer's resolution.
        const int width = int(std::min(textWidth_, natural * scale) * 96.0 / kDpi);
        out += QStringLiteral(
                   "<p align=\"center\"><img src=\"shot:%1\" width=\"%2\"><br>"
                   "<i>%3</i></p>")
                   .arg(b.name)
                   .arg(width)
                   .arg(inlineMarkup(b.text));
        break;
      }
      case manual::Block::list:
        out += referenceList(b.name, scale);
        break;
    }
  }
  return out + QStringLiteral("</body></html>");
}

std::unique_ptr<QTextDocument> Generator::layout(const QString& html) const {
  auto doc = std::make_unique<QTextDocument>();
  // Type is measured at the writer's resolution, so the page size in dots set below matches it.
  // Without this the page breaks would not be those of the PDF.
  doc->documentLayout()->setPaintDevice(&writer_);
  for (const auto& [name, image] : shots_)
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("shot:") + name), image);
  // The text width and height already leave out the margins, and draw adds them when placing a
  // page.
  doc->setDocumentMargin(0);
  doc->setHtml(html);
  doc->setPageSize(QSizeF(textWidth_, textHeight_));
  return doc;
}

// An open-ended stretch keeps scale 1 and fits by definition. pagesAtBest is set on every path,
// since the caller needs it to say whether the text is too long or too short.
bool Generator::fit(const Stretch& stretch, double* scale, int* pagesAtBest) const {
  const auto pagesAt = [&](double s) { return layout(html(stretch.blocks, s))->pageCount(); };
  if (stretch.pages < 0) {
    *scale = 1.0;
    *pagesAtBest = pagesAt(1.0);
    return true;
  }
  // The largest type that still fits fills the last page best.
  double low = kSmallest, high = kLargest;
  // If even the smallest type overflows, no scale can work and the search is skipped.
  if (pagesAt(low) > stretch.pages) {
    *pagesAtBest = pagesAt(low);
    return false;
  }
  if (pagesAt(high) <= stretch.pages) {
    low = high;
  } else {
    // low fits and high does not, throughout. Fourteen halvings narrow the range of 0.78 to less
    // than 0.0001.
    for (int i = 0; i < 14; ++i) {
      const double mid = (low + high) / 2;
      if (pagesAt(mid) <= stretch.pages)
        low = mid;
      else
        high = mid;
    }
  }
  *scale = low;
  *pagesAtBest = pagesAt(low);
  // low does not overflow, but short text may still leave pages empty at the largest type, and
  // that counts as a failure.
  return *pagesAtBest == stretch.pages;
}

void Generator::draw(QPainter& painter, QTextDocument& doc, int firstPage, bool* first) {
  const int margin = px(kMarginMm);
  for (int i = 0; i < doc.pageCount(); ++i) {
    // The writer starts with a page open, so a new page before the first one would leave a blank.
    // The flag is shared between calls to carry this across documents.
    if (!*first) writer_.newPage();
    *first = false;
    painter.save();
    // The document is one tall column. Moving it up by i text heights brings page i to the top
    // margin.
    painter.translate(margin, margin - i * textHeight_);
    QAbstractTextDocumentLayout::PaintContext context;
    // Set after the move, so it is in document coordinates. It keeps lines of the neighbouring
    // pages out of the margins and the footer.
    context.clip = QRectF(0, i * textHeight_, textWidth_, textHeight_);
    painter.setClipRect(context.clip);
    doc.documentLayout()->draw(&painter, context);
    // The footer is placed in page coordinates, so the move and the clip must be undone first.
    painter.restore();
    QFont footer(QStringLiteral("Liberation Sans"));
    footer.setPointSizeF(7);
    painter.setFont(footer);
    painter.setPen(Qt::darkGray);
    painter.drawText(
        QRectF(margin, pageSize_.height() - margin - px(kFooterMm), textWidth_, px(kFooterMm)),
        Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Moravel 3D - %1").arg(firstPage + i));
  }
}

// Draws on the page already open and starts none, so it has to come before any other drawing.
void Generator::drawTitle(QPainter& painter) {
  const int margin = px(kMarginMm);
  QFont title(QStringLiteral("Liberation Sans"));
  title.setPointSizeF(22);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRectF(margin, pageSize_.height() * 0.28, textWidth_, px(20)), Qt::AlignHCenter,
                   QStringLiteral("Moravel 3D"));
  QFont sub(QStringLiteral("Liberation Sans"));
  sub.setPointSizeF(11);
  painter.setFont(sub);
  painter.drawText(QRectF(margin, pageSize_.height() * 0.28 + px(16), textWidth_, px(30)),
                   Qt::AlignHCenter | Qt::TextWordWrap,
                   QStringLiteral("Measuring with the portable arm\nOperator's manual"));
  sub.setPointSizeF(8);
  painter.setFont(sub);
  painter.drawText(QRectF(margin, pageSize_.height() * 0.8, textWidth_, px(20)),
                   Qt::AlignHCenter | Qt::TextWordWrap,
                   QStringLiteral("Version %1").arg(QStringLiteral(MORAVEL_VERSION)));
}

std::vector<HeadingPlace> Generator::headings(QTextDocument& doc, int firstPage) const {
  std::vector<HeadingPlace> places;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    // Level 0 is ordinary text. Level 3 headings are left out of the contents and the outline.
    if (level == 0 || level > 2) continue;
    // The page follows from the top edge: in a stretch that begins on page 5, a heading 2.3 text
    // heights down is on page 7.
    const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
    places.push_back({block.text(), level, firstPage + int(rect.top() / textHeight_)});
  }
  return places;
}

// Reads the written manual back: every topic's heading must be a line of its
// page's text.
bool checkTopics(const QString& path, const std::map<int, QString>& headings,
                 const diag::HelpMap& map) {
  QPdfDocument pdf;
  if (pdf.load(path) != QPdfDocument::Error::None) {
    err() << "cannot read back " << path << "\n";
    return false;
  }
  bool good = true;
  // A failed topic does not stop the loop, so one run names all the misplaced headings.
  for (const auto& [topic, page] : map.pairs()) {
    const auto heading = headings.find(int(topic));
    if (heading == headings.end()) {
      err() << "topic " << topic << " has no heading in the sources\n";
      good = false;
      continue;
    }
    // The help map counts pages from 1, the PDF reader from 0.
    const QStringList lines =
        pdf.getAllText(int(page) - 1).text().split(QRegularExpression(QStringLiteral("[\r\n]+")));
    // A heading may wrap: it is found as one line or as a run of whole lines.
    bool found = false;
    // Lines are joined with a space until the run is as long as the heading, then compared whole.
    // "Reset" and "Controller" on two lines match "Reset Controller", but a sentence containing
    // those words does not.
    for (qsizetype i = 0; i < lines.size() && !found; ++i) {
      QString run = lines[i].trimmed();
      for (qsizetype j = i + 1; run.size() < heading->second.size() && j < lines.size(); ++j)
        run += QLatin1Char(' ') + lines[j].trimmed();
      found = run == heading->second;
    }
    if (!found) {
      err() << "topic " << topic << ": heading \"" << heading->second << "\" is not on page "
            << page << "\n";
      good = false;
    }
  }
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  // Lets the tool run without a display unless a platform was chosen. It must be set before
  // QApplication, which loads the platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Comes after QApplication, which on Unix takes the locale from the environment and could bring
  // in a decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    err() << "usage: generate_manual <sources list> <output pdf> [outline only]\n";
    return 2;
  }
  const QString listPath = args[1];
  const QString outPath = args[2];

  // Problems are collected rather than ending the run, so one run reports as many as it can.
  QStringList errors;
  const std::vector<manual::Block> blocks = manual::readSources(listPath, &errors);
  const diag::HelpMap map = diag::HelpMap::program();

  // Stretches: a topic heading whose page lies ahead begins a new one.
  std::vector<Stretch> stretches;
  stretches.push_back({kFirstTextPage, -1, {}});
  for (const manual::Block& block : blocks) {
    if (block.kind == manual::Block::heading && block.topic != 0) {
      const int page = int(map.pageOf(uint32_t(block.topic)));
      Stretch& current = stretches.back();
      // An empty first stretch is not closed, as it would have pages but no text to fill them. A
      // topic on the current stretch's own first page simply joins it.
      if (page > current.firstPage && !(current.blocks.empty() && stretches.size() == 1)) {
        // With a stretch from page 5 and a topic on page 8, the stretch gets 3 pages and the next
        // begins on 8. The length is set before push_back, which may move the vector and leave the
        // reference dangling.
        current.pages = page - current.firstPage;
        stretches.push_back({page, -1, {}});
      } else if (page < current.firstPage) {
        errors << QStringLiteral("topic %1 (page %2) comes after page %3 in the sources")
                      .arg(block.topic)
                      .arg(page)
                      .arg(current.firstPage);
      }
    }
    stretches.back().blocks.push_back(block);
  }

  // Written under a temporary name, so a failed run leaves an earlier manual in place.
  QPdfWriter writer(outPath + QStringLiteral(".part"));
  writer.setResolution(kDpi);
  writer.setPageSize(QPageSize(QPageSize::A6));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(QStringLiteral("Moravel 3D Manual"));
  writer.setCreator(QStringLiteral("Moravel 3D"));
  Generator gen(writer, manual::takeScreenshots());

  std::vector<std::unique_ptr<QTextDocument>> docs;
  std::vector<HeadingPlace> places;
  for (const Stretch& stretch : stretches) {
    double scale = 1;
    int pages = 0;
    // A stretch that does not fit is still laid out, which keeps docs and stretches matched by
    // index for the drawing below.
    if (!gen.fit(stretch, &scale, &pages)) {
      errors << QStringLiteral("pages %1 to %2 (%3 pages) take %4 pages of text at best: %5")
                    .arg(stretch.firstPage)
                    .arg(stretch.firstPage + stretch.pages - 1)
                    .arg(stretch.pages)
                    .arg(pages)
                    .arg(pages > stretch.pages ? "shorten the text" : "add to the text");
    }
    docs.push_back(gen.layout(gen.html(stretch.blocks, scale)));
    const auto found = gen.headings(*docs.back(), stretch.firstPage);
    places.insert(places.end(), found.begin(), found.end());
  }

  // The contents fill the pages between the title and the first text page.
  std::vector<manual::Block> contents;
  {
    manual::Block title;
    title.kind = manual::Block::heading;
    title.level = 1;
    title.text = QStringLiteral("Contents");
    contents.push_back(title);
  }
  QString contentsRows;
  // The contents come after the text layout because they need its page numbers. Their own length
  // cannot shift those numbers, as the text starts on a fixed page.
  Stretch contentsStretch{kContentsFirstPage, kFirstTextPage - kContentsFirstPage, contents};
  const auto contentsHtml = [&](double scale) {
    // The blocks hold just the heading; the rows are inserted before the closing body tag, so both
    // share one document.
    QString html = gen.html(contents, scale);
    QString rows = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"%1\">")
                       .arg(int(2 * scale));
    for (const HeadingPlace& place : places) {
      rows += QStringLiteral(
                  "<tr><td style=\"padding-left:%1px; font-size:%2pt\">%3%4%5</td>"
                  "<td align=\"right\" style=\"font-size:%2pt\">%6</td></tr>")
                  .arg(place.level == 1 ? 0 : int(30 * scale))
                  .arg(QString::number(8.5 * scale, 'f', 2))
                  .arg(place.level == 1 ? "<b>" : "")
                  .arg(place.text.toHtmlEscaped())
                  .arg(place.level == 1 ? "</b>" : "")
                  .arg(place.page);
    }
    rows += QStringLiteral("</table>");
    return html.replace(QStringLiteral("</body>"), rows + QStringLiteral("</body>"));
  };
  double contentsScale = kSmallest;
  // Goes down from the largest type and takes the first scale that does not overflow. If none is
  // found, the smallest stays in use.
  for (double s = kLargest; s >= kSmallest; s -= 0.02) {
    if (gen.layout(contentsHtml(s))->pageCount() <= contentsStretch.pages) {
      contentsScale = s;
      break;
    }
  }
  auto contentsDoc = gen.layout(contentsHtml(contentsScale));
  // Fewer pages are as wrong as more: with two instead of three, the text would begin on page 4 of
  // the PDF and each topic would be a page early.
  if (contentsDoc->pageCount() != contentsStretch.pages)
    errors << QStringLiteral("the contents take %1 pages, not %2")
                  .arg(contentsDoc->pageCount())
                  .arg(contentsStretch.pages);

  {
    // The block ends the painter, which completes the PDF before the outline step opens the file.
    QPainter painter(&writer);
    bool first = true;
    gen.drawTitle(painter);
    // The title has used the open page, so each page drawn from here on starts a new one.
    first = false;
    gen.draw(painter, *contentsDoc, kContentsFirstPage, &first);
    for (size_t i = 0; i < docs.size(); ++i)
      gen.draw(painter, *docs[i], stretches[i].firstPage, &first);
  }

  // The reader's contents panel follows the outline.
  std::vector<manual::OutlineEntry> outline;
  for (const HeadingPlace& place : places) outline.push_back({place.text, place.level, place.page});
  // Done before the read-back, so the check sees the file in its final form.
  if (!manual::addOutline(outPath + QStringLiteral(".part"), outline, &errors))
    errors << QStringLiteral("could not add the outline");

  // Skipped after earlier errors, since the run has already failed and wrong page counts would
  // only add follow-on messages.
  if (errors.isEmpty() &&
      !checkTopics(outPath + QStringLiteral(".part"), manual::topicHeadings(blocks), map))
    errors << QStringLiteral("topic pages do not match the help map");

  for (const QString& e : errors) err() << e << "\n";
  err().flush();
  if (!errors.isEmpty()) {
    QFile::remove(outPath + QStringLiteral(".part"));
    return 1;
  }
  // QFile::rename does not replace an existing file, so the old manual has to go first. This point
  // is reached only when every check has passed.
  QFile::remove(outPath);
  return QFile::rename(outPath + QStringLiteral(".part"), outPath) ? 0 : 1;
}
