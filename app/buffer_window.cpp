/*
 * Shows the measurement buffer as read-only text under a toolbar, a status line and a band with
 * the captured values. The shared settings decide how high the band is, so applyBufferLayout has
 * to run after a mode or capture setting changes. paintEvent draws the band and the status line,
 * while button events go through onArmButtons to the running test or else to the single-point
 * procedure. Closing runs through requestClose, which can refuse, to destroyBuffer, which does its
 * work once and leaves the object to a deferred delete.
 */
#include "app/buffer_window.h"

#include "app/app_state.h"
#include "capture/value_format.h"
#include "files/buffer_text_document.h"
#include "files/data_file.h"
#include "files/data_file_lines.h"
#include "files/remark_dialog.h"
#include "platform/fonts.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <cstdio>

namespace {

constexpr int kCaptureRowHeight = 65;
constexpr int kRemarkLength = 75;
constexpr int kDeleteLength = 64;
constexpr int kRemarkHelp = 1026;
constexpr int kDeleteHelp = 1027;

QPushButton* toolbarButton(QWidget* parent, int textId, int controlId, int x) {
  auto* button = new QPushButton(res::loadText(textId), parent);
  button->setProperty("controlId", controlId);
  // Clear of the raised border: two pixels of toolbar above and below (the
  // bottom border is a double line).
  button->setGeometry(x, 3, 100, BufferToolbar::kHeight - 7);
  // A click leaves the keyboard focus where it is; only the Tab key brings it to a button.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QFont boldArial(int pixelHeight) {
  QFont font = platform::arialFont(pixelHeight);
  font.setWeight(QFont::ExtraBold);
  return font;
}

}  // namespace

BufferToolbar::BufferToolbar(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(p);
  saveButton = toolbarButton(this, 208, 4096, 5);
  saveButton->setToolTip(QStringLiteral("Save the measurement file"));
  transButton = toolbarButton(this, 209, 4097, 107);
  transButton->setToolTip(QStringLiteral("Translate the measurement file into another format"));
  nextIndexField = new QLineEdit(this);
  nextIndexField->setProperty("controlId", 0);
  nextIndexField->setMaxLength(4);
  nextIndexField->setGeometry(350, kHeight / 2 - 10, 70, 20);
  nextIndexField->setToolTip(
      QStringLiteral("Index of the next point; type an earlier one to measure that point again"));
  deleteButton = toolbarButton(this, 210, 4098, 424);
  deleteButton->setToolTip(QStringLiteral("Delete points by their numbers"));
  remarkButton = toolbarButton(this, 211, 4099, 526);
  remarkButton->setToolTip(QStringLiteral("Add a remark for the next point"));
}

void BufferToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Raised border: white along the top and left, black double lines along the
  // bottom and right.
  const int w = width();
  const int h = height();
  painter.setPen(Qt::white);
  painter.drawLine(0, 0, w - 1, 0);
  painter.drawLine(0, 0, 0, h - 1);
  painter.setPen(Qt::black);
  painter.drawLine(0, h - 1, w - 1, h - 1);
  painter.drawLine(0, h - 2, w - 1, h - 2);
  painter.drawLine(w - 1, 0, w - 1, h - 1);
  painter.drawLine(w - 2, 0, w - 2, h - 1);
  // "Next Index:" ends 5 pixels left of the field, on the line of the field's
  // own text (the field centres its text vertically).
  const QString label = res::loadText(res::text::nextIndexLabel);
  const QFontMetrics metrics(font());
  const QRect field = nextIndexField->geometry();
  // Centres ascent plus descent in the field. With top 7, height 20, ascent 12 and descent 4 the
  // baseline is 7 + 14 = 21, so the text runs from 9 to 25, two pixels inside both edges.
  const int baseline = field.top() + (field.height() + metrics.ascent() - metrics.descent()) / 2;
  painter.setPen(Qt::black);
  painter.drawText(field.left() - 5 - metrics.horizontalAdvance(label), baseline, label);
}

