/*
 * Shows the lines of an ACL file in a modal dialog and steps through them, with a second dialog
 * for tolerances and plane. The constructor opens the session, starts the task's timer, then
 * registers for link polling and arm buttons. Row changes, button presses and loaded files go to
 * the session, which writes to the controls through the private BuildDisplay overrides. tick()
 * refreshes and then hands the parsed targets to an optional listener. finish() undoes the
 * registrations however the dialog ends.
 */
#include "build/build_mode_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <cstdio>

#include "build/arrow_control.h"
#include "link/position_sample.h"
#include "config/settings_record.h"
#include "link/link_state.h"
#include "link/position_tasks.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "platform/file_dialog.h"
#include "platform/help_request.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_BUILDMODE_BOX.h"
#include "ui_TOLERANCE_BOX.h"

namespace build {

namespace {

constexpr int textAclFile = 150;
constexpr int textNoSuchFile = 151;
constexpr int textInputFile = 152;
constexpr int textErrorOpening = 153;
constexpr int textListFull = 154;
constexpr int textBuild = 155;

// Four decimals, so 0.005 becomes "0.0050". Even the largest float needs only 39 digits, a point,
// four decimals and a sign, which fits in 64 bytes.
QString tolerance64(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%6.4f", double(value));
  return QString::fromLatin1(text);
}

// "%f" of at most the first 31 characters; nothing when no number is there.
std::optional<float> readTolerance(const QString& text) {
  const QByteArray bytes = text.left(31).toLatin1();
  float value = 0.0f;
  // "%f" also accepts "nan" and "inf", hence the finite test. Text after the number is ignored:
  // "0.005in" reads as 0.005.
  if (std::sscanf(bytes.constData(), "%f", &value) != 1 || !std::isfinite(value))
    return std::nullopt;
  // The sign is dropped, so "-0.01" is a tolerance of 0.01.
  return std::fabs(value);
}

}  // namespace

// The context holds references, and the task is given the same objects, so settings, sample, link,
// readers and both registries must outlive the dialog.
BuildModeDialog::BuildModeDialog(QWidget* owner, BuildModeContext context)
    : QDialog(owner),
      ui_(std::make_unique<Ui::BUILDMODE_BOX>()),
      context_(context),
      task_(context.settings, context.sample, context.link, context.readers, *this) {
  ui_->setupUi(this);
  ui_->tipRight->setDirection(ArrowDirection::Right);
  ui_->tipLeft->setDirection(ArrowDirection::Left);
  ui_->tipUp->setDirection(ArrowDirection::Up);
  ui_->tipDown->setDirection(ArrowDirection::Down);
  ui_->handleRight->setDirection(ArrowDirection::Right);
  ui_->handleLeft->setDirection(ArrowDirection::Left);
  ui_->handleUp->setDirection(ArrowDirection::Up);
  ui_->handleDown->setDirection(ArrowDirection::Down);
  // Without a manual reader installed Help stays greyed.
  ui_->help->setEnabled(platform::helpAvailable());
  connect(ui_->help, &QPushButton::clicked, this, [this] { platform::showHelp(this, 1012); });

  // The figures are read from a distance, while the operator holds the arm.
  largeFont_ = font();
  largeFont_.setPixelSize(24);
  largeFont_.setWeight(QFont::ExtraBold);
  for (int n = 0; n < 6; ++n) {
    for (int id : {ctl::axisLetter[n], ctl::sign[n], ctl::integerPart[n], ctl::fractionPart[n],
                   ctl::decimalPoint[n]})
      platform::item(this, id)->setFont(largeFont_);
  }
  for (int id : {ctl::lineNumber, ctl::lineList, ctl::status, ctl::depthIndicator})
    platform::item(this, id)->setFont(largeFont_);

  connect(ui_->close, &QPushButton::clicked, this, [this] { platform::endDialog(*this, 2); });
  connect(ui_->file, &QPushButton::clicked, this, &BuildModeDialog::loadFile);
  connect(ui_->setup, &QPushButton::clicked, this, &BuildModeDialog::setupCommand);
  // Runs for a row chosen by the operator and for one set by selectLine(), unless the list's
  // signals are blocked.
  connect(ui_->lines, &QListWidget::currentRowChanged, this, [this](int row) {
    task_.session().lineSelected(row, *this);
    tick();
  });

  const SettingsRecord& s = context_.settings;
  // The session gets its tolerances and plane before the timer starts, so no refresh can run on an
  // unopened session.
  task_.session().open(context_.sample, s.user.buildModeXyz, s.user.buildModeIjk,
                       s.user.buildModePlane, *this);

  // On this path registered_ and pushed_ are still false, so finish() leaves both registries
  // alone.
  if (!task_.start()) {
    platform::endDialog(*this, 2);
    return;
  }
  context_.tasks.add(TaskSlot::buildMode, &task_);
  // Each flag is set right after its step, so finish() takes back just what was done.
  registered_ = true;
  pushButtonTarget(context_.buttons, this);
  pushed_ = true;
  started_ = true;
  tick();
  // Centring uses the window's size, so it comes after the size has been fitted to the contents.
  adjustSize();
  platform::centreWindow(this);
}

BuildModeDialog::~BuildModeDialog() {
  // Covers a dialog destroyed without done(). After done() it does nothing, because finished_ is
  // set.
  finish();
}

// QDialog's accept() and reject() both end here, so Escape and the window's close button clean up
// too.
void BuildModeDialog::done(int result) {
  finish();
  QDialog::done(result);
}

void BuildModeDialog::finish() {
  if (finished_) return;
  // Set before the clean-up, so a call that comes back in during it returns at once, and tick()
  // and onArmButtons() do nothing from here on.
  finished_ = true;
  publishTargets(true);
  task_.stop();
  if (registered_) context_.tasks.remove(TaskSlot::buildMode, &task_);
  registered_ = false;
  // Only our own registration is taken back: a dialog that never took the
  // buttons leaves the window that has them alone.
  if (pushed_ && context_.buttons.isCurrent(this)) popButtonTarget(context_.buttons);
  pushed_ = false;
}

// The refresh comes first, so that the line published is the session's latest. The task's own
// timer calls refresh() directly and does not publish.
void BuildModeDialog::tick() {
  if (finished_) return;
  task_.refresh();
  publishTargets();
}

void BuildModeDialog::publishTargets(bool ended) {
  if (!context_.targetsShown) return;
  const int count = ended ? 0 : ui_->lines->count();
  const int line = ended ? -1 : task_.session().state().currentLine;
  // publishedCount_ starts at -1, which no list count equals, so the first call gets past this
  // test.
  if (count == publishedCount_ && line == publishedLine_) return;
  publishedCount_ = count;
  publishedLine_ = line;
  std::vector<Six> targets;
  int current = -1;
  for (int i = 0; i < count; ++i) {
    const std::optional<Six> target = parseTargetLine(ui_->lines->item(i)->text());
    if (!target) continue;
    // The index counts parsed targets, not rows: with row 1 unreadable, row 3 becomes index 2. If
    // the current row itself has no target, current stays -1.
    if (i == line) current = int(targets.size());
    targets.push_back(*target);
  }
  context_.targetsShown(targets, current);
}

// After finish() a press is ignored and its flags stay set for whoever handles the buttons next.
void BuildModeDialog::onArmButtons(PositionSample& sample) {
  if (finished_) return;
  task_.onArmButtons(sample);
}

void BuildModeDialog::loadFile() {
  platform::FileRequest request;
  request.title = res::loadText(textAclFile);
  request.filters = QStringList{QStringLiteral("Acl Files(*.acl)")};
  request.defaultExtension = QStringLiteral("ACL");
  request.initialFolder = QString::fromLocal8Bit(context_.settings.user.dataPath.data());
  QString path;
  // Asks again until the choice is a readable file. Cancelling returns before the list is touched,
  // so the lines already shown stay.
  for (;;) {
    const std::optional<QString> chosen = platform::openFile(this, request);
    if (!chosen) return;
    path = *chosen;
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable()) break;
    platform::messageBox(this, path + "\n" + res::loadText(textNoSuchFile) + ".",
                         res::loadText(textInputFile), platform::MB_ICONEXCLAMATION);
  }

