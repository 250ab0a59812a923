#include "probes/floating_sphere_link.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "platform/centre_window.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "resources/text_ids.h"

namespace probes {

namespace {

struct Pass {
  int overview;
  std::vector<int> pictures;  // one per step
};

// The six passes of 25 touches: texts and step pictures of the module.
const Pass kPasses[] = {
    {304, {113, 118, 117, 119}}, {334, {114, 127, 128, 129}}, {322, {112, 120, 121, 122}},
    {316, {124, 126, 125, 111}}, {310, {116, 130, 131, 132}}, {328, {115, 136, 133, 134, 135}},
};

constexpr int kPointIcon = 170;

int32_t eventIsSet(void* context) {
  return static_cast<platform::ManualResetEvent*>(context)->isSet() ? 1 : 0;
}

void eventSet(void* context) {
  static_cast<platform::ManualResetEvent*>(context)->set();
}

void copyStart(KelmCalibrationBlock& block, const SphereValues& start) {
  // Only the four values the program has; the rest of the block is cleared,
  // never copied from beyond them.
  block = KelmCalibrationBlock{};
  block.centre[0] = start.x;
  block.centre[1] = start.y;
  block.centre[2] = start.z;
  block.radius = start.radius;
}

// A module and the events of a calculation that never finished: kept,
// because its thread may still run module code and reach the events. The
// module goes first at exit (unloading it joins the thread), the events after.
struct KeptCalculation {
  std::unique_ptr<platform::ManualResetEvent> stop;
  std::unique_ptr<platform::ManualResetEvent> done;
  std::unique_ptr<platform::Module> module;
};

std::vector<KeptCalculation>& keptCalculations() {
  static std::vector<KeptCalculation> kept;
  return kept;
}

}  // namespace

FloatingSphereLink::FloatingSphereLink(const QString& moduleName)
    : module_(std::make_unique<platform::Module>()),
      stop_(std::make_unique<platform::ManualResetEvent>()),
      done_(std::make_unique<platform::ManualResetEvent>()) {
  stopRecord_ = {stop_.get(), &eventIsSet, &eventSet};
  doneRecord_ = {done_.get(), &eventIsSet, &eventSet};
  if (moduleName.isEmpty() || !module_->load(moduleName)) return;
  resources_ = ModuleResourceSource(*module_);
  static const char* const kEntries[] = {
      "KelmSphereCalibrate",          "KelmFloatingSphereCalibrate",
      "KelmGetCurrentProbeValues",    "KelmGetCurrentSphereValues",
      "KelmGetCurrentProbe2Sigma",    "KelmGetCurrentSphere2Sigma",
      "KelmGetCurrentProbeMaxError",  "KelmGetCurrentSphereMaxError",
      "KelmGetCurrentProbeMinError",  "KelmGetCurrentSphereMinError",
      "KelmGetCurrentProbeMaxAdjust", "KelmGetCurrentSphereMaxAdjust",
      "KelmSetProbeLogFileName",      "KelmSetSphereLogFileName",
      "KelmSetTargetAccuracy",        "KelmGetVersionDLL"};
  bool all = true;
  for (const char* name : kEntries) all = all && module_->symbol(name) != nullptr;
  setTargetAccuracy_ =
      reinterpret_cast<KelmSetTargetAccuracyFn>(module_->symbol("KelmSetTargetAccuracy"));
  calibrate_ = reinterpret_cast<KelmFloatingSphereCalibrateFn>(
      module_->symbol("KelmFloatingSphereCalibrate"));
  probeTwoSigma_ =
      reinterpret_cast<KelmGetStatisticFn>(module_->symbol("KelmGetCurrentProbe2Sigma"));
  probeValues_ =
      reinterpret_cast<KelmGetCurrentProbeValuesFn>(module_->symbol("KelmGetCurrentProbeValues"));
  version_ = reinterpret_cast<KelmGetVersionDLLFn>(module_->symbol("KelmGetVersionDLL"));
  available_ = all;
}

FloatingSphereLink::~FloatingSphereLink() {
  if (state_ == calculating && !done_->isSet()) {
    if (!stop_->isSet()) stop_->set();
    done_->wait(std::chrono::milliseconds(kStopWaitMs));
  }
  component_.emptyHitList();
  if (state_ == calculating && !done_->isSet()) {
    // The module's thread still runs: neither its code nor the events it
    // reaches may go.
    keptCalculations().push_back({std::move(stop_), std::move(done_), std::move(module_)});
  }
}

void FloatingSphereLink::setTargetAccuracy(double inches) {
  if (setTargetAccuracy_) setTargetAccuracy_(inches);
}

double FloatingSphereLink::probeTwoSigma() {
  return probeTwoSigma_ ? probeTwoSigma_() : -1.0;
}

bool FloatingSphereLink::probeValues(std::array<double, 3>& xyz) {
  if (!probeValues_) return false;
  probeValues_(xyz.data());
  return true;
}

int32_t FloatingSphereLink::moduleVersion() {
  return version_ ? version_() : 0;
}

void FloatingSphereLink::setUpComponent(const FloatingSphereHost& host) {
  CalibrationDigitizeComponent& c = component_;
  c.setResourceModule(&resources_);
  c.setRegistration(host.registration);
  c.setHelp(host.help);
  c.setHelpTopic(kHelpTopic);
  c.setTitleFromModule(1);
  c.setKind(kFeatureKindPoint, "MODE:point", kPointIcon, 1, 1);
  c.setMinHits(1);
  c.setMaxHits(1);
  c.setAllowStepping(true);
  c.setAllowDelete(true);
  c.setPerStepKinds(true);
  c.setModuleTexts(true);
  c.setOkText("Next");
}

bool FloatingSphereLink::collectPoints(QWidget* owner, const FloatingSphereHost& host) {
  points_ = {};
  pointCount_ = 0;
  component_.emptyHitList();
  setUpComponent(host);
  const double factor = host.unitFactor > 0 ? host.unitFactor : 1.0;

  for (const Pass& pass : kPasses) {
    const int steps = static_cast<int>(pass.pictures.size());
    component_.setTextId(pass.overview);
    component_.setStepCount(steps);
    for (int i = 0; i < steps; ++i) component_.setStepPicture(i, pass.pictures[std::size_t(i)]);
    const int result = component_.run(owner);
    if (result != 1 || component_.hitCount() < steps) {
      component_.emptyHitList();
      return false;
    }
    // One point per step that has hits, in step order; a later hit of a
    // step takes the place of the earlier (the list is in step order when
    // the dialog finished, and is read so whatever its order).
    std::map<uint32_t, const HitRecord*> lastOfStep;
    for (const HitRecord* hit = component_.hits(); hit != nullptr; hit = hit->next)
      lastOfStep[hit->step] = hit;
    const int stepsHit = static_cast<int>(lastOfStep.size());
    for (const auto& [step, hit] : lastOfStep) {
      if (pointCount_ >= kPointSlots) break;
      points_[std::size_t(pointCount_++)] = {hit->x / factor, hit->y / factor, hit->z / factor,
                                             hit->a,          hit->b,          hit->c};
    }
    component_.emptyHitList();
    if (stepsHit != steps) break;
  }
  return pointCount_ == kPointsUsed;
}

bool FloatingSphereLink::startCalculation(QWidget* dialog) {
  copyStart(probeBlock_, probeStart);
  copyStart(sphereBlock_, sphereStart);
  if (!calibrate_) return false;
  return calibrate_(dialog, &stopRecord_, &doneRecord_, &points_[0][0], kPointsUsed, &probeBlock_,
                    &sphereBlock_) != 0;
}

SphereCalculationDialog::SphereCalculationDialog(QWidget* owner, FloatingSphereLink& link)
    : QDialog(owner), link_(link) {
  setObjectName(QStringLiteral("IDD_WAIT_DLG"));
  setWindowTitle(QStringLiteral("Wait..."));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral("Calculating..."), this);
  text->setAlignment(Qt::AlignCenter);
  text->setMinimumWidth(200);
  layout->addWidget(text);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setProperty("controlId", 2);
  layout->addWidget(cancel, 0, Qt::AlignCenter);
  connect(cancel, &QPushButton::clicked, this, &SphereCalculationDialog::cancel);
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &SphereCalculationDialog::poll);
  poll_.start();
  adjustSize();
  platform::centreWindow(this);
}

