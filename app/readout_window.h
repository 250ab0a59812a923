// The digital readout: a tool window showing the live probe position in large
// characters, up to four groups of three rows (X Y Z, A B C, I J K, L S T).
// The link timer refreshes it character by character; only characters that
// changed are drawn.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

struct SettingsRecord;

// Where the readout gets its values and unit flags from.
struct ReadoutSource {
  // The text of row 0..11 (X Y Z A B C I J K L S T), at most twelve characters.
  std::function<QString(int row)> valueText;
  // While raised, no values are painted.
  std::function<bool()> unitsChangePending;
  // Returns whether units-changed was raised, and clears it.
  std::function<bool()> takeUnitsChanged;
  // True while the numbers shown are not the probe's (off line, or no position
  // for more than a second); they are drawn greyed then.
  std::function<bool()> stale;
};

class ReadoutWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 12;
  static constexpr int kMaxChars = 12;

  // The window is owned by (stays above) the main window; placed from DRO_WINDOW_*.
  ReadoutWindow(SettingsRecord& settings, ReadoutSource source, QWidget* owner);
  ~ReadoutWindow() override;

  // The incremental refresh (link timer, on line).
  void refreshReadout();

  // Row groups: 0 XYZ, 1 ABC, 2 IJK, 3 LST. Toggling repaints.
  bool groupOn(int group) const;
  void toggleGroup(int group);

  // Layout of the last full paint, for tests.
  struct Layout {
    int charWidth = 0;
    int leftMargin = 0;
    int rowHeight = 0;
    int rowOffset = 0;
    int fontHeight = 0;
    int groupsOn = 0;
  };
  Layout layout() const { return layout_; }
  static Layout computeLayout(int width, int height, bool millimetres, int groupsOn);
  // x of character n of a value text, relative to the window.
  static int charX(const Layout& layout, const QString& text, int n);

  // Text-output calls made by paints since the last reset (tests).
  int textDrawCalls() const { return textDrawCalls_; }
  void resetTextDrawCalls() { textDrawCalls_ = 0; }
  QString rememberedText(int row) const { return remembered_[row]; }
  // The numbers are drawn greyed (stale) or black; looked at four times a second.
  bool drawnStale() const { return stale_; }
  void checkStale();

  // The window's rectangle as the settings keep it (screen coordinates).
  void storeRectangle();

 signals:
  // The operator closed the readout (TOGGLE_DRO goes off).
  void closedByUser();
  // A row group was toggled from the readout's own menu.
  void groupToggled(int group);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Cell {
    int row;
    int index;
  };
  void fullPaint(class QPainter& painter);
  void place();
  bool millimetres() const;
  int shownRow(int row) const;  // display position of a row, -1 when its group is off
  QRect cellRect(int row, int index) const;
  void drawCell(QPainter& painter, int row, int index);
  QFont valueFont(int fontHeight, int charWidth) const;
  void drawChar(QPainter& painter, QChar ch, int x, int baseline);
  QColor valueColour() const;

  SettingsRecord& settings_;
  ReadoutSource source_;
  bool listOn_ = false;
  bool userClosing_ = false;
  Layout layout_;
  QFont font_;
  QFont unitFont_;  // the "m" of "mm", narrowed to keep it clear of the edge
  bool stale_ = false;
  std::array<QString, kRows> remembered_;
  std::array<QString, kRows> target_;
  QRegion dirty_;
  std::vector<Cell> dirtyCells_;
  int textDrawCalls_ = 0;
};
