/*
 * Turns guided digitize hits into a circle, a sphere or the distance between two centres, then
 * shows the numbers in a dialog that can record them. Each measuring command loops on an integer
 * left by the last dialog, where 1 asks for another round. Screen buttons and the arm's buttons
 * meet in one save step, which checks the buffer again because it may have closed since the dialog
 * opened. The dialog stays registered for arm presses only until it ends.
 */
#include "digitize/feature_dialog.h"

#include <QPushButton>

#include "link/position_sample.h"
#include "config/settings_record.h"
#include "digitize/digitize_setup.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_FEATURE_DLG.h"

namespace {

// Falls back to 1.0 without settings or for a factor of 1.0 or less, so 25.4 passes through and 0
// becomes 1.0. Callers can take any value above 1.0 as the sign to show numbers without a unit
// label.
double unitFactorOf(const FeatureHost& host) {
  return host.settings != nullptr && host.settings->controller.unitFactor > 1.0
             ? host.settings->controller.unitFactor
             : 1.0;
}

std::string unitLabelOf(const FeatureHost& host) {
  return host.settings != nullptr ? host.settings->controller.unitLabel.str() : std::string("\" ");
}

double tipRadiusOf(const FeatureHost& host) {
  if (host.settings == nullptr) return 0.0;
  const TipTable& tips = host.settings->controller.tipTable;
  // A tip index outside the table gives radius zero instead of reading past the end.
  if (tips.currentTip < 0 || tips.currentTip >= static_cast<int>(tips.tipDiameters.size()))
    return 0.0;
  return tipRadius(tips.tipDiameters[std::size_t(tips.currentTip)], unitFactorOf(host));
}

// Saving needs a buffer query, a yes from it and a recorder. The query is tested before it is
// called, because calling an empty std::function throws.
bool bufferOpen(const FeatureHost& host) {
  return host.bufferOpen && host.bufferOpen() && host.record;
}

}  // namespace

// Host and result are copied, so the dialog does not depend on the caller's objects. The button
// registry is held only by pointer and must outlive the dialog.
FeatureDialog::FeatureDialog(QWidget* owner, const FeatureHost& host, const FeatureResult& result,
                             int helpContext)
    : QDialog(owner), ui_(std::make_unique<Ui::FEATURE_DLG>()), host_(host), result_(result) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromLatin1(
      featureCaption(res::loadText(res::text::feature).toLatin1().toStdString(), result_.kind)
          .c_str()));
  const double unit = unitFactorOf(host_);
  const std::string label = unitLabelOf(host_);
  const auto show = [&](int id, double value) {
    platform::setItemText(this, id,
                          QString::fromLatin1(featureValueText(value, unit, label).c_str()));
  };
  const bool distance = result_.kind == ResultKind::distance;
  // The X, Y, Z boxes serve every kind: the first centre of a distance, or the centre of a circle
  // or sphere.
  const Vector3& first = distance ? result_.distance.first : result_.feature.center;
  show(feature_box::kX, first.x);
  show(feature_box::kY, first.y);
  show(feature_box::kZ, first.z);
  for (int id : {feature_box::kX2, feature_box::kY2, feature_box::kZ2, feature_box::kX2Label,
                 feature_box::kY2Label, feature_box::kZ2Label})
    platform::item(this, id)->setVisible(distance);
  for (int id : {feature_box::kE, feature_box::kELabel, feature_box::kHits, feature_box::kForm,
                 feature_box::kHitsLabel, feature_box::kFormLabel})
    platform::item(this, id)->setVisible(!distance);
  // The radius box is reused for the distance, so its label has to change with it.
  if (distance) {
    platform::setItemText(this, feature_box::kRLabel, QStringLiteral("D:"));
    show(feature_box::kR, result_.distance.distance);
    show(feature_box::kX2, result_.distance.second.x);
    show(feature_box::kY2, result_.distance.second.y);
    show(feature_box::kZ2, result_.distance.second.z);
  } else {
    show(feature_box::kR, result_.feature.radius);
    show(feature_box::kE, result_.feature.deviation);
    platform::setItemText(this, feature_box::kHits, QString::number(result_.quality.hits));
    show(feature_box::kForm, result_.quality.form);
  }

  // Read once for the buttons and the registration below; save() and onArmButtons() ask again at
  // the moment of use.
  const bool canSave = bufferOpen(host_);
  platform::enableItem(this, feature_box::kSaveClose, canSave);
  platform::enableItem(this, feature_box::kSaveNext, canSave);
  connect(ui_->saveClose, &QPushButton::clicked, this, [this] { save(0); });
  connect(ui_->saveNext, &QPushButton::clicked, this, [this] { save(1); });
  connect(ui_->close, &QPushButton::clicked, this, [this] { platform::endDialog(*this, 0); });
  if (host_.digitize.showHelp || platform::helpAvailable()) {
    // A host without an opener of its own gets the program's manual.
    connect(ui_->help, &QPushButton::clicked, this, [this, helpContext] {
      if (host_.digitize.showHelp)
        host_.digitize.showHelp(this, helpContext);
      else
        platform::showHelp(this, helpContext);
    });
  } else {
    ui_->help->setEnabled(false);
  }
  // Without an open buffer a press could record nothing, so the dialog does not register. The flag
  // remembers that there is an entry to remove.
  if (canSave && host_.digitize.buttons != nullptr) {
    pushButtonTarget(*host_.digitize.buttons, this);
    registered_ = true;
  }
  // The size is settled first so that centring works with the final one.
  adjustSize();
  platform::centreWindow(this);
}

