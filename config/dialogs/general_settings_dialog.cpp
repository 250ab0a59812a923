/*
 * Edits a private copy of the shared settings while controller replies may still arrive. The
 * constructor takes the copy, asks for the status on line and ties the unit and switch controls to
 * fields of the copy. Status and period replies change the shared record first, then
 * refreshFromShared brings the copy and the controls up to date. The text fields are read only in
 * onOk, which refreshes, reads them, sends a changed period and last calls applySettings. A period
 * reply finds its dialog through the request's owner, so a request sent without one updates just
 * the registry and the shared record.
 */
#include "config/dialogs/general_settings_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "link/command_set.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "platform/help_request.h"
#include "platform/registry_key.h"
#include "platform/run_dialog.h"
#include "ui_GENERALSETBOX.h"

namespace config {

namespace {

using namespace general_settings;
constexpr int kGeneralHelp = 1017;

// The controller versions that bring the volume control and the de-bounce period.
constexpr int32_t kVolumeVersion = 700;
constexpr int32_t kDebounceVersion = 460;
// Entries longer than this are read in their first characters only.
constexpr qsizetype kEntryChars = 31;

// Reads a leading number and leaves value alone when there is none: "12 ms" gives 12, while "" and
// "abc" return false and the caller's old value stands.
bool readInt(const QString& text, int32_t& value) {
  const std::string latin = text.left(kEntryChars).toLatin1().toStdString();
  int32_t parsed = 0;
  if (std::sscanf(latin.c_str(), "%" SCNd32, &parsed) != 1) return false;
  value = parsed;
  return true;
}

}  // namespace

GeneralSettingsDialog::GeneralSettingsDialog(QWidget* owner, SettingsApplyContext& context)
    : QDialog(owner),
      ui_(std::make_unique<Ui::GENERALSETBOX>()),
      context_(context),
      working_(context.settings) {
  // The controls must exist before the status request goes out, since its reply refreshes them.
  ui_->setupUi(this);
  ArmLink& engine = context_.engine;

  // 1. The controller's status, shown again when it comes.
  if (context_.link.online) {
    // The handler does not capture the dialog but takes it from reply.owner; qobject_cast gives
    // null for a null owner or one of another class, and the refresh is then skipped.
    // onStatusReply runs first, so that the refresh reads the new values.
    engine.requests().sendRequest(this, cmd::status, [&engine](CompletedRequest& reply) {
      const int result = engine.replies().onStatusReply(reply);
      if (auto* dialog = qobject_cast<GeneralSettingsDialog*>(reply.owner))
        dialog->refreshFromShared();
      return result;
    });
  }
  // 2. (the working copy) 3. to 6.
  showControls();
  // The frequencies are filled here and not in showControls, so a later reply leaves the
  // operator's typing alone.
  ui_->frontFrequency->setText(QString::number(workingCopy().user.frontFrequency));
  ui_->backFrequency->setText(QString::number(workingCopy().user.backFrequency));

  // The lambdas below capture the record inside working_, not this local name, so the reference
  // stays good after the constructor returns, as long as the dialog lives.
  SettingsRecord& copy = working_.copy();
  // Qt emits clicked for the operator's click but not for setChecked. Label and factor are set
  // together: applySettings compares the factor alone and the label goes with it.
  connect(ui_->inches, &QRadioButton::clicked, this, [&copy] {
    copy.controller.unitLabel = std::string_view("\" ");
    copy.controller.unitFactor = 1.0;
  });
  connect(ui_->millimetres, &QRadioButton::clicked, this, [&copy] {
    copy.controller.unitLabel = std::string_view("mm");
    copy.controller.unitFactor = 25.4;
  });
  connect(ui_->endStopWarning, &QCheckBox::clicked, this,
          [&copy](bool on) { copy.controller.endStopWarning = on ? 1 : 0; });
  connect(ui_->controllerBeeps, &QCheckBox::clicked, this,
          [&copy](bool on) { copy.controller.controllerBeeps = on ? 1 : 0; });
  connect(ui_->auxActive, &QCheckBox::clicked, this,
          [&copy](bool on) { copy.controller.auxSwitchActive = on ? 1 : 0; });
  connect(ui_->optionsPort, &QCheckBox::clicked, this,
          [&copy](bool on) { copy.user.optionPort = on ? 1 : 0; });
  connect(ui_->volumeMax, &QPushButton::clicked, this, [this] { sendVolume(cmd::volumeUpFull); });
  connect(ui_->volumeMin, &QPushButton::clicked, this, [this] { sendVolume(cmd::volumeDownFull); });
  connect(ui_->volumeUp, &QPushButton::clicked, this, [this] { sendVolume(cmd::volumeUp); });
  connect(ui_->volumeDown, &QPushButton::clicked, this, [this] { sendVolume(cmd::volumeDown); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { onOk(); });
  connect(ui_->cancel, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kCancel); });
  // Without a manual reader installed Help stays greyed.
  ui_->help->setEnabled(platform::helpAvailable());
  connect(ui_->help, &QPushButton::clicked, this,
          [this] { platform::showHelp(this, kGeneralHelp); });