void SphereCalculationDialog::poll() {
  if (!link_.doneEvent().isSet()) return;
  poll_.stop();
  link_.setState(FloatingSphereLink::finishing);
  const int result = link_.stopEvent().isSet() ? 0 : 1;
  link_.setState(FloatingSphereLink::idle);
  link_.stopEvent().reset();
  link_.doneEvent().reset();
  platform::endDialog(*this, result);
}

void SphereCalculationDialog::cancel() {
  if (link_.state() == FloatingSphereLink::calculating) {
    // The dialog stays until the module has stopped.
    link_.stopEvent().set();
    return;
  }
  poll_.stop();
  platform::endDialog(*this, 0);
}

int floatingSphereRun(FloatingSphereLink& link, QWidget* owner, const FloatingSphereHost& host) {
  if (!link.available()) {
    platform::messageBox(owner, res::loadText(res::text::floatingSphereMissing),
                         res::loadText(res::text::errorCaption),
                         platform::MB_OK | platform::MB_ICONSTOP);
    return 0;
  }
  SphereCalculationDialog dialog(owner, link);
  link.setOwnerWindow(&dialog);
  link.setState(FloatingSphereLink::idle);
  link.stopEvent().reset();
  link.doneEvent().reset();
  // The collection and the start come before the dialog's own loop: the
  // collection's dialogs belong to the run's owner (this dialog is not shown
  // yet), and a calculation that ends at once is still seen by the first poll.
  if (!link.collectPoints(owner, host) || !link.startCalculation(&dialog)) {
    link.setOwnerWindow(nullptr);
    return 0;
  }
  link.setState(FloatingSphereLink::calculating);
  int result = platform::runDialog(dialog);
  if (link.state() == FloatingSphereLink::calculating) {
    // Ended some other way while the module worked: stop it and wait.
    link.stopEvent().set();
    if (link.doneEvent().wait(std::chrono::milliseconds(FloatingSphereLink::kStopWaitMs))) {
      link.setState(FloatingSphereLink::idle);
      link.stopEvent().reset();
      link.doneEvent().reset();
    }
    result = 0;
  }
  link.setOwnerWindow(nullptr);
  return result == 1 ? 1 : 0;
}

}  // namespace probes