// Covers a dialog destroyed without done() having run; otherwise the registry would keep a
// dangling pointer.
FeatureDialog::~FeatureDialog() {
  leaveButtonTargets();
}

// Both done() and the destructor call this. The flag makes the second call do nothing.
void FeatureDialog::leaveButtonTargets() {
  if (!registered_) return;
  registered_ = false;
  removeButtonTarget(*host_.digitize.buttons, this);
}

// Presses that arrive after the end or with the buffer closed are ignored. FRONT acts as
// Save&Close and BACK as Save&Next.
void FeatureDialog::onArmButtons(PositionSample& sample) {
  if (ended_ || !bufferOpen(host_)) return;
  // FRONT wins when both came in one delivery.
  if (sample.frontPressed)
    save(0);
  else if (sample.backPressed)
    save(1);
}

// If the buffer has closed meanwhile, nothing is recorded and the dialog stays open. The ended_
// test stops a late press from recording the feature twice.
void FeatureDialog::save(int result) {
  if (ended_ || !bufferOpen(host_)) return;
  if (host_.measured) host_.measured(result_);
  host_.record(featureRemark(result_.kind, result_.feature, result_.distance, unitLabelOf(host_)),
               featurePointRecord(result_.kind, result_.feature, result_.distance));
  platform::endDialog(*this, result);
}

// QDialog routes Escape and the window's close box here too. The flag is set and the target
// removed before the base class hides the window and emits its signals, so no press is accepted
// during that time.
void FeatureDialog::done(int result) {
  ended_ = true;
  leaveButtonTargets();
  QDialog::done(result);
}