  // Clearing the list changes the current row. Unblocked, that signal would send the session a row
  // change in the middle of the load.
  ui_->lines->blockSignals(true);
  ui_->lines->clear();
  ui_->lines->blockSignals(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Override cursors stack, so each way out needs one restore. It comes before the message box,
    // which would otherwise show the wait cursor.
    QApplication::restoreOverrideCursor();
    platform::messageBox(this, res::loadText(textErrorOpening) + " " + path + ".", QString(),
                         platform::MB_ICONEXCLAMATION);
    return;
  }
  const AclLines lines = readAclLines(file);
  file.close();
  ui_->lines->blockSignals(true);
  ui_->lines->addItems(lines.entries);
  ui_->lines->blockSignals(false);
  QApplication::restoreOverrideCursor();
  // The entries are already in the list here, so a read error or a full list only adds a message
  // and the load goes on. A read error takes precedence over a full list.
  if (lines.readError)
    platform::messageBox(this, res::loadText(textErrorOpening) + " " + path + ".", QString(),
                         platform::MB_ICONEXCLAMATION);
  else if (lines.full)
    platform::messageBox(this, res::loadText(textListFull), QString(),
                         platform::MB_ICONEXCLAMATION);

  // A row that the session selects while taking in the file must not come back through
  // lineSelected().
  ui_->lines->blockSignals(true);
  task_.session().fileLoaded(path, *this);
  ui_->lines->blockSignals(false);
  setWindowTitle(res::loadText(textBuild) + " - " + path);
  ui_->lines->setFocus();
  // The new line's deviations at once, not at the next tick.
  tick();
}

