/*
 * Joins the dialog's controls and the arm's buttons to a DigitizeRun, which holds the logic of the
 * job. Each action on the run returns a status that goes through apply(): it copies the run's view
 * into the widgets and ends the dialog when the job is over. The dialog becomes a button target
 * only after the run has started, and gives that up on every way out. The flags registered_ and
 * ended_ make repeated endings do nothing. runDigitizeJob() wraps all this in one modal call.
 */
#include "digitize/digitize_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <new>

#include "link/position_sample.h"
#include "digitize/digitize_picture_widget.h"
#include "platform/centre_window.h"
#include "platform/help_request.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "platform/sound.h"
#include "ui_Digitize_Box.h"

namespace {

void showMemoryError(QWidget* owner) {
  platform::messageBox(owner, QStringLiteral("Memory Error"), QStringLiteral("ERROR"),
                       platform::MB_OK | platform::MB_ICONSTOP | platform::MB_SYSTEMMODAL);
}

}  // namespace

DigitizeDialog::DigitizeDialog(QWidget* owner, const DigitizeHost& host, DigitizeSetup& setup,
                               HitList& hits, int helpContext)
    : QDialog(owner),
      ui_(std::make_unique<Ui::Digitize_Box>()),
      host_(host),
      helpContext_(helpContext) {
  ui_->setupUi(this);
  // A host without an opener of its own gets the program's manual.
  ui_->help->setEnabled(host_.showHelp || (host_.programHelp && platform::helpAvailable()));

  // The handlers are connected before run_ exists, and it stays null when its allocation fails, so
  // those that use the run test it first.
  connect(ui_->ok, &QPushButton::clicked, this, [this] {
    if (run_) apply(run_->ok());
  });
  connect(ui_->cancel, &QPushButton::clicked, this, [this] { finishWith(0); });
  connect(ui_->help, &QPushButton::clicked, this, [this] {
    if (host_.showHelp)
      host_.showHelp(this, helpContext_);
    else if (host_.programHelp)
      platform::showHelp(this, helpContext_);
  });
  connect(ui_->deletePoint, &QPushButton::clicked, this, [this] {
    if (run_) apply(run_->deletePoint());
  });
  connect(ui_->mode, &QPushButton::clicked, this, [this] {
    if (run_) apply(run_->nextKind());
  });
  connect(ui_->stepForward, &QPushButton::clicked, this, [this] {
    if (run_) apply(run_->stepForward());
  });
  connect(ui_->stepBack, &QPushButton::clicked, this, [this] {
    if (run_) apply(run_->stepBack());
  });
  connect(ui_->picture, &DigitizePictureWidget::iconClicked, this, [this](int step) {
    if (run_) apply(run_->goToStep(step));
  });
  connect(ui_->picture, &DigitizePictureWidget::iconRightClicked, this, [this](int step) {
    if (run_) apply(run_->iconRightClick(step));
  });

  // The run keeps references to setup and hits, so both must outlive the dialog. The nothrow form
  // gives null instead of an exception when there is no room for the run.
  run_.reset(new (std::nothrow) DigitizeRun(setup, hits, [] { platform::beep(); }));
  if (!run_) {
    showMemoryError(this);
    finishWith(0);
    return;
  }
  // Must be set before start(), which already loads the first texts through it.
  run_->text = host_.text;
  // The picture only borrows the run; run_ is not replaced after this point.
  ui_->picture->setRun(run_.get());
  ui_->picture->setStepPicture(host_.stepPicture);
  ui_->picture->setMouseIcons(host_.mouseIcons);
  const DigitizeRun::Status status = run_->start();
  refresh();
  if (status != DigitizeRun::Status::Running) {
    finishWith(0);
    return;
  }
  ui_->cancel->setFocus();
  // Comes last, so arm buttons cannot reach a half-built dialog and a job that failed to start
  // never registers.
  joinButtonTargets();
}

DigitizeDialog::~DigitizeDialog() {
  // A dialog destroyed without being ended (its owner went first) still gives
  // the buttons back.
  leaveButtonTargets();
}