namespace {

// Any result other than 1 becomes 0, so the calling loops stop on everything but Save&Next.
int showFeature(const FeatureHost& host, QWidget* owner, const FeatureResult& result, int help) {
  FeatureDialog dialog(owner, host, result, help);
  return platform::runDialog(dialog) == 1 ? 1 : 0;
}

// Fields not set here keep their defaults, so stepping and finish-any-time are off.
// measureDistance widens this base to two steps.
DigitizeSetup singleStepSetup(int titleId, int minHits, int textId, int pictureId) {
  DigitizeSetup s;
  s.title = res::loadText(titleId).toLatin1().toStdString();
  s.stepCount = 1;
  s.maxHits = 50;
  s.minHits = minHits;
  s.allowDelete = true;
  s.textId = textId;
  s.pictureId = pictureId;
  return s;
}

// Circle or sphere: the fit is tried whatever the digitize dialog returned,
// so a Cancel after enough hits still shows the result.
void measureFitted(const FeatureHost& host, QWidget* owner, ResultKind kind) {
  const bool circle = kind == ResultKind::circle;
  DigitizeSetup setup =
      circle ? singleStepSetup(281, 7, 100, 175) : singleStepSetup(282, 5, 102, 174);
  const int help = circle ? measure_help::kCircle : measure_help::kSphere;
  // Starting at 1 forces the first round. A continue below still tests the digitize result: no
  // hits or a failed fit asks again after 1 and ends the command after 0.
  for (int last = 1; last == 1;) {
    DigitizeOutcome run = runDigitizeJob(owner, host.digitize, setup, help);
    last = run.result;
    if (run.hits.empty()) continue;
    FeatureResult result;
    result.kind = kind;
    const double tip = tipRadiusOf(host);
    const HitRecord* first = run.hits.head;
    const bool fitted = circle ? circleFromHits(first, tip, result.feature)
                               : sphereFromHits(first, tip, result.feature);
    if (!fitted) continue;
    // The quality reads the hits through first, so it must be worked out before the list is freed.
    result.quality =
        circle ? circleQuality(first, result.feature) : sphereQuality(first, result.feature);
    freeHitList(run.hits);
    // The feature dialog's answer replaces the digitize result: a Cancel (0) with a good fit,
    // followed by Save&Next (1), starts another round.
    last = showFeature(host, owner, result, help);
  }
}

}  // namespace

void measureCircle(const FeatureHost& host, QWidget* owner) {
  measureFitted(host, owner, ResultKind::circle);
}

void measureSphere(const FeatureHost& host, QWidget* owner) {
  measureFitted(host, owner, ResultKind::sphere);
}

void measureDistance(const FeatureHost& host, QWidget* owner) {
  // Both steps begin as kind 0, a point with one hit, because stepKind is left at zero.
  DigitizeSetup setup = singleStepSetup(283, 1, 214, 177);
  setup.stepCount = 2;
  setup.allowStepping = true;
  setup.perStepKinds = true;
  // These arrays are indexed by feature kind: point, circle, sphere. The circle and sphere
  // minimums repeat those of the single commands, 7 and 5.
  constexpr int minHits[3] = {1, 7, 5};
  constexpr int pictures[3] = {177, 175, 174};
  constexpr int icons[3] = {170, 169, 168};
  // Kinds 3 and up keep empty labels and so do not exist for the Mode button.
  for (int k = 0; k < 3; ++k) {
    setup.kindLabel[std::size_t(k)] =
        res::loadText(res::text::kindLabelFirst + k).toLatin1().toStdString();
    setup.kindMaxHits[std::size_t(k)] = 50;
    setup.kindMinHits[std::size_t(k)] = minHits[k];
    setup.kindTextId[std::size_t(k)] = 214;
    setup.kindPictureId[std::size_t(k)] = pictures[k];
    setup.kindIconId[std::size_t(k)] = icons[k];
  }
  for (int last = 1; last == 1;) {
    DigitizeOutcome run = runDigitizeJob(owner, host.digitize, setup, measure_help::kDistance);
    // Stricter than the circle and sphere commands: a cancelled job ends the command even when
    // hits were taken.
    if (run.result != 1 || run.hits.empty()) return;
    std::array<Vector3, 2> centres{};
    // Both centres are needed, so a step that yields none ends the command without a result. The
    // setup goes along because it holds the kind of each step.
    if (!stepCenters(run.hits, centres, setup, tipRadiusOf(host))) return;
    freeHitList(run.hits);
    FeatureResult result;
    result.kind = ResultKind::distance;
    result.distance = makeDistance(centres[0], centres[1]);
    last = showFeature(host, owner, result, measure_help::kDistance);
  }
}
