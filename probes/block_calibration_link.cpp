/*
 * Runs a block calibration from the size dialog to the solved tip offsets. runBlockCalibration()
 * shows the dialog, has the link's component collect five passes of touches, and gives each pass
 * to BlockCollection, which converts the hits to flange poses in machine coordinates and inches.
 * When all five passes are complete, calculate() hands the poses to the loaded module together
 * with the sizes that the dialog left in the link. A negative error means there is no result. If
 * the settings ask for it, the block's frame is then sent on as the alignment.
 */
#include "probes/block_calibration_link.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <set>

#include "align/dialogs/alignment_commands.h"
#include "capture/button_targets.h"
#include "config/settings_record.h"
#include "geometry/coord_system.h"
#include "link/command_set.h"
#include "link/link_state.h"
#include "link/arm_link.h"
#include "platform/run_dialog.h"
#include "platform/centre_window.h"
#include "platform/registry_key.h"

namespace probes {

namespace {

// These names are the keys of the stored settings; renaming one makes its saved value unreachable
// and brings the default back.
const QString kWidthValue = QStringLiteral("Block Calibration Width");
const QString kLengthValue = QStringLiteral("Block Calibration Length");
const QString kSendValue = QStringLiteral("Block Calibration Send Alignment");

// What the edits take: up to 30 characters read as "%lf".
bool readSize(const QString& text, double& value) {
  // Text that does not start with a number leaves value alone, so the caller keeps its earlier
  // size. Trailing text is ignored: "2.5 in" reads as 2.5.
  const QByteArray bytes = text.left(30).toLatin1();
  double v = 0.0;
  if (std::sscanf(bytes.constData(), "%lf", &v) != 1) return false;
  value = v;
  return true;
}

}  // namespace

// Each row holds the overview text, the step count, the picture per step and the group per step;
// the fifth entry is padding in the four-step passes. Over all rows group 0 gets 5 touches (four
// in the first pass, one in the last) and groups 1 to 4 get 4 each, 21 in total. A change to the
// groups must still fit BLOCK_TOP_POINTS and BLOCK_SIDE_POINTS.
const std::array<BlockPass, 5> kBlockPasses = {{
    {304, 4, {106, 103, 104, 105, 0}, {0, 0, 0, 0, 0}},
    {310, 4, {107, 108, 109, 110, 0}, {1, 2, 3, 4, 0}},
    {316, 4, {111, 113, 112, 114, 0}, {3, 4, 3, 4, 0}},
    {322, 4, {115, 116, 117, 118, 0}, {1, 2, 1, 2, 0}},
    {328, 5, {330, 332, 331, 333, 102}, {1, 2, 3, 4, 0}},
}};

BlockSettings readBlockSettings() {
  // Starts from the defaults. The getters write only on success, so a missing or unreadable value
  // keeps its default, and the results need no check.
  BlockSettings s;
  platform::RegistryKey key;
  key.getDouble(kWidthValue, s.width);
  key.getDouble(kLengthValue, s.length);
  int32_t flag = 0;
  if (key.getInt(kSendValue, flag)) s.sendAlignment = flag != 0;
  return s;
}

void writeBlockSettings(const BlockSettings& s) {
  platform::RegistryKey key;
  key.setDouble(kWidthValue, s.width);
  key.setDouble(kLengthValue, s.length);
  key.setInt(kSendValue, s.sendAlignment ? 1 : 0);
}

// ---- The passes ------------------------------------------------------------

BlockCollection::BlockCollection(double unitFactor, const CurrentAlignment& alignment)
    : unitFactor_(unitFactor), alignment_(alignment) {}

BlockCollection::Pass BlockCollection::take(int pass, int dialogResult, const HitList& hits) {
  // Passes must come in table order, once each. A call out of turn is refused without being
  // counted.
  if (pass < 0 || pass >= int(kBlockPasses.size()) || pass != taken_) return Pass::stopped;
  // Counted before the result is looked at, so a cancelled or incomplete pass leaves complete_
  // behind taken_ and complete() can't become true.
  ++taken_;
  if (dialogResult != 1) return Pass::stopped;
  const BlockPass& p = kBlockPasses[size_t(pass)];
  // The set and the count are both needed: hits at steps 0, 1, 1 and 3 number four, but the set
  // holds only three steps, so the pass is incomplete.
  std::set<uint32_t> steps;
  int count = 0;
  for (const HitRecord* h = hits.head; h; h = h->next) {
    ++count;
    if (h->step < uint32_t(p.steps)) steps.insert(h->step);
  }
  // One touch per step, every step: otherwise the faces would get the
  // wrong number of points.
  if (count != p.steps || int(steps.size()) != p.steps) return Pass::incomplete;
  // Space is checked in a walk of its own before anything is written, so a pass refused here
  // leaves the buffer as it was. The test above has also shown that every h->step is below p.steps
  // and can index p.groups.
  for (const HitRecord* h = hits.head; h; h = h->next) {
    const int group = p.groups[h->step];
    const int limit = group == 0 ? BLOCK_TOP_POINTS : BLOCK_SIDE_POINTS;
    if (used_[size_t(group)] >= limit) return Pass::incomplete;
  }
  const Matrix3 back = alignment_.inverseRotation;
  for (const HitRecord* h = hits.head; h; h = h->next) {
    const int group = p.groups[h->step];
    // Off the alignment, then into inches.
    const Vector3 machine = toMachine(alignment_, Vector3{h->x, h->y, h->z}) / unitFactor_;
    // Only the orientation is taken from the angles here, hence the zero position; the converted
    // position is filled in below.
    CoordSystem flange = poseToSystem(DoublePose{0, 0, 0, h->a, h->b, h->c});
    // The alignment's rotation must come off the orientation as well as the position, or the two
    // would be in different frames. The inverse goes on the left because it acts on the frame the
    // hit was reported in.
    flange.rotation = back * flange.rotation;
    flange.translation = machine;
    const DoublePose pose = systemToDoublePose(flange);
    // used_ is both the next free slot and the number of points so far, so a later pass adds to a
    // group after the earlier touches.
    buffer_.groups[group][used_[size_t(group)]++] = {pose.x, pose.y, pose.z,
                                                     pose.a, pose.b, pose.c};
  }
  ++complete_;
  return Pass::complete;
}

// ---- The module ------------------------------------------------------------

BlockCalibrationLink::BlockCalibrationLink(const QString& moduleName) {
  // On failure the entry pointers stay null and available() is false; the caller has to check
  // that, as no error is thrown.
  if (moduleName.isEmpty() || !module_.load(moduleName)) return;
  calibrate_ = reinterpret_cast<KelmBlockCalibrateFn>(module_.symbol("KelmBlockCalibrate"));
  calibrateFromFile_ =
      reinterpret_cast<KelmBlockCalibrateFromFileFn>(module_.symbol("KelmBlockCalibrateFromFile"));
  openFile_ = reinterpret_cast<KelmBlockOpenFileFn>(module_.symbol("KelmBlockOpenFile"));
  coordinateSystem_ =
      reinterpret_cast<KelmBlockCoordinateSystemFn>(module_.symbol("KelmBlockCoordinateSystem"));
  resources_ = ModuleResourceSource(module_);
  // The component is given the address of a member. resources_ is declared before component_, so
  // it is destroyed after it.
  component_.setResourceModule(&resources_);
}

BlockCalibrationLink::~BlockCalibrationLink() {
  component_.emptyHitList();
  module_.unload();
}

double BlockCalibrationLink::calculate(double tipDiameter, const BlockPointBuffer& points,
                                       BlockFrame& frame) {
  if (!canCalculate()) return -1.0;
  // The module works on copies of the offsets and the frame, so a failed calculation can't leave
  // half-changed values behind.
  double offsets[3] = {tipOffsets[0], tipOffsets[1], tipOffsets[2]};
  BlockFrame out = frame;
  const double e = calibrate_(tipDiameter, offsets, &points, &out, width, length);
  // Written as a negation so that NaN fails too: NaN becomes -1, while a negative code such as -3
  // is passed on as it is.
  if (!(e >= 0.0)) return e < 0.0 ? e : -1.0;
  // The solved offsets are also the start values of the next calculate() on this link.
  for (int i = 0; i < 3; ++i) tipOffsets[i] = offsets[i];
  calibrationError = e;
  frame = out;
  return e;
}

// ---- The dimension dialog --------------------------------------------------

BlockDimensionDialog::BlockDimensionDialog(QWidget* owner, BlockCalibrationLink& link)
    : QDialog(owner), link_(link), settings_(readBlockSettings()) {
  setObjectName(QStringLiteral("IDD_DIALOG_BLOCK_DIM"));
  setWindowTitle(QStringLiteral("Block Dimensions"));
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  // accept() finds the edits and the check box by their controlId property, so each input must
  // carry its own number.
  picture->setProperty("controlId", block_dim::kPicture);
  picture->setFixedSize(150, 150);
  picture->setAlignment(Qt::AlignCenter);
  picture->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray;"));
  picture->setPixmap(link.resources().picture(block_dim::kPicture, QSize(144, 144)));
  layout->addWidget(picture, 0, Qt::AlignHCenter);

  auto* form = new QFormLayout;
  // The module takes the sizes in inches whatever unit the readout shows.
  auto* width = new QLineEdit(this);
  width->setProperty("controlId", block_dim::kWidth);
  width->setMaxLength(30);
  // Six decimals, as in the registry: the default 2.0005 shows as "2.000500".
  width->setText(QString::asprintf("%lf", settings_.width));
  form->addRow(QStringLiteral("Width (inches):"), width);
  auto* length = new QLineEdit(this);
  length->setProperty("controlId", block_dim::kLength);
  length->setMaxLength(30);
  length->setText(QString::asprintf("%lf", settings_.length));
  form->addRow(QStringLiteral("Length (inches):"), length);
  layout->addLayout(form);
  auto* send =
      new QCheckBox(QStringLiteral("Send the block's coordinate system as the alignment"), this);
  send->setProperty("controlId", block_dim::kSendAlignment);
  send->setChecked(settings_.sendAlignment);
  layout->addWidget(send);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setProperty("controlId", block_dim::kOk);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setProperty("controlId", block_dim::kCancel);
  connect(ok, &QPushButton::clicked, this, &BlockDimensionDialog::accept);
  // Ends with 2, the program's Cancel number, where QDialog's own rejection would give 0.
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  layout->addWidget(buttons);
  ok->setDefault(true);
}

void BlockDimensionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Over the owner; without one on the screen.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) {
    platform::centreWindow(this);
    return;
  }
  const QRect over = owner->frameGeometry();
  // Puts the dialog's centre on the owner's: for an owner centred at (500, 400) and a 300 by 200
  // dialog, the corner goes to (350, 300).
  move(over.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void BlockDimensionDialog::accept() {
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    const int id = edit->property("controlId").toInt();
    // An edit that holds no number keeps the size the dialog opened with, and the dialog still
    // closes with OK.
    if (id == block_dim::kWidth) readSize(edit->text(), settings_.width);
    if (id == block_dim::kLength) readSize(edit->text(), settings_.length);
  }
  for (QCheckBox* box : findChildren<QCheckBox*>())
    if (box->property("controlId").toInt() == block_dim::kSendAlignment)
      settings_.sendAlignment = box->isChecked();
  // Both places are needed: the run reads the send choice back from the registry, while
  // calculate() takes the sizes from the link.
  writeBlockSettings(settings_);
  link_.width = settings_.width;
  link_.length = settings_.length;
  done(1);
}