  // 7.
  adjustSize();
  platform::centreWindow(this);
}

GeneralSettingsDialog::~GeneralSettingsDialog() = default;

// enableControls has to run first, because the fill at the end tests whether the period field is
// enabled. A version of 460 or more that reaches the copy only with a later refresh therefore
// triggers the fill then.
void GeneralSettingsDialog::showControls() {
  enableControls();
  const SettingsRecord& copy = workingCopy();
  // 4.
  platform::checkItem(this, kInches, !isMillimetres(copy.controller.unitFactor));
  platform::checkItem(this, kMillimetres, isMillimetres(copy.controller.unitFactor));
  platform::checkItem(this, kEndStopWarning, copy.controller.endStopWarning != 0);
  platform::checkItem(this, kControllerBeeps, copy.controller.controllerBeeps != 0);
  platform::checkItem(this, kAuxActive, copy.controller.auxSwitchActive != 0);
  platform::checkItem(this, kOptionsPort, copy.user.optionPort != 0);
  // 6. The field is filled once, when it first becomes usable; a later status
  // reply must not wipe what the operator typed.
  if (!debounceFilled_ && ui_->debouncePeriod->isEnabled()) fillDebounceField();
}

void GeneralSettingsDialog::enableControls() {
  const bool online = context_.link.online;
  const int32_t version = workingCopy().controller.controllerVersion;
  // 3.
  for (int id : {kInches, kMillimetres, kEndStopWarning, kControllerBeeps, kAuxActive})
    platform::enableItem(this, id, online);
  // 5.
  ui_->volumeGroup->setEnabled(version >= kVolumeVersion);
  // Version 460 enables the period field but not these buttons; 700 enables both.
  for (int id : {kVolumeMax, kVolumeMin, kVolumeUp, kVolumeDown})
    platform::enableItem(this, id, version >= kVolumeVersion);
  // 6.
  ui_->debounceLabel->setEnabled(version >= kDebounceVersion);
  ui_->debouncePeriod->setEnabled(version >= kDebounceVersion);
}

// Shows the registry's period at once and, on line, lets the controller's reply replace it through
// showPeriod. The flag is set before anything is sent, so when the reply leads back to
// showControls the field is not filled again.
void GeneralSettingsDialog::fillDebounceField() {
  debounceFilled_ = true;
  int32_t period = 0;
  platform::RegistryKey key;
  key.getLong(QString::fromLatin1(kDebouncePeriodValue), period);
  debounceShown_ = period;
  ui_->debouncePeriod->setText(QString::asprintf("%ld", static_cast<long>(period)));
  if (context_.link.online)
    context_.engine.requests().sendRequest(
        this, cmd::periodQuery(context_.settings.controller.auxSwitchActive, false),
        periodReplyHandler(context_.settings));
}

void GeneralSettingsDialog::refreshFromShared() {
  working_.refresh(context_.settings);
  showControls();
}

// onPeriodReply calls this after it has written the shared record, which the refresh below relies
// on. debounceShown_ moves with the text: if the registry gave 20 and the reply says 50, an
// untouched field reads 50 on OK and no period is sent.
void GeneralSettingsDialog::showPeriod(int32_t auxSwitch, int32_t periodMs) {
  debounceShown_ = periodMs;
  ui_->debouncePeriod->setText(QString::asprintf("%ld", static_cast<long>(periodMs)));
  platform::checkItem(this, kAuxActive, auxSwitch != 0);
  // The shared record holds both now; the copy follows, so OK does not send
  // the old flag back.
  refreshFromShared();
}

