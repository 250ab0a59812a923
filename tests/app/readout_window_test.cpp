// The readout's layout arithmetic and its character-by-character refresh.
#include "app/readout_window.h"
#include "config/settings_record.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ReadoutLayout, Arithmetic) {
  struct Case {
    int width, height;
    bool mm;
    int groups;
    ReadoutWindow::Layout expected;  // charWidth, leftMargin, rowHeight, rowOffset, fontHeight
  } cases[] = {
      {262, 215, false, 1, {14, 12, 60, 18, 53, 1}},
      {262, 215, true, 1, {12, 17, 60, 18, 53, 1}},
      {262, 215, false, 2, {14, 12, 30, 18, 26, 2}},
      {262, 215, false, 0, {14, 12, 60, 17, 53, 0}},  // none on: laid out as one group
      {400, 600, false, 4, {22, 13, 42, 52, 37, 4}},
  };
  for (const Case& c : cases) {
    const auto l = ReadoutWindow::computeLayout(c.width, c.height, c.mm, c.groups);
    EXPECT_EQ(l.charWidth, c.expected.charWidth) << c.width << "x" << c.height << " " << c.groups;
    EXPECT_EQ(l.leftMargin, c.expected.leftMargin);
    EXPECT_EQ(l.rowHeight, c.expected.rowHeight);
    EXPECT_EQ(l.rowOffset, c.expected.rowOffset);
    EXPECT_EQ(l.fontHeight, c.expected.fontHeight);
  }
  // Character positions: a "." sits a third of a character further right, the
  // second "m" of "mm" half a character.
  const auto l = ReadoutWindow::computeLayout(262, 215, true, 1);
  const QString text = QStringLiteral("+00025.400mm");
  EXPECT_EQ(ReadoutWindow::charX(l, text, 0), 17 + 36);
  EXPECT_EQ(ReadoutWindow::charX(l, text, 6), 17 + 36 + 6 * 16 + 4);
  EXPECT_EQ(ReadoutWindow::charX(l, text, 10), 17 + 36 + 10 * 16);
  EXPECT_EQ(ReadoutWindow::charX(l, text, 11), 17 + 36 + 11 * 16 + 6);
}

class ReadoutRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.controller.unitLabel = "\" ";
    settings.controller.unitFactor = 1.0;
    settings.user.droXyz = 1;
    settings.windows.droWindowRect = {10, 10, 272, 225};
    for (int row = 0; row < 12; ++row) texts[row] = QStringLiteral("+0001.0000\" ");
    source.valueText = [this](int row) { return texts[row]; };
    source.unitsChangePending = [this] { return pending; };
    source.takeUnitsChanged = [this] {
      const bool was = unitsChanged;
      unitsChanged = false;
      return was;
    };
  }
  // Refreshes and lets the paint run; returns the text-output calls it made.
  int refresh(ReadoutWindow& window) {
    window.resetTextDrawCalls();
    window.refreshReadout();
    QApplication::processEvents();
    return window.textDrawCalls();
  }

  SettingsRecord settings;
  ReadoutSource source;
  QString texts[12];
  bool pending = false;
  bool unitsChanged = false;
};