BufferWindow::BufferWindow(AppState& state, files::DataFile& dataFile, PositionReaders& readers,
                           QWidget* parent)
    : QWidget(parent),
      state_(state),
      dataFile_(dataFile),
      singlePoint_(state.settings, state.capture, state.dataBuffer, state.bufferLock, dataFile,
                   readers, *this) {
  // A new buffer is a new, untitled file.
  dataFile_.resetState();
  // Nothing captured for an earlier buffer carries over into this one.
  state_.capture = CaptureState{};
  followReadout();
  setWindowTitle(res::loadText(res::text::untitledBufferTitle));
  // Qt does not erase the window before a paint, so paintEvent has to fill it white itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  const WindowRect& r = state_.settings.windows.fileWindowRect;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // A stored rectangle that is empty or too small is passed over. A negative corner moves to 0 but
  // the size stays: left -8 and right 792 give x 0 and width 800.
  if (width >= 101 && height >= 28)
    setGeometry(std::max(0, r.left), std::max(0, r.top), width, height);

  edit_ = new QPlainTextEdit(this);
  edit_->setReadOnly(true);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Shown only when a line is wider than the control.
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  edit_->setFont(editFont());
  edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit_, &QWidget::customContextMenuRequested, this, [this] { remarkCommand(); });
  // The buffer text works on the document, not the widget; the callback lets it move the visible
  // cursor and scroll there.
  text_ = std::make_unique<files::DocumentBufferText>(edit_->document(),
                                                      [this](const QTextCursor& cursor) {
                                                        edit_->setTextCursor(cursor);
                                                        edit_->ensureCursorVisible();
                                                      });
  text_->setOutOfSpaceHandler([this] { onOutOfSpace(); });

  toolbar_ = new BufferToolbar(this);
  connect(toolbar_->saveButton, &QPushButton::clicked, this, &BufferWindow::saveCommand);
  connect(toolbar_->transButton, &QPushButton::clicked, this, &BufferWindow::translateRequested);
  connect(toolbar_->deleteButton, &QPushButton::clicked, this, &BufferWindow::deleteCommand);
  connect(toolbar_->remarkButton, &QPushButton::clicked, this, &BufferWindow::remarkCommand);

  counterFont_ = boldArial(37);
  // In the other collection modes and in the sphere-to-sphere test the window does not register
  // for button events here.
  if (state_.settings.modes.collectionMode == CollectionMode::singlePoint &&
      state_.settings.modes.certificationMode != CertificationMode::sphereToSphere) {
    takeButtons();
  }
  applyBufferLayout();
}

void BufferWindow::takeButtons() {
  pushButtonTarget(state_.buttons, this);
  registered_ = true;
}

void BufferWindow::giveUpButtons() {
  if (registered_) removeButtonTarget(state_.buttons, this);
  registered_ = false;
}

BufferWindow::~BufferWindow() {
  // For a window deleted without requestClose. After a normal close destroyed_ is set and the call
  // returns at once.
  destroyBuffer();
}

files::BufferText* BufferWindow::bufferText() {
  // Null from destroyBuffer on, although the object lives until the deferred delete, so callers
  // must test the result.
  return destroyed_ ? nullptr : text_.get();
}

QLineEdit* BufferWindow::nextIndexField() {
  return toolbar_->nextIndexField;
}