// ---- The block run ---------------------------------------------------------

std::array<double, 6> blockAlignmentNumbers(const BlockFrame& frame, double unitFactor) {
  // The reverse of the division in take(): with a factor of 25.4, an x of 2 inches becomes 50.8.
  // Angles are in degrees and need no factor.
  return {
      frame.x * unitFactor, frame.y * unitFactor, frame.z * unitFactor, frame.a, frame.b, frame.c};
}

double runBlockCalibration(const BlockRunHost& host, BlockCalibrationLink& link, QWidget* owner,
                           double tipDiameter) {
  if (!link.available()) return -1.0;
  {
    BlockDimensionDialog dimensions(owner, link);
    if (platform::runDialog(dimensions) != 1) return -1.0;
  }
  // The dialog is already gone, so its choices are read back from the registry, where OK has just
  // stored them.
  const BlockSettings settings = readBlockSettings();

  CalibrationDigitizeComponent& collect = link.component();
  // The callback stays in the link's component after this function returns, so it holds a copy of
  // the pointer and no reference to host.
  collect.setRegistration([buttons = host.buttons](QObject* window, int operation) {
    if (!buttons) return;
    if (operation == 0)
      pushButtonTarget(*buttons, window);
    else
      removeButtonTarget(*buttons, window);
  });
  collect.setHelp(host.showHelp);
  collect.setHelpTopic(1018);
  collect.setTitle(QStringLiteral("Block Calibration"));
  collect.setKind(kFeatureKindPoint, "MODE:point", 170, 1, 1);
  collect.setMaxHits(1);
  collect.setMinHits(1);
  collect.setAllowDelete(true);
  collect.setAllowStepping(true);
  collect.setPerStepKinds(true);
  collect.setModuleTexts(true);
  collect.setOkText("Next");

  const SettingsRecord& s = *host.settings;
  // Unit and alignment are copied once, before the first touch, so all five passes are converted
  // the same way even if the settings change meanwhile.
  BlockCollection points(s.controller.unitFactor, s.controller.alignment);
  // The component belongs to the link and may still hold hits from an earlier run.
  collect.emptyHitList();
  for (int pass = 0; pass < int(kBlockPasses.size()); ++pass) {
    const BlockPass& p = kBlockPasses[size_t(pass)];
    collect.setTextId(p.overviewText);
    collect.setStepCount(p.steps);
    for (int step = 0; step < p.steps; ++step)
      collect.setStepPicture(step, p.pictures[size_t(step)]);
    const int result = collect.run(owner);
    // The hits must be converted before the list is emptied, and the list emptied before the next
    // pass, whose steps start again from 0.
    const BlockCollection::Pass taken = points.take(pass, result, collect.hitList());
    collect.emptyHitList();
    if (taken == BlockCollection::Pass::stopped) break;
  }
  if (!points.complete()) return -1.0;

  BlockFrame frame{};
  const double e = link.calculate(tipDiameter, points.buffer(), frame);
  collect.emptyHitList();
  // Negative codes from the module all become -1 here, so the caller has a single "no result"
  // value to test.
  if (!(e >= 0.0)) return -1.0;
  if (host.accept && !host.accept(owner, e)) return -1.0;
  if (settings.sendAlignment && host.engine) {
    const std::array<double, 6> numbers = blockAlignmentNumbers(frame, s.controller.unitFactor);
    AlignmentHost alignment;
    alignment.engine = host.engine;
    alignment.settings = host.settings;
    alignment.link = host.link;
    alignment.buttons = host.buttons;
    // The reply handler may run after this function has returned, so it captures the AlignmentHost
    // by value.
    host.engine->requests().sendRequest(
        owner, cmd::blockAlignment(numbers.data()),
        [alignment](CompletedRequest& reply) { return onAlignmentReply(alignment, reply); });
  }
  return e;
}

}  // namespace probes
