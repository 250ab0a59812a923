/*
 * Shows up to twelve coordinate rows in a tool window and redraws just the cells whose character
 * changed. A refresh compares new texts with remembered_, collects the differing cells in
 * dirtyCells_ and dirty_, and asks for a paint; paintEvent then draws those cells or, when more is
 * exposed, the whole window. Painting copies the drawn characters into remembered_. The layout and
 * fonts come from the last full paint, so one must come before a partial paint.
 */
#include "app/readout_window.h"

#include "config/settings_record.h"
#include "platform/fonts.h"
#include "resources/main_menu.h"
#include "resources/string_table.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

const char kRowLetters[ReadoutWindow::kRows] = {'X', 'Y', 'Z', 'A', 'B', 'C',
                                                'I', 'J', 'K', 'L', 'S', 'T'};
// Parallel to kGroupNames: contextMenuEvent turns a chosen command back into the group number by
// its position here.
const int kGroupCommands[4] = {163, 164, 165, 193};
const char* const kGroupNames[4] = {"XYZ", "ABC", "IJK", "LST"};

}  // namespace

ReadoutWindow::ReadoutWindow(SettingsRecord& settings, ReadoutSource source, QWidget* owner)
    : QWidget(owner, Qt::Tool), settings_(settings), source_(std::move(source)) {
  setWindowTitle(res::loadText(res::text::readoutTitle));
  setWindowIcon(res::programIcon());
  // Qt then leaves the background alone, so the paint code has to fill whatever it covers, and a
  // partial paint keeps the other cells.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Runs of lower-case letters, so that the first refresh draws every character.
  for (QString& text : remembered_) text = QString(kMaxChars, QLatin1Char('a'));
  place();
  auto* staleTimer = new QTimer(this);
  connect(staleTimer, &QTimer::timeout, this, &ReadoutWindow::checkStale);
  staleTimer->start(250);
}

// Asks for a whole repaint just when the state flips, since a new colour concerns the unchanged
// characters too. A source without a stale function counts as live.
void ReadoutWindow::checkStale() {
  const bool stale = source_.stale && source_.stale();
  if (stale == stale_) return;
  stale_ = stale;
  update();
}

QColor ReadoutWindow::valueColour() const {
  return stale_ ? QColor(160, 160, 160) : QColor(Qt::black);
}

// A minus is drawn as the minus sign, as wide as the plus and the digits, so
// that a sign change does not make the figure look shifted; an "m" of the unit
// is narrowed so that "mm" stays clear of the window's edge.
void ReadoutWindow::drawChar(QPainter& painter, QChar ch, int x, int baseline) {
  if (ch == QLatin1Char('m')) {
    painter.setFont(unitFont_);
    painter.drawText(QPoint(x, baseline), QString(ch));
    painter.setFont(font_);
  } else if (ch == QLatin1Char('-')) {
    painter.drawText(QPoint(x, baseline), QString(QChar(0x2212)));
  } else {
    painter.drawText(QPoint(x, baseline), QString(ch));
  }
  ++textDrawCalls_;
}

ReadoutWindow::~ReadoutWindow() {
  storeRectangle();
}

// Sizes are held between 50 pixels and the screen, and a corner that would put the window out of
// sight becomes 1. With a width of 300, a left of -100 stays because part of the window still
// shows, while -301 gives 1, as does 1920 on a screen 1920 wide.
void ReadoutWindow::place() {
  const WindowRect& r = settings_.windows.droWindowRect;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(640, 480);
  const int width = std::clamp(r.right - r.left, 50, std::max(50, screenSize.width()));
  const int height = std::clamp(r.bottom - r.top, 50, std::max(50, screenSize.height()));
  auto coordinate = [](int value, int extent, int screenExtent) {
    if (value < 0) return -value > extent ? 1 : value;
    return value < screenExtent ? value : 1;
  };
  // The corner is the frame's, as for the main window.
  resize(width, height);
  move(coordinate(r.left, width, screenSize.width()),
       coordinate(r.top, height, screenSize.height()));
}