QFont BufferWindow::editFont() const {
  // The edit font is asked for by character width: EDIT_FONT_SIZE pixels wide,
  // as tall as the face's proportions make it.
  const int width = std::max(1, state_.settings.user.bufferFontSize);
  // The probe gives the face's proportions: if size 100 has characters 60 wide, a wanted width of
  // 9 asks for size 9 * 100 / 60 = 15. The lower bounds of 1 prevent a division by zero and a font
  // of size 0.
  const QFont probe = platform::courierFont(100);
  const int probeWidth = std::max(1, QFontMetrics(probe).averageCharWidth());
  QFont font = platform::courierFont(std::max(1, width * 100 / probeWidth));
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

void BufferWindow::remakeEditFont() {
  edit_->setFont(editFont());
}

void BufferWindow::setNextIndex(uint32_t value, bool focus) {
  QLineEdit* field = nextIndexField();
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  // Only 1..9999 are indexes: beyond the last one the field stays empty.
  field->setText(value <= files::kMaxPointIndex ? QString::fromLatin1(text) : QString());
  if (focus) {
    field->setFocus();
    // Selected, so that typing a number replaces the proposed one.
    field->selectAll();
  }
}

QString BufferWindow::nextIndexText() const {
  return toolbar_->nextIndexField->text();
}

void BufferWindow::followReadout() {
  SettingsRecord& s = state_.settings;
  // The copy goes into the shared settings themselves. In the other collection modes, or with
  // captureFollow off, the capture choices stay as they were.
  if (s.user.captureFollow && s.modes.collectionMode == CollectionMode::singlePoint) {
    s.user.captureXyz = s.user.droXyz;
    s.user.captureAbc = s.user.droAbc;
    s.user.captureIjk = s.user.droIjk;
  }
}

int BufferWindow::captureRows() const {
  const SettingsRecord& s = state_.settings;
  // Each comparison counts as 0 or 1 whatever the setting's nonzero value, so XYZ and IJK alone
  // give 2 rows and a band of 130 pixels.
  return (s.user.captureXyz != 0) + (s.user.captureAbc != 0) + (s.user.captureIjk != 0);
}

int BufferWindow::headerBandHeight() const {
  const SettingsRecord& s = state_.settings;
  switch (s.modes.certificationMode) {
    case CertificationMode::ballBar:
    case CertificationMode::stepGauge:
      return kCaptureRowHeight;
    case CertificationMode::sphereToSphere:
      return 0;
    default:
      break;
  }
  if (s.modes.collectionMode != CollectionMode::singlePoint) return 0;
  return kCaptureRowHeight * captureRows();
}

void BufferWindow::applyBufferLayout() {
  // Must come first, since it can change the number of rows that headerBandHeight counts.
  followReadout();
  const int band = headerBandHeight();
  // The 50 pixels below the band hold the status line. With a band of 130 the toolbar starts at
  // 180 and the editor at 214.
  toolbar_->setGeometry(0, band + 50, width(), BufferToolbar::kHeight);
  edit_->setGeometry(0, band + 84, width(), std::max(0, height() - band - 84));
  update();
  toolbar_->update();
}

QString BufferWindow::statusLabel() const {
  // A certification test takes precedence over the collection mode, as it does in
  // headerBandHeight.
  switch (state_.settings.modes.certificationMode) {
    case CertificationMode::ballBar:
      return res::loadText(res::text::ballBarMode);
    case CertificationMode::stepGauge:
      return res::loadText(res::text::stepGaugeMode);
    case CertificationMode::sphereToSphere:
      return res::loadText(res::text::sphereMode);
    default:
      break;
  }
  switch (state_.settings.modes.collectionMode) {
    case CollectionMode::stream:
      return res::loadText(res::text::streamMode);
    case CollectionMode::lockedPlane:
      return res::loadText(res::text::lockedPlaneMode);
    default:
      return res::loadText(res::text::singlePointMode);
  }
}

void BufferWindow::drawStatusLine(QPainter& painter, bool withLabel) {
  // Held until the function returns. std::mutex is not recursive, so the caller must not hold
  // counterLock already.
  std::lock_guard<std::mutex> lock(state_.counterLock);
  painter.setFont(counterFont_);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(counterFont_);
  const QString label = statusLabel();
  char number[16];
  std::snprintf(number, sizeof number, "%u", state_.dataBuffer.lastPointIndex);
  const QString count = QString::fromLatin1(number);
  const int labelWidth = metrics.horizontalAdvance(label);
  const int average = metrics.averageCharWidth();
  const int numberWidth = metrics.horizontalAdvance(count);
  // The count is centred unless the label reaches too far. In a width of 800 a count 60 wide
  // starts at 370; with a label 400 wide and an average character of 20 it moves to 440.
  const int x = std::max(width() / 2 - numberWidth / 2, labelWidth + 2 * average);
  const int y = headerBandHeight() + 3 + metrics.ascent();
  // When the count would run past the right edge, the label is dropped and the count goes to the
  // left edge. statusLine_ records the place for drawPendingNote.
  if (x + numberWidth > width()) {
    painter.drawText(0, y, count);
    statusLine_ = {0, false};
    return;
  }
  if (withLabel) painter.drawText(0, y, label);
  painter.drawText(x, y, count);
  statusLine_ = {x, withLabel};
}

QFont BufferWindow::bandFont(int band, int rows) const {
  // The counter font's face, sized to the band: a 44th of the width per character.
  const int cw = width() / 44;
  QFont font = counterFont_;
  // A narrower window takes more off the height: a band of 195 with 3 rows gives 65 - 7 = 58 at
  // width 1000, but 65 - 35 = 30 at width 200.
  const int fontHeight = std::max(1, band / std::max(1, rows) - 7000 / std::max(1, width()));
  font.setPixelSize(fontHeight);
  const int natural = QFontMetrics(font).averageCharWidth();
  // Stretch is a percentage: a cell of 22 and a natural width of 30 give 73. Qt accepts 1 to 4000.
  // Below a width of 44 cw is 0 and the font keeps its own stretch.
  if (natural > 0 && cw > 0) font.setStretch(std::clamp(100 * cw / natural, 1, 4000));
  return font;
}

void BufferWindow::drawCaptureDisplay(QPainter& painter, int width, int band) {
  // Cleared before the early returns, so the list stays empty when no values are drawn.
  captureRowsY_.clear();
  const SettingsRecord& s = state_.settings;
  const int rows = std::max(1, captureRows());
  const int cw = width / 44;
  const QFont font = bandFont(band, rows);
  const int fontHeight = font.pixelSize();
  if (!state_.capture.capturePending || !singlePoint_.singlePointWithoutTest()) return;
  if (!capture::valuesShown(state_.units)) return;
  painter.setFont(font);
  painter.setPen(Qt::black);
  // Centres 43 character cells: width 1000 gives cw 22 and x0 (1000 - 946) / 2 = 27, so the
  // columns start at 27, 357 and 687.
  const int x0 = (width - 43 * cw) / 2;
  const int step = fontHeight + 3000 / std::max(1, width);
  const int ascent = QFontMetrics(font).ascent();
  const bool mm = isMillimetres(s.controller.unitFactor);
  const auto& p = state_.capture.capturedPoint;
  struct Row {
    bool on;
    const char* letters;
    const char* format;
    // Where the row's three values begin among the nine components; J is 6 + 1 = 7.
    int first;
  } rowsShown[] = {
      {s.user.captureXyz != 0, "XYZ", mm ? "%c:%+010.3f     " : "%c:%+010.4f     ", 0},
      {s.user.captureAbc != 0, "ABC", "%c:%+010.5f     ", 3},
      {s.user.captureIjk != 0, "IJK", "%c:%+010.7f     ", 6},
  };
  int y = 5;
  for (const Row& row : rowsShown) {
    if (!row.on) continue;
    captureRowsY_.push_back(y);
    for (int n = 0; n < 3; ++n) {
      char text[64];
      // Sign and leading zeros keep the width steady while values change: -12.5 in millimetres
      // reads -00012.500.
      std::snprintf(text, sizeof text, row.format, row.letters[n],
                    static_cast<double>(capture::component(p, row.first + n)));
      painter.drawText(x0 + n * 15 * cw, y + ascent, QString::fromLatin1(text));
    }
    // Only rows that are switched on advance y, so the others leave no gap. With height 58 and
    // step 61 three rows start at 5, 66 and 127 and end at 185, inside a band of 195.
    y += step;
  }
}

// After FRONT the point waits for BACK. Whether or not the capture band shows
// its values, the right end of the status line says which point BACK records.
void BufferWindow::drawPendingNote(QPainter& painter) {
  // Emptied first, so that it holds text only when the note was drawn in this paint.
  pendingNote_.clear();
  if (!state_.capture.capturePending || !singlePoint_.singlePointWithoutTest()) return;
  uint32_t index = state_.dataBuffer.lastPointIndex + 1;
  bool typed = false;
  const uint32_t field = nextIndexField()->text().toUInt(&typed);
  // A valid number in the field wins over the next free one: after 12 points a typed 5 gives
  // "Point 5 pending", while an empty field or 0 leaves 13.
  if (typed && field >= 1 && field <= files::kMaxPointIndex) index = field;
  // After point 9999 there is no next index, so the note appears only if an earlier one is typed.
  if (index > files::kMaxPointIndex) return;
  char first[48];
  std::snprintf(first, sizeof first, "Point %u pending", index);
  const QStringList lines{QString::fromLatin1(first), QStringLiteral("BACK records it")};
  QFont font = platform::arialFont(16);
  font.setBold(true);
  const QFontMetrics metrics(font);
  int textWidth = 0;
  for (const QString& line : lines)
    textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
  constexpr int kMargin = 8;
  const int x = width() - kMargin - textWidth;
  // Drawn only where it leaves the count alone.
  const int countEnd = statusLine_.numberX +
                       QFontMetrics(counterFont_)
                           .horizontalAdvance(QString::number(state_.dataBuffer.lastPointIndex));
  if (x < countEnd + kMargin) return;
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 160));
  int y = headerBandHeight() + 6 + metrics.ascent();
  for (const QString& line : lines) {
    painter.drawText(x, y, line);
    y += metrics.height();
  }
  pendingNote_ = lines.join(QLatin1Char('\n'));
}

void BufferWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!capture::valuesShown(state_.units)) return;
  const int band = headerBandHeight();
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  painter.drawLine(0, band, width(), band);
  // Has to precede drawPendingNote, which takes the end of the count from statusLine_.
  drawStatusLine(painter, true);
  if (test_) {
    painter.setFont(bandFont(band, 1));
    test_->paintBand(painter, width());
  } else if (state_.settings.modes.collectionMode == CollectionMode::singlePoint) {
    drawCaptureDisplay(painter, width(), band);
    drawPendingNote(painter);
  }
}

void BufferWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyBufferLayout();
}

void BufferWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The editor receives its own mouse events; its context menu request leads to the same
    // command.
    remarkCommand();
    return;
  }
  QWidget::mousePressEvent(event);
}

void BufferWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  edit_->setFocus();
}

void BufferWindow::refreshBufferHeader() {
  if (destroyed_) return;
  dataFile_.refreshHeaderLine();
}

void BufferWindow::onOutOfSpace() {
  if (outOfSpace_) return;
  SettingsRecord& s = state_.settings;
  // Both modes are changed before the layout runs, because the band height depends on them.
  s.modes.collectionMode = CollectionMode::singlePoint;
  s.modes.certificationMode = CertificationMode::none;
  followReadout();
  takeButtons();
  applyBufferLayout();
  setNextIndex(state_.dataBuffer.lastPointIndex + 1, false);
  // Set before the message box opens, so that another report while it is shown returns at once.
  outOfSpace_ = true;
  platform::messageBox(this, res::loadText(res::text::bufferLimited),
                       res::loadText(res::text::errorCaption),
                       platform::MB_OK | platform::MB_ICONSTOP);
  // confirmSaveChanges can still refuse, and then the window stays open in single-point mode.
  requestClose();
}