TEST_F(ReadoutRefresh, DrawsOnlyTheCharactersThatChanged) {
  ReadoutWindow window(settings, source, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  EXPECT_EQ(window.rememberedText(0), texts[0]);

  EXPECT_EQ(refresh(window), 0);  // nothing changed
  texts[0] = QStringLiteral("+0001.0023\" ");
  EXPECT_EQ(refresh(window), 2);  // the last two decimals
  texts[1] = QStringLiteral("-0001.0000\" ");
  EXPECT_EQ(refresh(window), 2);  // the sign and the character after it
  EXPECT_EQ(window.rememberedText(1), texts[1]);

  // While units-change-pending is raised nothing is drawn.
  pending = true;
  texts[2] = QStringLiteral("+0009.9999\" ");
  EXPECT_EQ(refresh(window), 0);
  pending = false;

  // A unit change erases once and redraws every shown row.
  unitsChanged = true;
  for (QString& t : texts) t = QStringLiteral("+00025.400mm");
  settings.controller.unitLabel = "mm";
  EXPECT_EQ(refresh(window), 3 * (1 + 12));  // label and twelve characters per row
  EXPECT_EQ(window.layout().charWidth, window.width() / 21);

  // An expose repaints everything and leaves the remembered texts equal to the screen.
  window.resetTextDrawCalls();
  window.repaint();
  EXPECT_EQ(window.textDrawCalls(), 3 * 13);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(window.rememberedText(row), texts[row]);
}

// A full repaint that comes together with a refresh (the operator resizing the
// readout while on line) lays out and draws the whole window, not only the
// changed characters.
TEST_F(ReadoutRefresh, ResizeTogetherWithARefreshPaintsInFull) {
  ReadoutWindow window(settings, source, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  texts[0] = QStringLiteral("+0001.0023\" ");
  window.refreshReadout();
  window.resize(400, 300);
  window.resetTextDrawCalls();
  QApplication::processEvents();
  EXPECT_EQ(window.layout().charWidth, 400 / 18);
  EXPECT_EQ(window.layout().rowHeight, 2 * (300 / 7));
  EXPECT_EQ(window.textDrawCalls(), 3 * 12);  // label and eleven characters (one blank)
  EXPECT_EQ(window.rememberedText(0), texts[0]);
}

// The readout's own menu offers LST while the ball-bar test runs, also one
// that started after the readout was made.
TEST_F(ReadoutRefresh, ListGroupOfferedWhileTheBallBarTestRuns) {
  ReadoutWindow window(settings, source, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int menus = 0;
  auto listEnabled = [&] {
    bool enabled = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      ++menus;
      enabled = menu->actions().last()->isEnabled();
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            window.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&window, &event);
    return enabled;
  };
  EXPECT_FALSE(listEnabled());
  settings.modes.certificationMode = CertificationMode::ballBar;
  EXPECT_TRUE(listEnabled());
  EXPECT_EQ(menus, 2);
}

// Columns of a row's band (one shown row) that hold ink of the given kind.
struct Ink {
  int first = -1, last = -1, black = 0, grey = 0;
};
Ink inkOf(const QImage& image, int top, int bottom, int left, int right) {
  Ink ink;
  for (int x = left; x < right; ++x) {
    bool any = false;
    for (int y = top; y < bottom; ++y) {
      const QColor c = image.pixelColor(x, y);
      if (c.lightness() < 60) ++ink.black;
      if (c.lightness() > 100 && c.lightness() < 200 && c.red() == c.green()) ++ink.grey;
      any = any || c.lightness() < 200;
    }
    if (!any) continue;
    if (ink.first < 0) ink.first = x;
    ink.last = x;
  }
  return ink;
}

// Stale numbers (off line, or no position for a second) are drawn greyed and
// turn black again with fresh ones; the minus is as wide as a digit and the
// "mm" of a full-width millimetre value stays clear of the right edge.
TEST_F(ReadoutRefresh, StaleNumbersGreyedMinusAsWideAsADigitUnitClearOfTheEdge) {
  bool stale = false;
  source.stale = [&] { return stale; };
  settings.controller.unitLabel = "mm";
  texts[0] = QStringLiteral("-00025.400mm");
  texts[1] = QStringLiteral("+00025.400mm");
  texts[2] = QStringLiteral("+88888.888mm");
  ReadoutWindow window(settings, source, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  const auto l = window.layout();
  const int cw = l.charWidth;
  auto row = [&](const QImage& image, int r, int from, int to) {
    const int top = r * l.rowHeight + l.rowOffset;
    return inkOf(image, top, top + l.rowHeight, from, to);
  };
  QImage image = window.grab().toImage();
  // The sign's cell: the minus reaches across most of a digit's width.
  const int signX = ReadoutWindow::charX(l, texts[0], 0);
  const Ink minus = row(image, 0, signX, signX + cw + cw / 3);
  const int digitX = ReadoutWindow::charX(l, texts[0], 2);
  const Ink zero = row(image, 0, digitX, digitX + cw + cw / 3);
  ASSERT_GT(minus.last, minus.first);
  EXPECT_GE(minus.last - minus.first, (zero.last - zero.first) * 8 / 10);
  // The widest value ends clear of the edge.
  const Ink whole = row(image, 2, 0, window.width());
  EXPECT_LT(whole.last, window.width() - cw / 3) << "width " << window.width();
  EXPECT_GT(row(image, 1, 0, window.width()).black, 0);
  if (!qEnvironmentVariableIsEmpty("MORAVEL_SCREENSHOT_DIR"))
    image.save(qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR") + "/readout_fresh.png");

  stale = true;
  window.checkStale();
  QApplication::processEvents();
  EXPECT_TRUE(window.drawnStale());
  image = window.grab().toImage();
  const Ink greyed = row(image, 1, 0, window.width());
  EXPECT_EQ(greyed.black, 0);
  EXPECT_GT(greyed.grey, 0);
  if (!qEnvironmentVariableIsEmpty("MORAVEL_SCREENSHOT_DIR"))
    image.save(qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR") + "/readout_stale.png");
  // A refresh while stale draws its changed characters greyed too.
  texts[1] = QStringLiteral("+00026.400mm");
  refresh(window);
  EXPECT_EQ(row(window.grab().toImage(), 1, 0, window.width()).black, 0);

  stale = false;
  window.checkStale();
  QApplication::processEvents();
  EXPECT_GT(row(window.grab().toImage(), 1, 0, window.width()).black, 0);
}

TEST_F(ReadoutRefresh, AllGroupsOffDrawNothing) {
  settings.user.droXyz = 0;
  ReadoutWindow window(settings, source, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resetTextDrawCalls();
  window.repaint();
  EXPECT_EQ(window.textDrawCalls(), 0);
  EXPECT_EQ(window.layout().rowHeight, 2 * (window.height() / 7));
}

TEST_F(ReadoutRefresh, TinySavedRectangleOpensAtFiftyByFifty) {
  settings.windows.droWindowRect = {20, 30, 30, 40};
  ReadoutWindow window(settings, source, nullptr);
  EXPECT_EQ(window.geometry(), QRect(20, 30, 50, 50));
  window.setGeometry(40, 50, 300, 200);
  window.storeRectangle();
  EXPECT_EQ(settings.windows.droWindowRect, (WindowRect{40, 50, 340, 250}));
}

}  // namespace