void ReadoutWindow::storeRectangle() {
  // The far edges are left + width and top + height, not QRect's right() and bottom(), which are
  // one less; place() gets the same size back by subtraction.
  const QRect g(pos(), size());
  settings_.windows.droWindowRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

bool ReadoutWindow::millimetres() const {
  return settings_.controller.unitLabel.view().substr(0, 2) == "mm";
}

bool ReadoutWindow::groupOn(int group) const {
  switch (group) {
    case 0:
      return settings_.user.droXyz != 0;
    case 1:
      return settings_.user.droAbc != 0;
    case 2:
      return settings_.user.droIjk != 0;
    default:
      return listOn_;
  }
}

// The LST state lives in listOn_, which groupOn reads; the settings get a copy. The whole window
// is updated because the rows below a toggled group move.
void ReadoutWindow::toggleGroup(int group) {
  switch (group) {
    case 0:
      settings_.user.droXyz = !settings_.user.droXyz;
      break;
    case 1:
      settings_.user.droAbc = !settings_.user.droAbc;
      break;
    case 2:
      settings_.user.droIjk = !settings_.user.droIjk;
      break;
    default:
      listOn_ = !listOn_;
      break;
  }
  settings_.user.listDisplay = listOn_;
  update();
}

// Counts three display places for each visible group ahead of the row's own. With XYZ and IJK on,
// row 7 (J) skips the hidden ABC and gets 3 + 7 % 3 = 4.
int ReadoutWindow::shownRow(int row) const {
  int shown = 0;
  for (int group = 0; group < 4; ++group) {
    if (!groupOn(group)) continue;
    if (row / 3 == group) return shown + row % 3;
    shown += 3;
  }
  return -1;
}

// Integer division rounds the sizes down. At 210 by 140 in millimetres with two groups, charWidth
// is 10, leftMargin (210 - 190) / 2 = 10, rowHeight 2 * (140 / 14) = 20, rowOffset (23 + 2) / 2 =
// 12 and fontHeight 17.
ReadoutWindow::Layout ReadoutWindow::computeLayout(int width, int height, bool millimetres,
                                                   int groupsOn) {
  Layout l;
  // With no group on, one is assumed to keep the divisors above zero.
  const int n = groupsOn > 0 ? groupsOn : 1;
  if (millimetres) {
    l.charWidth = width / 21;
    l.leftMargin = (width - 19 * l.charWidth) / 2;
  } else {
    l.charWidth = width / 18;
    l.leftMargin = (width - 17 * l.charWidth) / 2;
  }
  l.rowHeight = 2 * (height / (7 * n));
  l.rowOffset = (height / 6 + groupsOn) / 2;
  l.fontHeight = height / (4 * n);
  l.groupsOn = groupsOn;
  return l;
}

// Three character widths are left for the row letter and colon; after that a character takes cw +
// cw / 3. With cw 10 and margin 10, the point in "+12.5" (n = 3) lies at 10 + 30 + 39 + 3 = 82.
int ReadoutWindow::charX(const Layout& l, const QString& text, int n) {
  const int cw = l.charWidth;
  int x = l.leftMargin + 3 * cw + n * (cw + cw / 3);
  if (n < text.size()) {
    if (text[n] == QLatin1Char('.')) x += cw / 3;
    if (text[n] == QLatin1Char('m') && n > 0 && text[n - 1] == QLatin1Char('m')) x += cw / 2;
  }
  return x;
}

QFont ReadoutWindow::valueFont(int fontHeight, int charWidth) const {
  QFont font = platform::arialFont(std::max(1, fontHeight));
  font.setWeight(QFont::ExtraBold);
  // The face is asked for an average character width of charWidth.
  const int natural = QFontMetrics(font).averageCharWidth();
  // Stretch is a percentage: a natural average of 8 and a wanted 10 give 125.
  if (natural > 0 && charWidth > 0) font.setStretch(std::clamp(100 * charWidth / natural, 1, 4000));
  return font;
}

QRect ReadoutWindow::cellRect(int row, int index) const {
  const int shown = shownRow(row);
  const int y = shown * layout_.rowHeight + layout_.rowOffset;
  const int cw = layout_.charWidth;
  const int x = layout_.leftMargin + 3 * cw + index * (cw + cw / 3);
  return QRect(x, y, cw + cw / 3, std::max(layout_.rowHeight, QFontMetrics(font_).height()));
}

// Expects paintEvent to have cleared the cell, so a blank needs no drawing. Storing the character
// in remembered_ is what stops the next refresh from marking the cell again.
void ReadoutWindow::drawCell(QPainter& painter, int row, int index) {
  const QString& text = target_[row];
  const int shown = shownRow(row);
  const int y = shown * layout_.rowHeight + layout_.rowOffset;
  const QChar ch = index < text.size() ? text[index] : QLatin1Char(' ');
  if (ch != QLatin1Char(' '))
    drawChar(painter, ch, charX(layout_, text, index), y + QFontMetrics(font_).ascent());
  QString& remembered = remembered_[row];
  if (remembered.size() < kMaxChars) remembered = remembered.leftJustified(kMaxChars);
  remembered[index] = ch;
}

void ReadoutWindow::fullPaint(QPainter& painter) {
  const int width = this->width();
  const int height = this->height();
  painter.fillRect(rect(), Qt::white);
  int groups = 0;
  for (int g = 0; g < 4; ++g) groups += groupOn(g);
  layout_ = computeLayout(width, height, millimetres(), groups);
  font_ = valueFont(layout_.fontHeight, layout_.charWidth);
  unitFont_ = font_;
  {
    // At most seven fifths of a digit: the second "m" then ends inside the
    // window's width with a margin of a third of a character.
    const QFontMetrics metrics(font_);
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int m = metrics.horizontalAdvance(QLatin1Char('m'));
    const int base = font_.stretch() > 0 ? font_.stretch() : 100;
    // A digit 10 wide and an "m" of 16 give 80 > 70, so a base of 100 becomes 7000 / 80 = 87 and
    // the "m" shrinks to about 14.
    if (digit > 0 && 5 * m > 7 * digit)
      unitFont_.setStretch(std::clamp(base * 7 * digit / (5 * m), 1, 4000));
  }
  painter.setFont(font_);
  painter.setPen(valueColour());
  const int ascent = QFontMetrics(font_).ascent();
  for (int row = 0; row < kRows; ++row) {
    const int shown = shownRow(row);
    if (shown < 0) continue;
    const int y = shown * layout_.rowHeight + layout_.rowOffset;
    painter.drawText(QPoint(layout_.leftMargin, y + ascent),
                     QString(QLatin1Char(kRowLetters[row])) + QLatin1Char(':'));
    ++textDrawCalls_;
    target_[row] = source_.valueText ? source_.valueText(row).left(kMaxChars) : QString();
    for (int i = 0; i < std::min<int>(kMaxChars, target_[row].size()); ++i) {
      if (target_[row][i] == QLatin1Char(' ')) continue;
      drawChar(painter, target_[row][i], charX(layout_, target_[row], i), y + ascent);
    }
    // What is on screen now; the next refresh compares with it.
    remembered_[row] = target_[row].leftJustified(kMaxChars);
  }
}

void ReadoutWindow::refreshReadout() {
  if (source_.unitsChangePending && source_.unitsChangePending()) return;
  // takeUnitsChanged clears the flag as it reads it, so this branch runs once per change. Dropping
  // the marks leaves dirty_ empty, which makes the coming paint a full one that works out the
  // layout for the new unit.
  if (source_.takeUnitsChanged && source_.takeUnitsChanged()) {
    for (int row = 0; row < 9; ++row) remembered_[row] = QString(kMaxChars, QLatin1Char('A'));
    dirtyCells_.clear();
    dirty_ = QRegion();
    update();
    return;
  }
  if (layout_.charWidth == 0) return;  // no full paint yet
  // Marking does not touch remembered_, so a cell keeps differing until it is painted, and several
  // refreshes before one paint add up.
  for (int row = 0; row < kRows; ++row) {
    if (shownRow(row) < 0 || !source_.valueText) continue;
    const QString text = source_.valueText(row).left(kMaxChars);
    target_[row] = text;
    const QString& old = remembered_[row];
    for (int i = 0; i < kMaxChars; ++i) {
      const QChar now = i < text.size() ? text[i] : QLatin1Char(' ');
      const QChar before = i < old.size() ? old[i] : QLatin1Char(' ');
      if (now == before) continue;
      auto mark = [this, row](int index) {
        if (index >= kMaxChars) return;
        for (const Cell& c : dirtyCells_)
          if (c.row == row && c.index == index) return;
        dirtyCells_.push_back({row, index});
        dirty_ += cellRect(row, index);
      };
      mark(i);
      // A minus is narrower than the plus it replaces: the character after it
      // is drawn again with it.
      if (now == QLatin1Char('-')) mark(i + 1);
    }
  }
  if (!dirty_.isEmpty()) update(dirty_);
}

void ReadoutWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (source_.unitsChangePending && source_.unitsChangePending()) {
    painter.fillRect(event->rect(), Qt::white);
    return;
  }
  // Only a paint that covers nothing but the marked cells draws just them; one
  // merged with any other request (a resize, an expose, a group toggle) is full.
  const bool onlyCells =
      !dirty_.isEmpty() && event->region().subtracted(dirty_).isEmpty() && layout_.charWidth > 0;
  if (!onlyCells) {
    fullPaint(painter);
  } else {
    painter.setFont(font_);
    painter.setPen(valueColour());
    for (const Cell& c : dirtyCells_) {
      painter.fillRect(cellRect(c.row, c.index), Qt::white);
      drawCell(painter, c.row, c.index);
    }
  }
  // Both lists must go together: a leftover region would let a later paint pass as cells alone
  // with none listed to draw.
  dirtyCells_.clear();
  dirty_ = QRegion();
}

void ReadoutWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // Accepting the event just hides the window; the signal is how the owner learns of it.
  emit closedByUser();
}

void ReadoutWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  for (int group = 0; group < 4; ++group) {
    QAction* action = menu.addAction(QString::fromLatin1(kGroupNames[group]));
    action->setData(kGroupCommands[group]);
    action->setCheckable(true);
    action->setChecked(groupOn(group));
    // LST only while the ball-bar test runs.
    if (group == 3)
      action->setEnabled(settings_.modes.certificationMode == CertificationMode::ballBar);
  }
  if (QAction* chosen = menu.exec(event->globalPos())) {
    const int group = static_cast<int>(
        std::find(std::begin(kGroupCommands), std::end(kGroupCommands), chosen->data().toInt()) -
        std::begin(kGroupCommands));
    // Toggled before the signal, so that its receivers find groupOn up to date.
    toggleGroup(group);
    emit groupToggled(group);
  }
}
