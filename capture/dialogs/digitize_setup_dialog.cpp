/*
 * Runs the capture settings dialog on a working copy of the settings record. The radio buttons and
 * the guided runs write to the copy at once, while the text fields, check boxes and font list are
 * taken over at OK; Cancel ends the dialog without applying anything. Status replies reach the
 * open dialog through openDigitizeSetup and refresh the controller's fields in the copy. OK
 * repeats that refresh, reads the controls and hands the copy to applySettings.
 */
#include "capture/dialogs/digitize_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "capture/button_targets.h"
#include "config/capture_lengths.h"
#include "capture/locked_plane_step.h"
#include "digitize/digitize_dialog.h"
#include "digitize/hit_fits.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_LockedPlane_Box.h"

namespace capture {

namespace {

using namespace digitize_setup;

constexpr qsizetype kEntryChars = 31;
const char* const kFontSizes[] = {"8", "10", "12", "15"};

DigitizeSetupDialog* openDialog = nullptr;

std::string entry(const QString& text) {
  return text.left(kEntryChars).toLatin1().toStdString();
}

// A field that does not parse leaves the old value.
void readFloat(const QString& text, float& value) {
  float parsed = 0;
  if (std::sscanf(entry(text).c_str(), "%f", &parsed) == 1) value = parsed;
}

void readInt(const QString& text, int32_t& value) {
  int32_t parsed = 0;
  if (std::sscanf(entry(text).c_str(), "%" SCNd32, &parsed) == 1) value = parsed;
}

// Four decimals, so 0.5 shows as 0.5000. onOk reads the same text back, so a length with more
// decimals is stored rounded even when its field was left alone.
QString fixed(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.4f", double(value));
  return QString::fromLatin1(text);
}

// The guided runs of this dialog share their frame: no stepping unless asked,
// the dialog's help topic.
DigitizeSetup guidedJob(int titleId, int textId, int pictureId, int steps) {
  DigitizeSetup setup;
  setup.title = res::loadText(titleId).toStdString();
  setup.textId = textId;
  setup.pictureId = pictureId;
  setup.stepCount = steps;
  setup.maxHits = 50;
  setup.minHits = 1;
  return setup;
}

}  // namespace

DigitizeSetupDialog::DigitizeSetupDialog(QWidget* owner, config::SettingsApplyContext& context,
                                         DigitizeSetupHost host)
    : QDialog(owner),
      ui_(std::make_unique<Ui::LockedPlane_Box>()),
      context_(context),
      host_(std::move(host)),
      working_(context.settings) {
  ui_->setupUi(this);
  SettingsRecord& copy = working_.copy();
  const std::pair<QRadioButton*, int32_t> families[] = {
      {ui_->xy, 0}, {ui_->xz, 1}, {ui_->yz, 2}, {ui_->user, 3}};
  // The family goes into the copy on the click, since digitizeStart needs it before OK. The
  // lambdas hold a reference to the copy, so it must stay the same object while the radios can be
  // clicked.
  for (const auto& [radio, value] : families)
    connect(radio, &QRadioButton::clicked, this, [&copy, v = value] { copy.user.lockedPlane = v; });
  connect(ui_->captureFollow, &QCheckBox::clicked, this, [this] { enableCaptureChecks(); });
  connect(ui_->digitizeStart, &QPushButton::clicked, this, [this] { digitizeStart(); });
  connect(ui_->defineUser, &QPushButton::clicked, this, [this] { defineUserPlane(); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { onOk(); });
  connect(ui_->cancel, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kCancel); });
  connect(ui_->help, &QPushButton::clicked, this, [this] {
    if (host_.showHelp) host_.showHelp(this, kHelpTopic);
  });
  ui_->help->setEnabled(bool(host_.showHelp));
  ui_->digitizeStart->setEnabled(host_.buttons != nullptr);
  ui_->defineUser->setEnabled(host_.buttons != nullptr);
  showControls();
  adjustSize();
  platform::centreWindow(this);
  openDialog = this;
}

DigitizeSetupDialog::~DigitizeSetupDialog() {
  // A dialog opened later may have taken over the pointer; an older one going away must not clear
  // it.
  if (openDialog == this) openDialog = nullptr;
}

