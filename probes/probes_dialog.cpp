#include "probes/probes_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "files/remark_dialog.h"
#include "link/command_set.h"
#include "platform/message_box.h"
#include "platform/registry_key.h"
#include "probes/calibration_reply.h"
#include "probes/floating_sphere_calibration.h"
#include "probes/probe_front_end.h"
#include "resources/string_table.h"

namespace probes {

namespace {

constexpr const char* kFloatingSphereValue = kFloatingSphereDiameterValue;

template <class W>
W* item(W* widget, int id) {
  widget->setProperty("controlId", id);
  return widget;
}

}  // namespace

ProbesDialog::ProbesDialog(QWidget* owner, ProbeFrontEnd& front)
    : QDialog(owner), front_(front), working_(front.context().settings) {
  using namespace probes_box;
  setObjectName(QStringLiteral("PROBES_BOX"));
  setWindowTitle(QStringLiteral("Probes"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const ProbeContext& c = front_.context();
  const bool online = c.link.online;

  auto* layout = new QGridLayout(this);
  auto* tipBox = new QGroupBox(QStringLiteral("Probe"), this);
  auto* tipLayout = new QVBoxLayout(tipBox);
  for (int t = 0; t < 4; ++t) {
    tips_[t] =
        item(new QRadioButton(res::loadText(res::text::tipNameFirst + t), tipBox), kTipFirst + t);
    tipLayout->addWidget(tips_[t]);
    connect(tips_[t], &QRadioButton::clicked, this, [this, t] { chooseTip(t); });
  }
  layout->addWidget(tipBox, 0, 0, 2, 1);

  auto* offsets = new QGroupBox(QStringLiteral("Offsets"), this);
  auto* offsetLayout = new QVBoxLayout(offsets);
  x_ = item(new QLabel(offsets), kX);
  y_ = item(new QLabel(offsets), kY);
  z_ = item(new QLabel(offsets), kZ);
  for (QLabel* l : {x_, y_, z_}) {
    l->setMinimumWidth(110);
    offsetLayout->addWidget(l);
  }
  layout->addWidget(offsets, 0, 1);

  auto* diameterRow = new QHBoxLayout;
  diameterRow->addWidget(new QLabel(QStringLiteral("Diameter:"), this));
  diameter_ = item(new QLineEdit(this), kDiameter);
  diameter_->setMaxLength(9);
  diameter_->setToolTip(QStringLiteral("Ball diameter of the selected tip"));
  diameterRow->addWidget(diameter_);
  layout->addLayout(diameterRow, 1, 1);

  errorGroup_ = item(new QGroupBox(QStringLiteral("Calibration Error"), this), kErrorGroup);
  auto* errorLayout = new QVBoxLayout(errorGroup_);
  error_ = item(new QLabel(errorGroup_), kErrorValue);
  errorLayout->addWidget(error_);
  layout->addWidget(errorGroup_, 2, 1);

  auto* calibrations = new QGroupBox(QStringLiteral("Calibrate"), this);
  auto* calLayout = new QVBoxLayout(calibrations);
  singleHole_ = item(new QPushButton(QStringLiteral("Single Hole"), calibrations), kSingleHole);
  ball_ = item(new QPushButton(QStringLiteral("1\" BALL"), calibrations), kOneInchBall);
  length_ = item(new QPushButton(QStringLiteral("Enter Length"), calibrations), kEnterLength);
  stem_ = item(new QPushButton(QStringLiteral("Stem Mounted"), calibrations), kStemMounted);
  for (QPushButton* b : {singleHole_, ball_, length_, stem_}) calLayout->addWidget(b);
  auto* sphereRow = new QHBoxLayout;
  sphereRow->addWidget(new QLabel(QStringLiteral("Sphere Diameter:"), calibrations));
  sphere_ = item(new QLineEdit(calibrations), kSphereDiameter);
  sphere_->setMaxLength(48);
  sphereRow->addWidget(sphere_);
  calLayout->addLayout(sphereRow);
  layout->addWidget(calibrations, 2, 0);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = item(new QPushButton(QStringLiteral("OK"), this), kOk);
  ok_->setDefault(true);
  auto* cancel = item(new QPushButton(QStringLiteral("Cancel"), this), kCancel);
  help_ = item(new QPushButton(QStringLiteral("Help"), this), kHelp);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addWidget(help_);
  layout->addLayout(buttons, 3, 0, 1, 2);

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
  if (statistic == res::loadText(res::text::twoSigma)) errorGroup_->setTitle(statistic);
  showCurrentTip();

  for (QWidget* w : std::initializer_list<QWidget*>{tips_[0], tips_[1], tips_[2], tips_[3],
                                                    diameter_, singleHole_, ball_, length_})
    w->setEnabled(online);
  // The floating-sphere module is loaded for a moment to see that it is there.
  stem_->setEnabled(online && front_.sphereLibraryAvailable());

  double sphere = 1.0;
  platform::RegistryKey key;
  key.getDouble(QString::fromLatin1(kFloatingSphereValue), sphere);
  sphere_->setText(QString::asprintf("%6.4lf", sphere * working_.controller.unitFactor).trimmed());
  (void)tips;
}

ProbesDialog::~ProbesDialog() {
  if (front_.probesDialog() == this) front_.setProbesDialog(nullptr);
}

void ProbesDialog::sendStatus() {
  if (!front_.context().link.online) return;
  ArmLink& engine = front_.context().engine;
  engine.requests().sendRequest(this, cmd::status, [&engine](CompletedRequest& r) {
    const int rc = engine.replies().statusHandler()(r);
    if (auto* dialog = qobject_cast<ProbesDialog*>(r.owner); dialog && rc == 0)
      dialog->refreshFromStatus();
    return rc;
  });
}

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
  working_ = front_.context().settings;
  showCurrentTip();
}

void ProbesDialog::chooseTip(int tip) {
  const SettingsRecord& s = front_.context().settings;
  working_.controller.tipTable.currentTip = tip;
  diameter_->setText(
      QString::asprintf(
          "%6.4f", double(working_.controller.tipTable.tipDiameters[tip]) * s.controller.unitFactor)
          .trimmed());
  error_->setEnabled(tip == s.controller.tipTable.currentTip);
  showOffsets(tip);
}

// The typed diameter goes to the working copy's current tip; a text that is
// not a diameter is refused and the old value shown again.
bool ProbesDialog::takeDiameter() {
  const double factor = front_.context().settings.controller.unitFactor;
  TipTable& w = working_.controller.tipTable;
  if (w.currentTip < 0 || w.currentTip > 3) return false;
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

void ProbesDialog::makeWorkingTipCurrent() {
  TipTable& shared = front_.context().settings.controller.tipTable;
  const int tip = working_.controller.tipTable.currentTip;
  if (tip == shared.currentTip) return;
  shared.currentTip = tip;
  front_.context().engine.requests().sendRequest(this, cmd::selectTip(tip, false),
                                                 RequestEngine::acceptHandler());
}

void ProbesDialog::calibrate(int kind) {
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
  shared.tipDiameters[std::size_t(w.currentTip)] = w.tipDiameters[std::size_t(w.currentTip)];
  makeWorkingTipCurrent();
  sendStatus();
  setCalibrating(true);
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
      makeWorkingTipCurrent();
      c.engine.requests().sendRequest(this, cmd::probeLength(float(*length)),
                                      RequestEngine::acceptHandler());
      sendStatus();
    }
  }
  sendStatus();
}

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
  if (!takeDiameter()) return;
  const ProbeContext& c = front_.context();
  SettingsRecord merged = c.settings;
  merged.controller.tipTable.currentTip = working_.controller.tipTable.currentTip;
  merged.controller.tipTable.tipDiameters = working_.controller.tipTable.tipDiameters;
  config::SettingsApplyContext apply = c.applyContext();
  config::applySettings(this, merged, apply);
  const double factor = c.settings.controller.unitFactor;
  if (const std::optional<double> sphere =
          parseBoundedNumber(sphere_->text().left(48).toStdString(), 100.0 * factor)) {
    platform::RegistryKey key;
    key.setDouble(QString::fromLatin1(kFloatingSphereValue), *sphere / factor);
  }
  done(0);
}

}  // namespace probes
