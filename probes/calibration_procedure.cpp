/*
 * Guides the operator through a fixed number of points and then has the host send the finishing
 * command. Button events enter through onArmButtons(), which passes them to the counting object,
 * redraws from its state and acts on what its back() returns. The dialog registers for events and
 * polling when it is built and withdraws both before it finishes. The ended_ flag makes sure that
 * a run ends once, either finished or abandoned.
 */
#include "probes/calibration_procedure.h"

#include <QLabel>
#include <QPushButton>

#include "link/position_sample.h"
#include "platform/run_dialog.h"
#include "resources/bitmaps.h"
#include "resources/string_table.h"
#include "ui_Digitize_Box.h"

namespace probes {

// The sphere has a picture for each count: 215 at the start, 241 with 26 points confirmed, and 242
// for the last redraw at 27. The hole changes from 114 to 116 once ten points are in.
int ProcedureRun::picture() const {
  if (kind_ == ProcedureKind::sphere) return 215 + confirmed_;
  return confirmed_ >= 10 ? 116 : 114;
}

// Only a pending point is counted, so pressing BACK twice after one FRONT confirms one point.
ProcedureRun::Back ProcedureRun::back() {
  Back result = Back::nothing;
  if (pending_) {
    pending_ = false;
    ++confirmed_;
    result = Back::counted;
  }
  hint_ = 10;
  // Tested outside the pending branch, so a BACK with nothing taken while the count stands at 10
  // also returns swivel.
  if (kind_ == ProcedureKind::singleHole && confirmed_ == 10) {
    instruction_ = 5;
    return Back::swivel;
  }
  if (confirmed_ >= pointsWanted()) return Back::finished;
  return result;
}

ProcedureDialog::ProcedureDialog(QWidget* owner, ProcedureHost host, ProcedureKind kind)
    : QDialog(owner),
      ui_(std::make_unique<Ui::Digitize_Box>()),
      host_(std::move(host)),
      run_(kind),
      owner_(owner) {
  ui_->setupUi(this);
  const bool hole = kind == ProcedureKind::singleHole;
  setWindowTitle(
      res::loadText(hole ? res::text::holeCalibrationTitle : res::text::sphereCalibrationTitle));
  ui_->overview->setText(res::loadText(hole ? res::text::holeOverview : res::text::sphereOverview));
  // Only the texts, the counter, the captured point, the picture and OK,
  // Cancel and Help belong to a calibration.
  for (QPushButton* b : {ui_->stepBack, ui_->stepForward, ui_->deletePoint, ui_->mode})
    b->setEnabled(false);
  picture_ = new QLabel(ui_->picture);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setObjectName(QStringLiteral("calibrationPicture"));
  picture_->setGeometry(ui_->picture->contentsRect());
  ui_->help->setEnabled(static_cast<bool>(host_.help));

  // OK abandons as well, since a complete run closes the dialog by itself from the arm's button.
  connect(ui_->ok, &QPushButton::clicked, this, &ProcedureDialog::abandon);
  connect(ui_->cancel, &QPushButton::clicked, this, &ProcedureDialog::abandon);
  connect(ui_->help, &QPushButton::clicked, this, [this] {
    if (host_.help) host_.help(this, run_.kind());
  });
  showRun();
  ui_->capturedX->clear();
  ui_->capturedY->clear();
  ui_->capturedZ->clear();
  ui_->cancel->setFocus();
  // Registration comes last, when the widgets that an event would touch are all in place.
  if (host_.buttons) {
    pushButtonTarget(*host_.buttons, this);
    registered_ = true;
  }
  if (host_.tasks && host_.readers) {
    // The task list gets the address of the object inside the optional, so that object must stay
    // put until leaveArm() has removed it.
    polling_.emplace(*host_.readers);
    host_.tasks->add(TaskSlot::probeCalibration, &*polling_);
  }
}

ProcedureDialog::~ProcedureDialog() {
  leaveArm();
}

// May be called repeatedly: the destructor calls it again after a normal end and then finds
// nothing to do. The task is removed before the optional is reset, so the list never holds a dead
// address.
void ProcedureDialog::leaveArm() {
  if (polling_) {
    host_.tasks->remove(TaskSlot::probeCalibration, &*polling_);
    polling_.reset();
  }
  if (!registered_) return;
  registered_ = false;
  removeButtonTarget(*host_.buttons, this);
}

void ProcedureDialog::showRun() {
  ui_->instruction->setText(res::loadText(run_.instructionText()));
  ui_->buttonHint->setText(res::loadText(run_.hintText()));
  ui_->pointCount->setText(QString::asprintf("%d", run_.confirmed()));
  picture_->setGeometry(ui_->picture->contentsRect());
  picture_->setPixmap(res::bitmap(run_.picture(), QSize(144, 144)));
}

void ProcedureDialog::onArmButtons(PositionSample& sample) {
  if (ended_) return;
  // FRONT is handled before BACK, so a sample with both pressed takes a point and confirms it at
  // once.
  if (sample.frontPressed) {
    run_.front();
    // The width of 10 includes the sign and the point: 1.5 is shown as "X:+0001.5000".
    ui_->capturedX->setText(QString::asprintf("X:%+010.4f", double(sample.x)));
    ui_->capturedY->setText(QString::asprintf("Y:%+010.4f", double(sample.y)));
    ui_->capturedZ->setText(QString::asprintf("Z:%+010.4f", double(sample.z)));
    showRun();
  }
  if (!sample.backPressed) return;
  // Read before back() clears it; the captured values are wiped only when a point was really
  // confirmed.
  const bool wasPending = run_.pending();
  const ProcedureRun::Back next = run_.back();
  if (wasPending) {
    ui_->capturedX->clear();
    ui_->capturedY->clear();
    ui_->capturedZ->clear();
  }
  showRun();
  if (next == ProcedureRun::Back::swivel && host_.beep) host_.beep();
  if (next != ProcedureRun::Back::finished) return;

  // The buttons go back before the command, so no event reaches a run that
  // has ended.
  ended_ = true;
  leaveArm();
  const bool sent = host_.finish && host_.finish(owner_, run_.kind());
  done(sent ? 1 : 0);
}

void ProcedureDialog::abandon() {
  // Escape reaches this through reject(), so the test also stops a second end from calling the
  // host's callback or done() again.
  if (ended_) return;
  ended_ = true;
  if (host_.abandoned) host_.abandoned();
  leaveArm();
  done(0);
}

int runProcedure(QWidget* owner, const ProcedureHost& host, ProcedureKind kind) {
  ProcedureDialog dialog(owner, host, kind);
  return platform::runDialog(dialog);
}

}  // namespace probes
