/*
 * Runs the probe dialog on two records: the shared settings, which hold what the controller last
 * reported, and a private working copy that takes the tip choice and the typed diameters. Picking
 * a tip touches only the working copy; starting a calibration or entering a length first makes
 * that tip the shared and controller one. Each successful status reply replaces the working copy
 * with the shared record and redraws the fields. OK merges the tip and diameters into a fresh copy
 * of the shared record and applies that.
 */
#include "probes/probes_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "files/remark_dialog.h"
#include "link/command_set.h"
#include "platform/message_box.h"
#include "platform/registry_key.h"
#include "probes/calibration_reply.h"
#include "probes/floating_sphere_calibration.h"
#include "probes/probe_front_end.h"
#include "resources/string_table.h"
#include "ui_PROBES_BOX.h"

namespace probes {

namespace {

constexpr const char* kFloatingSphereValue = kFloatingSphereDiameterValue;

}  // namespace

ProbesDialog::ProbesDialog(QWidget* owner, ProbeFrontEnd& front)
    : QDialog(owner),
      ui_(std::make_unique<Ui::PROBES_BOX>()),
      front_(front),
      working_(front.context().settings) {
  using namespace probes_box;
  const ProbeContext& c = front_.context();
  const bool online = c.link.online;

  ui_->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  QRadioButton* const radios[4] = {ui_->tip0, ui_->tip1, ui_->tip2, ui_->tip3};
  for (int t = 0; t < 4; ++t) {
    tips_[t] = radios[t];
    // The four tip names must have consecutive text numbers, starting at tipNameFirst for tip 0.
    tips_[t]->setText(res::loadText(res::text::tipNameFirst + t));
    // The clicked signal comes from the user and not from setChecked, so showCurrentTip can move
    // the selection without running chooseTip.
    connect(tips_[t], &QRadioButton::clicked, this, [this, t] { chooseTip(t); });
  }
  x_ = ui_->x;
  y_ = ui_->y;
  z_ = ui_->z;
  diameter_ = ui_->diameter;
  errorGroup_ = ui_->errorGroup;
  error_ = ui_->error;
  singleHole_ = ui_->singleHole;
  ball_ = ui_->ball;
  length_ = ui_->length;
  stem_ = ui_->stem;
  sphere_ = ui_->sphere;
  ok_ = ui_->ok;
  help_ = ui_->help;
  QPushButton* cancel = ui_->cancel;

  connect(ok_, &QPushButton::clicked, this, &ProbesDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &ProbesDialog::reject);
  connect(help_, &QPushButton::clicked, this, [this] { front_.showHelp(this, 1022); });
  connect(singleHole_, &QPushButton::clicked, this, [this] { calibrate(0); });
  connect(ball_, &QPushButton::clicked, this, [this] { calibrate(1); });
  connect(length_, &QPushButton::clicked, this, &ProbesDialog::enterLength);
  connect(stem_, &QPushButton::clicked, this, &ProbesDialog::stemMounted);

  front_.setProbesDialog(this);
  if (online) sendStatus();

  const TipTable& tips = working_.controller.tipTable;
  const QString statistic = errorStatisticName(working_.controller.controllerVersion);
  // For any other statistic the group keeps the title given by the form.
  if (statistic == res::loadText(res::text::twoSigma)) errorGroup_->setTitle(statistic);
  showCurrentTip();

  // Offline these stay off, since they lead to requests to the controller; OK, Cancel, Help and
  // the sphere diameter remain usable.
  for (QWidget* w : std::initializer_list<QWidget*>{tips_[0], tips_[1], tips_[2], tips_[3],
                                                    diameter_, singleHole_, ball_, length_})
    w->setEnabled(online);
  // The floating-sphere module is loaded for a moment to see that it is there.
  stem_->setEnabled(online && front_.sphereLibraryAvailable());

  double sphere = 1.0;
  platform::RegistryKey key;
  key.getDouble(QString::fromLatin1(kFloatingSphereValue), sphere);
  // The stored diameter does not depend on the display unit: 1.0 with a unit factor of 25.4 is
  // shown as 25.4000, and accept divides by the factor again.
  sphere_->setText(QString::asprintf("%6.4lf", sphere * working_.controller.unitFactor).trimmed());
  (void)tips;
}

ProbesDialog::~ProbesDialog() {
  // Clears the registration only if it is still this dialog's, so another dialog registered since
  // then is kept.
  if (front_.probesDialog() == this) front_.setProbesDialog(nullptr);
}

void ProbesDialog::sendStatus() {
  if (!front_.context().link.online) return;
  ArmLink& engine = front_.context().engine;
  // The engine's own status handler runs first, and the fields are redrawn only when it returns 0.
  // The dialog is found through the reply's owner, so an owner that is null or of another type
  // just skips the redraw; the handler's result is passed on in every case.
  engine.requests().sendRequest(this, cmd::status, [&engine](CompletedRequest& r) {
    const int rc = engine.replies().statusHandler()(r);
    if (auto* dialog = qobject_cast<ProbesDialog*>(r.owner); dialog && rc == 0)
      dialog->refreshFromStatus();
    return rc;
  });
}

// The offsets come from the shared record even when the tip is chosen only in the working copy. A
// tip outside 0 to 3 leaves the labels as they are.
void ProbesDialog::showOffsets(int tip) {
  const TipTable& shared = front_.context().settings.controller.tipTable;
  if (tip < 0 || tip > 3) return;
  x_->setText(QString::asprintf("X:%+5.4f", double(shared.tipOffsets[tip][0])));
  y_->setText(QString::asprintf("Y:%+5.4f", double(shared.tipOffsets[tip][1])));
  z_->setText(QString::asprintf("Z:%+5.4f", double(shared.tipOffsets[tip][2])));
}

// The controller's current tip as the shared record has it.
void ProbesDialog::showCurrentTip() {
  const SettingsRecord& s = front_.context().settings;
  const TipTable& shared = s.controller.tipTable;
  const int tip = shared.currentTip;
  if (tip < 0 || tip > 3) return;
  showOffsets(tip);
  // The tip number is the shared one but the diameter is the working copy's, so an edited diameter
  // shows here until the working copy is replaced.
  diameter_->setText(
      QString::asprintf(
          "%6.4f", double(working_.controller.tipTable.tipDiameters[tip]) * s.controller.unitFactor)
          .trimmed());
  error_->setText(QString::asprintf("%6.4f", double(shared.currentTipError)).trimmed());
  error_->setEnabled(true);
  tips_[tip]->setChecked(true);
}

void ProbesDialog::refreshFromStatus() {
  showCurrentTip();
  if (!front_.context().link.online) return;
  for (QRadioButton* r : tips_) r->setEnabled(true);
  // Replaces the tip and diameters held only in the working copy. The fields must be drawn again
  // afterwards because the diameter is read from that copy.
  working_ = front_.context().settings;
  showCurrentTip();
}

void ProbesDialog::chooseTip(int tip) {
  const SettingsRecord& s = front_.context().settings;
  // Nothing is sent here; the controller's tip changes only through makeWorkingTipCurrent or when
  // OK applies the settings.
  working_.controller.tipTable.currentTip = tip;
  diameter_->setText(
      QString::asprintf(
          "%6.4f", double(working_.controller.tipTable.tipDiameters[tip]) * s.controller.unitFactor)
          .trimmed());
  // The error value belongs to the shared current tip, so it is greyed while another tip is
  // selected.
  error_->setEnabled(tip == s.controller.tipTable.currentTip);
  showOffsets(tip);
}

// The typed diameter goes to the working copy's current tip; a text that is
// not a diameter is refused and the old value shown again.
bool ProbesDialog::takeDiameter() {
  const double factor = front_.context().settings.controller.unitFactor;
  TipTable& w = working_.controller.tipTable;
  if (w.currentTip < 0 || w.currentTip > 3) return false;
  // Both the limit and the typed number are in display units, and the result is divided by the
  // factor before storing: 12.7 typed with a factor of 25.4 is kept as 0.5.
  const std::optional<double> typed =
      parseBoundedNumber(diameter_->text().left(9).toStdString(), kMaxTipDiameter * factor, true);
  if (!typed) {
    platform::messageBox(this,
                         QStringLiteral("The diameter must be a number from 0 to "
                                        "%1.")
                             .arg(kMaxTipDiameter * factor),
                         QStringLiteral("Probes"), platform::MB_OK | platform::MB_ICONSTOP);
    diameter_->setText(
        QString::asprintf("%6.4f", double(w.tipDiameters[w.currentTip]) * factor).trimmed());
    return false;
  }
  w.tipDiameters[w.currentTip] = static_cast<float>(*typed / factor);
  return true;
}

// Callers run this before their own command, so that the tip selection is requested first. The
// shared record is changed at once without waiting for the reply, and nothing is sent when the tip
// is already current.
void ProbesDialog::makeWorkingTipCurrent() {
  TipTable& shared = front_.context().settings.controller.tipTable;
  const int tip = working_.controller.tipTable.currentTip;
  if (tip == shared.currentTip) return;
  shared.currentTip = tip;
  front_.context().engine.requests().sendRequest(this, cmd::selectTip(tip, false),
                                                 RequestEngine::acceptHandler());
}

void ProbesDialog::calibrate(int kind) {
  // A refused diameter stops the calibration before any request is sent.
  if (!takeDiameter()) return;
  makeWorkingTipCurrent();
  front_.runCalibration(this, kind == 0 ? ProcedureKind::singleHole : ProcedureKind::sphere);
}

QString ProbesDialog::sphereDiameterText() const {
  return sphere_->text();
}

// The floating-sphere calibration of the dialog's tip: its diameter becomes
// the tip's shared diameter too, and the tip is made the controller's.
void ProbesDialog::stemMounted() {
  if (!takeDiameter()) return;
  const TipTable& w = working_.controller.tipTable;
  TipTable& shared = front_.context().settings.controller.tipTable;
  // The index is within 0 to 3 here, because takeDiameter returns false for any other tip.
  shared.tipDiameters[std::size_t(w.currentTip)] = w.tipDiameters[std::size_t(w.currentTip)];
  makeWorkingTipCurrent();
  sendStatus();
  setCalibrating(true);
  // The Stem Mounted button is not among the controls setCalibrating handles, so it is switched
  // off and on separately around the run.
  stem_->setEnabled(false);
  runStemMounted(front_, *this);
  setCalibrating(false);
  stem_->setEnabled(front_.context().link.online);
  sendStatus();
}

void ProbesDialog::enterLength() {
  const ProbeContext& c = front_.context();
  const std::optional<QString> text =
      files::askText(this, res::loadText(res::text::lengthLabel), 31, 1023);
  if (text) {
    // The limit is scaled to the display unit: 40 inches becomes 1016 with a factor of 25.4.
    const double factor = c.settings.controller.unitFactor;
    const std::optional<double> length =
        parseBoundedNumber(text->toStdString(), kMaxProbeLength * factor);
    if (!length) {
      platform::messageBox(this,
                           QStringLiteral("The length must be a number more than 0 and at most "
                                          "%1.")
                               .arg(kMaxProbeLength * factor),
                           QStringLiteral("Probes"), platform::MB_OK | platform::MB_ICONSTOP);
    } else {
      // The length command carries no tip number, so the chosen tip has to be made current before
      // it is sent.
      makeWorkingTipCurrent();
      c.engine.requests().sendRequest(this, cmd::probeLength(float(*length)),
                                      RequestEngine::acceptHandler());
      sendStatus();
    }
  }
  sendStatus();
}

// Switching on disables the whole list. Switching off restores all of it when online, but offline
// only OK, Help, the error and the three offsets. Cancel is not in the list and keeps its state
// throughout.
void ProbesDialog::setCalibrating(bool on) {
  const bool online = front_.context().link.online;
  for (QWidget* w :
       std::initializer_list<QWidget*>{singleHole_, ball_, length_, diameter_, error_, tips_[0],
                                       tips_[1], tips_[2], tips_[3], ok_, help_, x_, y_, z_})
    w->setEnabled(
        !on && (online || w == ok_ || w == help_ || w == error_ || w == x_ || w == y_ || w == z_));
}

// Only the probe fields go back: everything else in the shared record may
// have changed since the dialog opened (a calibration switches the trigger
// mode for its run) and stays as it is now.
void ProbesDialog::accept() {
  // A refused diameter keeps the dialog open with nothing applied.
  if (!takeDiameter()) return;
  const ProbeContext& c = front_.context();
  SettingsRecord merged = c.settings;
  merged.controller.tipTable.currentTip = working_.controller.tipTable.currentTip;
  merged.controller.tipTable.tipDiameters = working_.controller.tipTable.tipDiameters;
  config::SettingsApplyContext apply = c.applyContext();
  config::applySettings(this, merged, apply);
  const double factor = c.settings.controller.unitFactor;
  // A sphere diameter that does not parse within the limit leaves the stored value alone, and the
  // dialog still closes. The limit follows the unit: 100 becomes 2540 with a factor of 25.4.
  if (const std::optional<double> sphere =
          parseBoundedNumber(sphere_->text().left(48).toStdString(), 100.0 * factor)) {
    platform::RegistryKey key;
    key.setDouble(QString::fromLatin1(kFloatingSphereValue), *sphere / factor);
  }
  // Zero is also QDialog's Rejected code, so the dialog's result does not tell OK from Cancel.
  done(0);
}

}  // namespace probes