// Works on the controller directly and leaves the working copy alone, so Cancel does not take a
// volume change back.
void GeneralSettingsDialog::sendVolume(const CommandSpec& volume) {
  ArmLink& engine = context_.engine;
  engine.requests().sendRequest(this, volume, engine.replies().statusOnlyHandler());
  // So that the new volume is heard.
  engine.requests().sendRequest(this, cmd::soundTest, engine.replies().statusOnlyHandler());
}

// The order matters: refresh, read the entries into the refreshed copy, then apply. A frequency
// entry without a leading number keeps the value the copy already has.
void GeneralSettingsDialog::onOk() {
  // Whatever the controller reported since the last refresh wins over the
  // copy's stale values.
  working_.refresh(context_.settings);
  SettingsRecord& copy = working_.copy();

  // 1.
  readInt(ui_->frontFrequency->text(), copy.user.frontFrequency);
  readInt(ui_->backFrequency->text(), copy.user.backFrequency);

  // 2.
  if (ui_->debouncePeriod->isEnabled()) {
    int32_t period = 0;
    // An unreadable entry counts as 0: with 50 shown that is a change and 0 is stored, with 0
    // shown nothing happens.
    if (!readInt(ui_->debouncePeriod->text(), period)) period = 0;
    if (period != debounceShown_) {
      platform::RegistryKey key;
      // Written off line too, so the next opening shows the entry even though no command went out.
      key.setLong(QString::fromLatin1(kDebouncePeriodValue), period);
      // No owner is given, because the dialog ends below; the reply then updates only the registry
      // and the shared record.
      if (context_.link.online)
        context_.engine.requests().sendRequest(
            nullptr, cmd::periodSet(copy.controller.auxSwitchActive, period),
            periodReplyHandler(context_.settings));
    }
  }

  // 3.
  applySettings(this, copy, context_);
  // Comes after applySettings, which uses this dialog as the owner of its message boxes.
  platform::endDialog(*this, kOk);
}

int runGeneralSettings(QWidget* owner, SettingsApplyContext& context) {
  GeneralSettingsDialog dialog(owner, context);
  return platform::runDialog(dialog);
}

// Takes the reply only when all three numbers are read: "0 1 50" sets the auxiliary flag to 1 and
// the period to 50, while "0 1" changes nothing. The first number is read just to reach the
// others.
int onPeriodReply(CompletedRequest& reply, SettingsRecord& settings) {
  const std::string text(reply.reply());
  int32_t first = 0;
  int32_t auxSwitch = 0;
  int32_t period = 0;
  if (std::sscanf(text.c_str(), "%" SCNd32 " %" SCNd32 " %" SCNd32, &first, &auxSwitch, &period) !=
      3)
    return 0;
  platform::RegistryKey key;
  key.setLong(QString::fromLatin1(kDebouncePeriodValue), period);
  // The shared record is written before the owner is told, since showPeriod copies from it.
  settings.controller.debouncePeriod = period;
  settings.controller.auxSwitchActive = auxSwitch;
  if (auto* dialog = qobject_cast<GeneralSettingsDialog*>(reply.owner)) {
    dialog->showPeriod(auxSwitch, period);
  } else if (reply.owner && reply.owner->isWidgetType()) {
    // Another widget as owner is reached by the same control numbers; isWidgetType has already
    // made this cast valid. A null owner takes neither branch.
    auto* other = static_cast<QWidget*>(reply.owner);
    platform::setItemText(other, kDebouncePeriod,
                          QString::asprintf("%ld", static_cast<long>(period)));
    platform::checkItem(other, kAuxActive, auxSwitch != 0);
  }
  return 0;
}

// The handler holds a reference, so the record must outlive the request. This dialog passes the
// shared record and not its working copy, which goes away with the dialog.
ReplyHandler periodReplyHandler(SettingsRecord& settings) {
  return [&settings](CompletedRequest& reply) { return onPeriodReply(reply, settings); };
}

}  // namespace config