// Settings change only when the setup dialog ends with 1. A field that does not read as a number
// keeps its old tolerance, and with no plane checked the session's plane stays.
void BuildModeDialog::setupCommand() {
  SettingsRecord& s = context_.settings;
  ToleranceDialog setup(this, s.user.buildModeXyz, s.user.buildModeIjk,
                        task_.session().state().plane);
  setControlText(ctl::toleranceXyz, tolerance64(s.user.buildModeXyz));
  setControlText(ctl::toleranceIjk, tolerance64(s.user.buildModeIjk));
  if (platform::runDialog(setup) == 1) {
    if (std::optional<float> xyz = setup.xyzTolerance()) s.user.buildModeXyz = *xyz;
    if (std::optional<float> ijk = setup.ijkTolerance()) s.user.buildModeIjk = *ijk;
    const int plane = setup.plane().value_or(task_.session().state().plane);
    // The settings already hold the new tolerances here. The task reads them again at each
    // refresh, so session and task work with the same values.
    task_.session().setupAccepted(s.user.buildModeXyz, s.user.buildModeIjk, plane, *this);
    s.user.buildModePlane = plane;
  }
  ui_->lines->setFocus();
}

void BuildModeDialog::setControlText(int id, const QString& text) {
  platform::setItemText(this, id, text);
}

// State 0 darkens the first arrow of a pair and 1 the second; any other value leaves both light.
// For tipHorizontal, 1 means left dark and right light.
void BuildModeDialog::showIndicator(Indicator indicator, int state) {
  auto pair = [state](ArrowControl* first, ArrowControl* second) {
    first->setDark(state == 0);
    second->setDark(state == 1);
  };
  switch (indicator) {
    case tipHorizontal:
      pair(ui_->tipRight, ui_->tipLeft);
      break;
    case tipVertical:
      pair(ui_->tipUp, ui_->tipDown);
      break;
    case handleHorizontal:
      pair(ui_->handleRight, ui_->handleLeft);
      break;
    case handleVertical:
      pair(ui_->handleUp, ui_->handleDown);
      break;
    // The qualifier is needed: inside a widget class plain "depth" finds QPaintDevice::depth()
    // first.
    case build::depth:
      ui_->depthIndicator->setText(state == 0   ? QStringLiteral("-")
                                   : state == 1 ? QStringLiteral("+")
                                                : QStringLiteral("="));
      break;
  }
}

int BuildModeDialog::lineCount() const {
  return ui_->lines->count();
}

// item() gives null for an index outside the list, which becomes an empty string.
QString BuildModeDialog::lineText(int index) const {
  const QListWidgetItem* entry = ui_->lines->item(index);
  return entry ? entry->text() : QString();
}

// A changed row emits currentRowChanged at once, so unless signals are blocked, lineSelected() and
// tick() have run before this returns. The result is the row the list really has.
int BuildModeDialog::selectLine(int index) {
  ui_->lines->setCurrentRow(index);
  return ui_->lines->currentRow();
}

// The setup dialog.

ToleranceDialog::ToleranceDialog(QWidget* owner, float xyzTolerance, float ijkTolerance, int plane)
    : QDialog(owner), ui_(std::make_unique<Ui::TOLERANCE_BOX>()) {
  ui_->setupUi(this);
  // Fifteen characters stay within the 31 that readTolerance() looks at.
  ui_->xyzTolerance->setMaxLength(15);
  ui_->ijkTolerance->setMaxLength(15);
  ui_->xyzTolerance->setText(tolerance64(xyzTolerance));
  ui_->ijkTolerance->setText(tolerance64(ijkTolerance));
  // The position in this array is the plane number: 0 XY, 1 XZ, 2 YZ, 3 AUTO. plane() must list
  // the buttons in the same order.
  QRadioButton* planes[] = {ui_->planeXY, ui_->planeXZ, ui_->planeYZ, ui_->planeAuto};
  // A number outside 0 to 3 checks nothing here instead of reading past the array.
  if (plane >= 0 && plane < 4) planes[plane]->setChecked(true);
  ui_->help->setEnabled(platform::helpAvailable());
  connect(ui_->help, &QPushButton::clicked, this, [this] { platform::showHelp(this, 1013); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { platform::endDialog(*this, 1); });
  connect(ui_->cancel, &QPushButton::clicked, this, [this] { platform::endDialog(*this, 2); });
  adjustSize();
  platform::centreWindow(this);
}

// Defined here because unique_ptr needs the complete Ui::TOLERANCE_BOX to delete it, and the
// header only declares that type.
ToleranceDialog::~ToleranceDialog() = default;

std::optional<float> ToleranceDialog::xyzTolerance() const {
  return readTolerance(ui_->xyzTolerance->text());
}

std::optional<float> ToleranceDialog::ijkTolerance() const {
  return readTolerance(ui_->ijkTolerance->text());
}

std::optional<int> ToleranceDialog::plane() const {
  const QRadioButton* planes[] = {ui_->planeXY, ui_->planeXZ, ui_->planeYZ, ui_->planeAuto};
  for (int p = 0; p < 4; ++p)
    if (planes[p]->isChecked()) return p;
  return std::nullopt;
}

// The dialog is local, so its destructor has given back polling and buttons before the caller gets
// the result.
int runBuildMode(QWidget* owner, BuildModeContext context) {
  BuildModeDialog dialog(owner, context);
  return platform::runDialog(dialog);
}

}  // namespace build
