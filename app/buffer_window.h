// The buffer window: the open measurement file in a read-only text control,
// with the capture display, the status line and the toolbar above it. While no
// dialog has claimed them, the arm buttons come here (single-point capture).
#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "capture/button_targets.h"
#include "capture/single_point_capture.h"

struct AppState;
class QLineEdit;
class QPushButton;

namespace files {
class BufferText;
class DataFile;
class DocumentBufferText;
}  // namespace files

// A certification test that has the buffer window: it takes the arm buttons,
// draws its band and decides what the window's close request does.
class BufferTest {
 public:
  virtual ~BufferTest() = default;
  virtual void onArmButtons(PositionSample& sample) = 0;
  // True when the window was destroyed (the test ended).
  virtual bool closeRequested(class BufferWindow& buffer) = 0;
  virtual void paintBand(class QPainter& painter, int width) = 0;
};

// The 30-pixel toolbar: Save, Trans, the Next Index field, Delete, Remark.
class BufferToolbar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 30;
  explicit BufferToolbar(QWidget* parent);

  QPushButton* saveButton = nullptr;
  QPushButton* transButton = nullptr;
  QLineEdit* nextIndexField = nullptr;
  QPushButton* deleteButton = nullptr;
  QPushButton* remarkButton = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class BufferWindow : public QWidget, public ButtonTarget, private capture::CaptureView {
  Q_OBJECT
 public:
  BufferWindow(AppState& state, files::DataFile& dataFile, PositionReaders& readers,
               QWidget* parent);
  ~BufferWindow() override;

  files::BufferText* bufferText();
  QPlainTextEdit* editControl() { return edit_; }
  QLineEdit* nextIndexField();
  BufferToolbar* toolbar() { return toolbar_; }

  // Shows value ("%u"); with focus the field gets the focus and its text is selected.
  void setNextIndex(uint32_t value, bool focus = true) override;

  // Height B of the capture display.
  int headerBandHeight() const;
  // Number of capture rows shown (XYZ, ABC, IJK).
  int captureRows() const;
  // Recomputes B and moves the toolbar and the text control.
  void applyBufferLayout();
  // The text control's font, made again after EDIT_FONT_SIZE changed.
  void remakeEditFont();
  // After a unit change: an untouched, empty buffer gets the new header.
  void refreshBufferHeader();

  // The close request. True when the window was destroyed; false when it stays.
  bool requestClose();
  // The destruction steps, then the widget goes away.
  void destroyBuffer();
  bool isDestroyed() const { return destroyed_; }

  // The out-of-space report of the text control.
  void onOutOfSpace();
  bool outOfSpace() const { return outOfSpace_; }

  // Registers the window as the button target; its destruction removes it again.
  void takeButtons();
  // Leaves the button targets (stream and locked-plane collection).
  void giveUpButtons();

  // Arm buttons: single-point capture without a test.
  void onArmButtons(PositionSample& sample) override;
  // The single-point position task, registered by the main window.
  capture::SinglePointCapture& singlePoint() { return singlePoint_; }

  // The running test that owns the window, or null.
  void setTest(BufferTest* test) { test_ = test; }

  // Toolbar commands.
  void saveCommand();
  void deleteCommand();
  void remarkCommand();

  // Where the status line's number was drawn at the last paint, and whether
  // the label was drawn (tests).
  struct StatusLine {
    int numberX = 0;
    bool labelDrawn = false;
  };
  StatusLine lastStatusLine() const { return statusLine_; }
  // The y of each capture row drawn at the last paint (tests).
  std::vector<int> lastCaptureRowsY() const { return captureRowsY_; }
  // The pending point's note drawn at the last paint; empty when none was.
  QString lastPendingNote() const { return pendingNote_; }

 signals:
  void translateRequested();
  // The window has run its destruction steps.
  void bufferDestroyed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QString statusLabel() const;
  void drawStatusLine(class QPainter& painter, bool withLabel);
  void drawCaptureDisplay(QPainter& painter, int width, int band);
  void drawPendingNote(QPainter& painter);
  QFont bandFont(int band, int rows) const;
  // CaptureView.
  QString nextIndexText() const override;
  void repaintCapture() override { update(); }
  bool destroyed() const override { return destroyed_; }
  bool captureClosed() const override { return outOfSpace_ || destroyed_; }
  void followReadout();
  QFont editFont() const;

  AppState& state_;
  files::DataFile& dataFile_;
  QPlainTextEdit* edit_ = nullptr;
  BufferToolbar* toolbar_ = nullptr;
  std::unique_ptr<files::DocumentBufferText> text_;
  QFont counterFont_;
  bool outOfSpace_ = false;
  bool destroyed_ = false;
  bool registered_ = false;
  StatusLine statusLine_;
  std::vector<int> captureRowsY_;
  QString pendingNote_;
  capture::SinglePointCapture singlePoint_;
  BufferTest* test_ = nullptr;
};