DigitizeSetupDialog* openDigitizeSetup() {
  return openDialog;
}

void DigitizeSetupDialog::showControls() {
  const SettingsRecord& copy = working_.copy();
  const int radios[] = {kXy, kXz, kYz, kUser};
  for (int n = 0; n < 4; ++n) platform::checkItem(this, radios[n], copy.user.lockedPlane == n);
  showLengths();
  ui_->planes->setText(QString::asprintf("%d", int(copy.user.rangeNumber)));
  platform::checkItem(this, kCaptureXyz, copy.user.captureXyz != 0);
  platform::checkItem(this, kCaptureAbc, copy.user.captureAbc != 0);
  platform::checkItem(this, kCaptureIjk, copy.user.captureIjk != 0);
  platform::checkItem(this, kCaptureFollow, copy.user.captureFollow != 0);
  enableCaptureChecks();
  ui_->autoSave->setText(QString::asprintf("%d", int(copy.user.autoSave)));
  int font = 2;  // any other size shows as 12
  for (int n = 0; n < 4; ++n)
    if (QString::number(copy.user.bufferFontSize) == kFontSizes[n]) font = n;
  // A stored size outside the list, such as 11, appears as 12, and OK then stores 12.
  ui_->fontSize->setCurrentIndex(font);
  platform::checkItem(this, kBeep, copy.user.beepOnCapture != 0);
}

void DigitizeSetupDialog::showLengths() {
  const SettingsRecord& copy = working_.copy();
  ui_->start->setText(fixed(copy.user.rangeBegin));
  ui_->increment->setText(fixed(copy.user.increment));
  ui_->stream->setText(fixed(copy.user.streamResolution));
}

void DigitizeSetupDialog::enableCaptureChecks() {
  const bool follow = platform::isChecked(this, kCaptureFollow);
  for (int id : {kCaptureXyz, kCaptureAbc, kCaptureIjk}) platform::enableItem(this, id, !follow);
}

void DigitizeSetupDialog::refreshFromShared() {
  // Taken before the refresh, which overwrites the controller fields; afterwards a unit change
  // could no longer be noticed.
  const double unitBefore = working_.copy().controller.unitFactor;
  working_.refresh(context_.settings);
  SettingsRecord& copy = working_.copy();
  if (copy.controller.unitFactor != unitBefore) {
    // The lengths in the fields are in the old unit: take them as they stand,
    // convert them with the shared record and show them again.
    readFloat(ui_->start->text(), copy.user.rangeBegin);
    readFloat(ui_->increment->text(), copy.user.increment);
    readFloat(ui_->stream->text(), copy.user.streamResolution);
    config::convertCaptureLengths(copy, isMillimetres(copy.controller.unitFactor));
    showLengths();
  }
}

void DigitizeSetupDialog::digitizeStart() {
  if (!host_.buttons) return;
  DigitizeSetup setup = guidedJob(199, 73, 142, 1);
  DigitizeHost digitizeHost;
  digitizeHost.buttons = host_.buttons;
  digitizeHost.showHelp = host_.showHelp;
  // The run's hits are its own and go with it, whatever its result.
  const DigitizeOutcome run = runDigitizeJob(this, digitizeHost, setup, kHelpTopic);
  // At least one hit means the count below cannot be zero when the mean is formed. Any other
  // outcome leaves the range begin and its field as they were.
  if (run.result != 1 || run.hits.empty()) return;
  float sum[3] = {0, 0, 0};
  int count = 0;
  for (const HitRecord* hit = run.hits.head; hit; hit = hit->next, ++count) {
    sum[0] += hit->x;
    sum[1] += hit->y;
    sum[2] += hit->z;
  }
  const Vector3 mean{sum[0] / count, sum[1] / count, sum[2] / count};
  SettingsRecord& copy = working_.copy();
  float begin = 0;
  // The begin is the mean's coordinate along the axis the planes are stacked on: y for XZ, x for
  // YZ, z for XY. planeAxes in the locked-plane step picks the same axes, so the two must change
  // together. Hits at z 1.0, 1.2 and 1.4 with family 0 give 1.2.
  switch (copy.user.lockedPlane) {
    case 1:
      begin = float(mean.y);
      break;
    case 2:
      begin = float(mean.x);
      break;
    case 3:
      // The alignment is undone first, then the point is taken into the user plane's system, whose
      // z is the stacking axis. toPlaneCoordinates uses the same chain during capture.
      begin = float(
          toSystem(copy.user.userPlane, toMachine(context_.settings.controller.alignment, mean)).z);
      break;
    default:
      begin = float(mean.z);
      break;
  }
  copy.user.rangeBegin = begin;
  // Shown at once, because onOk takes the begin from this field and would otherwise put the old
  // text's value back.
  ui_->start->setText(fixed(begin));
}