bool BufferWindow::requestClose() {
  if (destroyed_) return true;
  // The certification tests decide for themselves whether their buffer closes.
  if (test_) return test_->closeRequested(*this);
  if (!dataFile_.confirmSaveChanges()) return false;
  destroyBuffer();
  return true;
}

void BufferWindow::destroyBuffer() {
  if (destroyed_) return;
  // Set before the signal and the other steps, so that a call coming back from them finds the
  // window already closed.
  destroyed_ = true;
  if (parentWidget()) {
    // In the main window's client coordinates, which begin below its menu bar:
    // as the frame's central widget the window fills them from their corner.
    QRect g = geometry();
    if (const auto* frame = qobject_cast<QMainWindow*>(parentWidget());
        frame && frame->centralWidget() == this)
      g.moveTopLeft(QPoint(0, 0));
    // Right and bottom are stored as corner plus size, because the constructor takes the width as
    // right minus left. QRect::right() would be one less: 809 instead of 810 for a width of 800 at
    // 10.
    state_.settings.windows.fileWindowRect = {g.left(), g.top(), g.left() + g.width(),
                                              g.top() + g.height()};
  }
  if (registered_ && state_.settings.modes.certificationMode != CertificationMode::sphereToSphere &&
      state_.buttons.isCurrent(this))
    popButtonTarget(state_.buttons);
  registered_ = false;
  // The flag lives in the shared state and would otherwise outlast this buffer.
  state_.dataBuffer.dataFileModified = false;
  hide();
  emit bufferDestroyed();
  // Deferred, because callers such as onOutOfSpace are still running in this object.
  deleteLater();
}

void BufferWindow::onArmButtons(PositionSample& sample) {
  if (test_) {
    test_->onArmButtons(sample);
    return;
  }
  singlePoint_.onArmButtons(sample);
}

void BufferWindow::saveCommand() {
  if (state_.settings.modes.certificationMode != CertificationMode::none) {
    // During a certification test Save acts as a request to close, which goes to the test if one
    // is attached.
    requestClose();
    return;
  }
  dataFile_.saveDataFile();
}

void BufferWindow::remarkCommand() {
  const auto remark = files::askText(this, QString(), kRemarkLength, kRemarkHelp);
  if (!remark) return;
  // The index is read after the dialog has closed, so the remark goes with what the field holds
  // then.
  dataFile_.appendRemark(*remark, nextIndexField()->text());
}

void BufferWindow::deleteCommand() {
  const auto entry =
      files::askText(this, QStringLiteral("Delete Point"), kDeleteLength, kDeleteHelp);
  if (!entry) return;
  // Override cursors form a stack, so each one set needs its restore; a return between the two
  // would leave the wait cursor on.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  dataFile_.deletePoints(*entry);
  QGuiApplication::restoreOverrideCursor();
}