// registerTarget wins over buttons when both are given. With neither, the dialog works by mouse
// and keyboard only and registered_ stays false.
void DigitizeDialog::joinButtonTargets() {
  if (host_.registerTarget) {
    host_.registerTarget(this, 0);
    registered_ = true;
  } else if (host_.buttons != nullptr) {
    pushButtonTarget(*host_.buttons, this);
    registered_ = true;
  }
}

void DigitizeDialog::leaveButtonTargets() {
  if (!registered_) return;
  registered_ = false;
  // host_ is the dialog's own unchanged copy, so this takes the same route as joinButtonTargets(),
  // and buttons is not null in the second branch.
  if (host_.registerTarget)
    host_.registerTarget(this, 1);
  else
    removeButtonTarget(*host_.buttons, this);
}

void DigitizeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placed once: a dialog shown again keeps where the operator moved it.
  if (host_.centreOnScreen && !placed_) platform::centreWindow(this);
  placed_ = true;
}

void DigitizeDialog::onArmButtons(PositionSample& sample) {
  if (!run_ || ended_) return;
  // Front goes first: a sample with both buttons pressed captures the point and then confirms it.
  if (sample.frontPressed) {
    apply(run_->front(sample));
    if (ended_) return;
  }
  if (sample.backPressed) apply(run_->back());
}

// The view is refreshed before the status is looked at, so the last change is on screen even when
// the job ends with it.
void DigitizeDialog::apply(DigitizeRun::Status status) {
  refresh();
  switch (status) {
    case DigitizeRun::Status::Running:
      return;
    case DigitizeRun::Status::Finished:
      finishWith(1);
      return;
    case DigitizeRun::Status::Cancelled:
      finishWith(0);
      return;
    case DigitizeRun::Status::MemoryError:
      // The buttons are given back before the box, so no event reaches a run
      // that is ending.
      leaveButtonTargets();
      showMemoryError(this);
      finishWith(0);
      return;
  }
}

void DigitizeDialog::refresh() {
  if (!run_) return;
  const DigitizeView& view = run_->view();
  // An empty caption leaves the window title as it is.
  if (!view.caption.isEmpty()) setWindowTitle(view.caption);
  ui_->overview->setText(view.overview);
  ui_->instruction->setText(view.instruction);
  ui_->buttonHint->setText(view.buttonHint);
  ui_->capturedX->setText(view.capturedX);
  ui_->capturedY->setText(view.capturedY);
  ui_->capturedZ->setText(view.capturedZ);
  ui_->pointCount->setText(view.hitCount);
  ui_->ok->setText(view.okText);
  ui_->ok->setEnabled(view.okEnabled);
  ui_->deletePoint->setEnabled(view.deleteEnabled);
  ui_->mode->setEnabled(view.modeEnabled);
  // Without per-step kinds the button keeps the label from the template.
  if (run_->setup().perStepKinds) ui_->mode->setText(view.modeText);
  ui_->stepForward->setEnabled(view.forwardEnabled);
  ui_->stepBack->setEnabled(view.backEnabled);
  // Texts change far more often than the picture, which is repainted only when the run has raised
  // its revision.
  if (run_->pictureRevision() != shownPictureRevision_) {
    shownPictureRevision_ = run_->pictureRevision();
    ui_->picture->update();
  }
}

void DigitizeDialog::finishWith(int result) {
  if (ended_) return;
  // Set before endDialog(), so whatever that call sets off finds the dialog already ended.
  ended_ = true;
  leaveButtonTargets();
  platform::endDialog(*this, result);
}

// Endings that bypass finishWith(), such as QDialog::accept(), are caught here. After finishWith()
// the first two steps change nothing.
void DigitizeDialog::done(int result) {
  ended_ = true;
  leaveButtonTargets();
  QDialog::done(result);
}

void DigitizeDialog::reject() {
  finishWith(0);
}

DigitizeOutcome runDigitizeJob(QWidget* owner, const DigitizeHost& host, DigitizeSetup& setup,
                               int helpContext) {
  DigitizeOutcome outcome;
  // outcome is declared before the dialog and so outlives it, which the dialog's reference to the
  // hits needs.
  DigitizeDialog dialog(owner, host, setup, outcome.hits, helpContext);
  outcome.result = platform::runDialog(dialog);
  // Only the program's two results leave the job.
  if (outcome.result != 1) outcome.result = 0;
  return outcome;
}