void DigitizeSetupDialog::defineUserPlane() {
  if (!host_.buttons) return;
  DigitizeSetup setup = guidedJob(200, 69, 143, 3);
  setup.allowStepping = true;
  setup.allowDelete = true;
  DigitizeHost digitizeHost;
  digitizeHost.buttons = host_.buttons;
  digitizeHost.showHelp = host_.showHelp;
  const DigitizeOutcome run = runDigitizeJob(this, digitizeHost, setup, kHelpTopic);
  if (run.result != 1 || run.hits.empty()) return;
  CoordSystem plane;
  // The fit fills a local system, so a failed one leaves the previous user plane alone. Success
  // changes the plane in the copy only; the chosen family is not switched to the user plane.
  if (systemFromHitGroups(run.hits, plane, true, context_.settings.controller.alignment))
    working_.copy().user.userPlane = plane;
}

void DigitizeSetupDialog::onOk() {
  // Whatever the controller reported meanwhile wins over the copy's values.
  refreshFromShared();
  // The refresh may have rewritten the three length fields in a new unit, so their text is read
  // only after it.
  SettingsRecord& copy = working_.copy();
  readFloat(ui_->start->text(), copy.user.rangeBegin);
  readFloat(ui_->increment->text(), copy.user.increment);
  // The sign is dropped because planes are counted upward from the begin: a typed -0.5 becomes
  // 0.5.
  copy.user.increment = std::fabs(copy.user.increment);
  readInt(ui_->planes->text(), copy.user.rangeNumber);
  if (copy.user.rangeNumber < 1) copy.user.rangeNumber = 1;
  // The planes span one increment fewer than their number: begin 1.0, increment 0.5 and 4 planes
  // end at 2.5, and a single plane ends where it begins.
  copy.user.rangeEnd =
      float((copy.user.rangeNumber - 1) * copy.user.increment + copy.user.rangeBegin);
  readFloat(ui_->stream->text(), copy.user.streamResolution);
  copy.user.captureFollow = platform::isChecked(this, kCaptureFollow) ? 1 : 0;
  // While following, the greyed boxes are not read; the flags are copied as they stand at this
  // moment.
  if (copy.user.captureFollow) {
    copy.user.captureXyz = copy.user.droXyz;
    copy.user.captureAbc = copy.user.droAbc;
    copy.user.captureIjk = copy.user.droIjk;
  } else {
    copy.user.captureXyz = platform::isChecked(this, kCaptureXyz) ? 1 : 0;
    copy.user.captureAbc = platform::isChecked(this, kCaptureAbc) ? 1 : 0;
    copy.user.captureIjk = platform::isChecked(this, kCaptureIjk) ? 1 : 0;
  }
  readInt(ui_->autoSave->text(), copy.user.autoSave);
  copy.user.bufferFontSize = QString::fromLatin1(kFontSizes[ui_->fontSize->currentIndex()]).toInt();
  copy.user.beepOnCapture = platform::isChecked(this, kBeep) ? 1 : 0;
  config::applySettings(this, copy, context_);
  platform::endDialog(*this, kOk);
}

int runDigitizeSetup(QWidget* owner, config::SettingsApplyContext& context,
                     DigitizeSetupHost host) {
  DigitizeSetupDialog dialog(owner, context, std::move(host));
  return platform::runDialog(dialog);
}

}  // namespace capture
