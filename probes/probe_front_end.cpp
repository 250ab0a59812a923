/*
 * Runs probe work against the arm's controller: choosing and editing tips, calibrating them, and
 * taking the new values into the settings. The Probes command opens either the built-in dialog or,
 * with a probe library present, a loop that passes one record back and forth with the library's
 * dialog. Requests go out through the request engine, and their handlers update the shared tip
 * table, calibration_ and the library's reply event, which the waiting code watches. A calibration
 * goes from a procedure through sendCalibration to onCalibrationReply. The worker thread only
 * waits; sends and table updates are made on the UI thread.
 */
#include "probes/probe_front_end.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <cstring>

#include "capture/button_targets.h"
#include "config/dialogs/general_settings_dialog.h"
#include "config/settings_file.h"
#include "link/command_set.h"
#include "link/reply_parsers.h"
#include "link/tip_values.h"
#include "platform/help_request.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "platform/sound.h"
#include "probes/calibration_reply.h"
#include "probes/floating_sphere_calibration.h"
#include "probes/probes_dialog.h"
#include "resources/string_table.h"

namespace probes {

namespace {

constexpr uint32_t kCalibrationReplyLength = 43;
// Serves twice: as the time-out of the request in sendCalibration and as the base of
// kMethodWaitMs, 15000 + 1000 = 16000 ms, so a change here moves both.
constexpr uint32_t kCalibrationTimeoutMs = 15000;
// A library method waits past the request's own time-out, so a late reply
// is never taken for a missing one.
constexpr int kMethodWaitMs = kCalibrationTimeoutMs + 1000;
// The limit of each wait in prepare, not of both together: with two unanswered requests the
// library's dialog can come up to 20 seconds after the command.
constexpr auto kPreparationWait = std::chrono::milliseconds(10000);

// Fills a fixed field of the library's record with Latin-1 text. The field is zeroed first and at
// most size - 1 bytes are copied, so the text always ends in a zero: a field of 8 bytes takes 7
// characters and the rest is cut. size must be at least 1, because size - 1 would wrap round at 0.
void copyText(char* field, size_t size, const QString& text) {
  const QByteArray bytes = text.toLatin1();
  std::memset(field, 0, size);
  std::memcpy(field, bytes.constData(), std::min<size_t>(size - 1, size_t(bytes.size())));
}

// Which of a tip's four values (X, Y, Z, error) the library changed.
using TipEdits = std::array<std::array<bool, 4>, 4>;

// Adds marks and takes none away, so the marks of several rounds collect until runLibraryLoop
// clears a tip. The comparison is exact, which works because before is a plain copy of the record
// made just ahead of the library's dialog.
void noteEdits(const ProbeLibraryRecord& after, const ProbeLibraryRecord& before, TipEdits& edits) {
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 3; ++i)
      if (after.tipOffsets[t][i] != before.tipOffsets[t][i]) edits[t][i] = true;
    if (after.tipErrors[t] != before.tipErrors[t]) edits[t][3] = true;
  }
}

// Guards the four-element tip arrays. The tip number can come from the library's record as well as
// from the settings, so it is tested before it is used as an index.
bool validTip(int tip) {
  return tip >= 0 && tip <= 3;
}

}  // namespace

// The statistic depends on the controller version, and the ranges have a gap: 208 to 299 and 400
// upwards give two sigma, while 350 or 207 gives the max-min half.
QString errorStatisticName(int32_t v) {
  return res::loadText(v >= 400 || (v >= 208 && v <= 299) ? res::text::twoSigma
                                                          : res::text::maxMinHalf);
}

ProbeFrontEnd::ProbeFrontEnd(ProbeContext context, ProbeLibraryLink* library, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      library_(library),
      tipGuard_(context_.engine, context_.link, context_.settings) {
  // The reply store keeps a plain pointer to this object, so the destructor has to take it back.
  context_.engine.replies().setProbeReplies(this);
  tipGuard_.replyStored = [this] { probeReplyArrived(); };
}

// Unregisters first, so no probe reply is passed to an object that is going, then ends the worker:
// it uses this object's members, and destroying a std::thread that is still joinable terminates
// the program.
ProbeFrontEnd::~ProbeFrontEnd() {
  context_.engine.replies().setProbeReplies(nullptr);
  joinPreparation();
}

void ProbeFrontEnd::joinPreparation() {
  // Raised before the events are set, so a worker woken by them finds it and returns without
  // queuing the library loop.
  stopping_ = true;
  statusSeen_.set();
  periodSeen_.set();
  if (preparation_.joinable()) preparation_.join();
  // Lowered again because startPreparation calls this just before it starts a new worker, which
  // would otherwise give up at once.
  stopping_ = false;
}

std::optional<std::string> ProbeFrontEnd::libraryProbeName() {
  if (!library_) return std::nullopt;
  return library_->currentProbeName(context_.settings.controller.tipTable.currentTip,
                                    context_.settings.controller.unitFactor);
}

void ProbeFrontEnd::probeReplyArrived() {
  if (library_ && library_->replyEvent()) library_->replyEvent()->set();
}

void ProbeFrontEnd::showHelp(QWidget* owner, int topic) {
  if (context_.showHelp)
    context_.showHelp(owner, topic);
  else
    platform::showHelp(owner, topic);
}

// Does not wait: the values arrive later through the common status handler.
void ProbeFrontEnd::sendStatus(QObject* owner) {
  ArmLink& engine = context_.engine;
  engine.requests().sendRequest(owner, cmd::status, engine.replies().statusHandler());
}

// ---- Settings > Probes -----------------------------------------------------

void ProbeFrontEnd::openProbes(QWidget* mainWindow) {
  // A second command is ignored while a preparation, a library loop or the dialog is still open,
  // since they all work on the same tip table.
  if (busy() || dialog_) return;
  if (library_ && library_->available()) {
    startPreparation(mainWindow);
    return;
  }
  ProbesDialog dialog(mainWindow, *this);
  platform::runDialog(dialog);
}

// Before the loop the controller is asked for its status (and, from version
// 470, for the switch settings) so the library sees current values. The
// waits run on a thread of their own; every send goes through the UI thread,
// which owns the link's request record.
void ProbeFrontEnd::startPreparation(QWidget* mainWindow) {
  library_->makeReplyEvent();
  loopOwner_ = mainWindow;
  // Remembers whether there was a window at all. A null loopOwner_ alone could not tell a window
  // that has gone since from one that was never given, and only the first ends the command.
  ownerGiven_ = mainWindow != nullptr;
  // Offline there is no controller to ask, so the loop starts at once with the stored values.
  if (!context_.link.online) {
    runLibraryLoop(mainWindow);
    return;
  }
  // A worker that has ended but was not joined is still joinable, and assigning a new thread over
  // it would terminate the program.
  joinPreparation();
  preparing_ = true;
  emit busyChanged();
  // Read here on the UI thread and handed over by value, so the worker does not touch the settings
  // itself.
  const int32_t version = context_.settings.controller.controllerVersion;
  const int aux = context_.settings.controller.auxSwitchActive;
  preparation_ = std::thread([this, version, aux] { prepare(version, aux); });
}

// Body of the worker thread. Each step clears an event, queues the send to the UI thread and
// sleeps until the reply handler sets the event. A wait that runs out is no error: the loop then
// starts with the values already known.
void ProbeFrontEnd::prepare(int32_t version, int auxSwitch) {
  ArmLink& engine = context_.engine;
  // Must come before the send is queued. The event may still be set from an earlier run or from
  // joinPreparation, and the wait would then end at once.
  statusSeen_.reset();
  QMetaObject::invokeMethod(this, [this, &engine] {
    engine.requests().sendRequest(nullptr, cmd::status, [this, &engine](CompletedRequest& r) {
      // The handler stores the values before the event is set, so whoever wakes finds them in the
      // settings.
      const int rc = engine.replies().statusHandler()(r);
      statusSeen_.set();
      return rc;
    });
  });
  statusSeen_.wait(kPreparationWait);
  if (version >= 470 && !stopping_) {
    periodSeen_.reset();
    QMetaObject::invokeMethod(this, [this, &engine, auxSwitch] {
      engine.requests().sendRequest(
          nullptr, cmd::periodQuery(auxSwitch, true),
          [this, handler = config::periodReplyHandler(context_.settings)](CompletedRequest& r) {
            const int rc = handler(r);
            periodSeen_.set();
            return rc;
          });
    });
    periodSeen_.wait(kPreparationWait);
  }
  if (stopping_) return;
  // Queued to the UI thread as the worker's last act, so the join there has next to nothing to
  // wait for. joinable is tested because joinPreparation may have joined the worker before this
  // call is delivered.
  QMetaObject::invokeMethod(this, [this] {
    if (preparation_.joinable()) preparation_.join();
    preparing_ = false;
    // A main window that went meanwhile ends the command.
    if (loopOwner_ || !ownerGiven_) runLibraryLoop(loopOwner_);
    // Needed also when the loop was skipped because the window had gone; nothing else would then
    // announce that the preparation is over.
    emit busyChanged();
  });
}

void ProbeFrontEnd::sendSwitchChanges(const ProbeLibraryRecord& record,
                                      const ProbeLibraryRecord& before) {
  // From version 470 one command carries both the switch and the debounce period, so a change of
  // either sends both. Older controllers are sent the switch alone: at version 350 a record that
  // differs only in the period sends nothing.
  const bool newer = record.controllerVersion >= 470;
  const bool changed = record.auxSwitchActive != before.auxSwitchActive ||
                       (newer && record.debouncePeriod != before.debouncePeriod);
  if (!changed) return;
  ArmLink& engine = context_.engine;
  if (newer)
    engine.requests().sendRequest(
        engine.window(), cmd::periodSet(record.auxSwitchActive != 0, record.debouncePeriod),
        config::periodReplyHandler(context_.settings));
  else
    engine.requests().sendRequest(engine.window(),
                                  cmd::auxSwitch(record.auxSwitchActive != 0, false),
                                  RequestEngine::acceptHandler());
}

// Shows the library's dialog again and again with one record. Help and the calibration methods
// lead back to the dialog; any other result ends the loop, after which the changes are sent to the
// controller. Returns 1 when the library ended with OK, otherwise 2.
int ProbeFrontEnd::runLibraryLoop(QWidget* mainWindow) {
  if (!library_ || !library_->available()) return 2;
  looping_ = true;
  emit busyChanged();
  library_->setOwner(mainWindow);
  SettingsRecord& s = context_.settings;
  TipTable& tips = s.controller.tipTable;
  ArmLink& engine = context_.engine;
  const int32_t version = s.controller.controllerVersion;
  const double factor = s.controller.unitFactor;
  const double scale = libraryUnitScale(factor);

  // The methods offered, in the order the library's indexes refer to.
  std::vector<std::pair<int, ProcedureKind>> methods = {
      {res::text::singleHoleMethod, ProcedureKind::singleHole},
      {res::text::sphereMethod, ProcedureKind::sphere}};
  // An absent module shifts the later indexes: PROBE_LIBRARY_METHOD_BASE + 2 means the floating
  // sphere when its module is there, but the block when only that one is. The list must therefore
  // stay unchanged through the loop, as it also turns the result back into a procedure.
  if (sphereLibraryAvailable())
    methods.push_back({res::text::floatingSphereMethod, ProcedureKind::floatingSphere});
  if (blockLibraryAvailable()) methods.push_back({res::text::blockMethod, ProcedureKind::block});
  ProbeLibraryRecord record = emptyProbeLibraryRecord();
  record.methodCount = static_cast<uint32_t>(methods.size());
  for (size_t i = 0; i < methods.size(); ++i)
    copyText(record.methodNames[i], sizeof record.methodNames[i], res::loadText(methods[i].first));
  copyText(record.statisticName, sizeof record.statisticName, errorStatisticName(version));
  record.currentTip = tips.currentTip;
  record.controllerVersion = version;
  record.debouncePeriod = s.controller.debouncePeriod;
  record.auxSwitchActive = s.controller.auxSwitchActive;
  if (validTip(tips.currentTip)) {
    // Stored in inches, shown in display units: 0.25 with a factor of 25.4 becomes 6.35. The
    // division after the loop undoes this.
    record.tipDiameter = double(tips.tipDiameters[tips.currentTip]) * factor;
    record.tipErrors[tips.currentTip] = tips.currentTipError;
  }

  ProbeLibraryRecord start{};
  ProbeLibraryRecord before{};
  TipEdits edits{};
  bool first = true;
  int result = 2;
  for (;;) {
    for (int t = 0; t < 4; ++t)
      for (int i = 0; i < 3; ++i) record.tipOffsets[t][i] = tips.tipOffsets[t][i];
    // The tip errors have three sources. From version 470 the table holds one for each tip. Below
    // that the library is asked tip by tip if it can be, and otherwise only the current tip's
    // error is known.
    if (version >= 470) {
      for (int t = 0; t < 4; ++t) record.tipErrors[t] = tips.tipErrors[t];
    } else if (library_->hasProbeQuery()) {
      for (int t = 0; t < 3; ++t) {
        if (t == record.currentTip) {
          record.tipErrors[t] = tips.currentTipError;
          continue;
        }
        // The query works on a copy, so whatever else it fills in does not reach the record. The
        // copy keeps the current tip, which is why the answer is read from that slot and then
        // stored under t.
        ProbeLibraryRecord lookup = record;
        copyText(lookup.probeName, sizeof lookup.probeName,
                 QLatin1Char('[') + res::loadText(res::text::tipNameFirst + t) + QLatin1Char(']'));
        if (library_->probe(scale, lookup) == 1 && validTip(record.currentTip))
          record.tipErrors[t] = lookup.tipErrors[record.currentTip];
      }
    } else if (validTip(record.currentTip)) {
      record.tipErrors[record.currentTip] = tips.currentTipError;
    }
    // Keeps the first round's values; their tip errors are the last resort when a tip is written
    // back below.
    if (first) start = record;
    first = false;
    // Taken after the refill above, so that only what the library changes counts as an edit, not
    // what the table brought in.
    before = record;
    result = library_->runDialog(scale, record);
    noteEdits(record, before, edits);
    if (result == PROBE_LIBRARY_HELP) {
      showHelp(mainWindow, 1022);
      continue;
    }
    if (result < PROBE_LIBRARY_METHOD_BASE) break;

    // Sent ahead of the method, so that the calibration is made with the switch settings just
    // chosen.
    sendSwitchChanges(record, before);
    if (!validTip(record.currentTip)) record.currentTip = before.currentTip;
    if (record.currentTip != before.currentTip) {
      engine.requests().sendRequest(engine.window(), cmd::selectTip(record.currentTip, false),
                                    RequestEngine::acceptHandler());
      // Still set from the preparation or an earlier round; without the reset the wait below would
      // end before this reply came.
      statusSeen_.reset();
      engine.requests().sendRequest(engine.window(), cmd::status,
                                    [this, &engine](CompletedRequest& r) {
                                      const int rc = engine.replies().statusHandler()(r);
                                      statusSeen_.set();
                                      return rc;
                                    });
      // Offline no reply will come, so there is nothing to wait for. The outcome of the wait is
      // not used: after 2500 ms without a reply the method starts all the same.
      if (context_.link.online)
        waitForProbe(mainWindow, res::loadText(res::text::probeCalibrationCaption),
                     res::loadText(res::text::waitText), 2500, false,
                     [this]() -> std::optional<bool> {
                       if (statusSeen_.isSet()) return true;
                       return std::nullopt;
                     });
    }
    const size_t index = size_t(result - PROBE_LIBRARY_METHOD_BASE);
    if (libraryMethod(mainWindow, methods[index].second, record) == 1) {
      record.flags |= PROBE_LIBRARY_FLAG_CALIBRATED;
      // The controller made this tip and holds it: earlier edits are gone.
      if (validTip(record.currentTip)) edits[size_t(record.currentTip)] = {};
    }
  }

  // The name of the probe on the arm.
  const std::string name(record.probeName, strnlen(record.probeName, sizeof record.probeName));
  // Cleared whole, then filled to at most one byte less than its size, so a shorter name leaves
  // nothing of the old one and the last byte stays zero.
  tips.probeName = {};
  std::memcpy(tips.probeName.data(), name.data(), std::min(name.size(), tips.probeName.size() - 1));
  if (validTip(record.currentTip) && record.currentTip != before.currentTip)
    engine.requests().sendRequest(engine.window(), cmd::selectTip(record.currentTip, false),
                                  RequestEngine::acceptHandler());
  // Only tips the library changed go back, so a loop ended without changes
  // never writes rounded or stale values over the controller's; of such a tip
  // the values the library left alone go back as the controller reported them,
  // not as rounded for the display.
  for (size_t t = 0; t < 4; ++t) {
    const std::array<bool, 4>& e = edits[t];
    if (!(e[0] || e[1] || e[2] || e[3])) continue;
    // The command carries all four values of a tip, so the unchanged ones must be supplied too. If
    // only X was edited, v[0] comes from the record, v[1] and v[2] from the reported offsets, and
    // v[3] from the reported error or, when none is known, from the error the loop started with.
    float v[4];
    for (size_t i = 0; i < 3; ++i)
      v[i] = e[i] ? float(record.tipOffsets[t][i]) : tips.reportedTipOffsets[t][i];
    v[3] = e[3]                            ? float(record.tipErrors[t])
           : tips.reportedTipErrorKnown[t] ? tips.reportedTipErrors[t]
                                           : float(start.tipErrors[t]);
    engine.requests().sendRequest(engine.window(), cmd::tipSet(int(t), v[0], v[1], v[2], v[3], 44),
                                  tipReplyHandler());
  }
  // before is the record of the last round, so switch changes already sent ahead of a method are
  // not sent again.
  sendSwitchChanges(record, before);
  if (validTip(record.currentTip)) {
    // Back to inches. The comparison is made as float, the type of the table, so the tiny
    // difference left by multiplying and dividing by the factor does not count as a change and
    // cause the settings to be written.
    const double d = record.tipDiameter / factor;
    if (std::isfinite(d) && d >= 0.0 && d <= kMaxTipDiameter &&
        float(d) != tips.tipDiameters[record.currentTip]) {
      tips.tipDiameters[record.currentTip] = float(d);
      config::writeSettings(s);
    }
  }
  if (library_->replyEvent()) library_->replyEvent()->reset();
  sendStatus(engine.window());
  looping_ = false;
  emit busyChanged();
  return result == PROBE_LIBRARY_OK ? 1 : 2;
}

// Takes both forms of a tip reply: the answer to a set, which carries a status, and the plain
// query form. A fault is reported and nothing is stored, yet 0 is returned because the reply was
// understood; -1 is for a reply that fits neither form.
ReplyHandler ProbeFrontEnd::tipReplyHandler() {
  return [this](CompletedRequest& r) {
    int32_t status = 0;
    TipReply tip;
    TipTable& table = context_.settings.controller.tipTable;
    if (parseTipSetReply(r.reply(), status, tip)) {
      if (hasFaultCode(status)) {
        context_.engine.faults().reportFault(nullptr, status);
        return 0;
      }
    } else if (!parseTipQueryReply(r.reply(), tip)) {
      return -1;
    }
    if (storeTipReply(table, tip) &&
        needsTipRounding(context_.settings.controller.controllerVersion))
      roundTipValues(table, context_.settings.controller.unitFactor);
    probeReplyArrived();
    return 0;
  };
}

// Returns 1 only when the record has received new values for its tip. The single hole and sphere
// methods run here in three steps: the procedure sends the command, a wait dialog stays up until
// calibration_ leaves pending, and the results are copied from the tip table.
int ProbeFrontEnd::libraryMethod(QWidget* mainWindow, ProcedureKind kind,
                                 ProbeLibraryRecord& record) {
  if (kind == ProcedureKind::floatingSphere) return runSphereMethod(*this, mainWindow, record);
  if (kind == ProcedureKind::block) return blockMethod(mainWindow, record);
  const int tip = record.currentTip;
  if (!validTip(tip)) return 0;
  TipTable& tips = context_.settings.controller.tipTable;
  if (library_ && library_->replyEvent()) library_->replyEvent()->reset();
  if (kind == ProcedureKind::sphere) {
    // Lets sendCalibration use the diameter in the library's record, in inches, instead of the
    // stored one. It is needed only while runCalibration runs, since the command is built in
    // there, and it is cleared straight after so that a later calibration does not pick it up.
    sphereDiameterOverride_ = record.tipDiameter / context_.settings.controller.unitFactor;
  }
  const int ran = runCalibration(mainWindow, kind);
  sphereDiameterOverride_.reset();
  // calibration_ may still hold the outcome of an earlier run here, so it must not be consulted.
  if (ran != 1) return 0;
  const int waited = waitForProbe(mainWindow, res::loadText(res::text::probeCalibrationCaption),
                                  res::loadText(res::text::waitText), kMethodWaitMs, false,
                                  [this]() -> std::optional<bool> {
                                    if (calibration_ == CalibrationState::pending)
                                      return std::nullopt;
                                    return calibration_ == CalibrationState::good;
                                  });
  // The tip is compared with the one the method began with: if the table's current tip has changed
  // during the wait, its values belong to another tip and must not enter this slot.
  if (waited != 1 || tip != tips.currentTip) return 0;
  for (int i = 0; i < 3; ++i) record.tipOffsets[tip][i] = tips.tipOffsets[tip][i];
  record.tipErrors[tip] = tips.currentTipError;
  return 1;
}

// Loads the module into a temporary link just to test it and lets it go again, so each call costs
// a load. An empty name is settled without one.
bool ProbeFrontEnd::sphereLibraryAvailable() const {
  return !sphereModuleName_.isEmpty() && FloatingSphereLink(sphereModuleName_).available();
}

// ---- The calibration procedures ------------------------------------------

ProcedureHost ProbeFrontEnd::procedureHost() {
  // The callbacks hold this object by pointer, so a procedure has to end before the front end
  // goes.
  ProcedureHost host;
  host.buttons = &context_.buttons;
  host.tasks = &context_.engine.polling().tasks();
  host.readers = &context_.engine.polling();
  host.finish = [this](QWidget* owner, ProcedureKind kind) { return sendCalibration(owner, kind); };
  // A procedure given up sends no command, so no reply would ever set the event; it is set here to
  // release whoever waits on it.
  host.abandoned = [this] {
    if (library_ && library_->replyEvent()) library_->replyEvent()->set();
  };
  host.help = [this](QWidget* owner, ProcedureKind kind) {
    // Arms of the second series have their own pages.
    const std::string serial = context_.settings.controller.armSerial.str();
    // The number after the first dash decides: "1234-2" and "1234-2-07" both read as 2, while
    // "1234-25" reads as 25 and keeps the first series' pages, as does a serial without a dash.
    const size_t dash = serial.find('-');
    const bool second = context_.link.online && dash != std::string::npos &&
                        std::atoi(serial.c_str() + dash + 1) == 2;
    const bool hole = kind == ProcedureKind::singleHole;
    showHelp(owner, second ? (hole ? 1021 : 1020) : (hole ? 1019 : 1018));
  };
  host.beep = [] { platform::beep(); };
  return host;
}

int ProbeFrontEnd::runCalibration(QWidget* owner, ProcedureKind kind) {
  return runProcedure(owner, procedureHost(), kind);
}

// Called when a procedure has its points. True means only that the command was sent; the outcome
// comes later in onCalibrationReply.
bool ProbeFrontEnd::sendCalibration(QWidget* owner, ProcedureKind kind) {
  SettingsRecord& s = context_.settings;
  std::string command = "_W";
  if (kind == ProcedureKind::sphere) {
    double d = 0.0;
    // The order matters: the library's diameter wins, then the working table of an open Probes
    // dialog, which may differ from the stored settings, and the stored diameter comes last.
    if (sphereDiameterOverride_) {
      d = *sphereDiameterOverride_;
    } else if (dialog_) {
      const TipTable& w = dialog_->working().controller.tipTable;
      d = validTip(w.currentTip) ? w.tipDiameters[w.currentTip] : 0.0;
    } else if (validTip(s.controller.tipTable.currentTip)) {
      d = s.controller.tipTable.tipDiameters[s.controller.tipTable.currentTip];
    }
    const std::optional<std::string> sphere = sphereCalibrationCommand(d, s.controller.unitFactor);
    if (!sphere) {
      platform::messageBox(owner,
                           QStringLiteral("The ball diameter of the tip must be from 0 to "
                                          "%1 inches. Enter it before calibrating.")
                               .arg(kMaxTipDiameter),
                           res::loadText(res::text::probeCalibrationCaption),
                           platform::MB_OK | platform::MB_ICONSTOP);
      // Leaves before calibration_ and the reply event are touched, so a refused diameter does not
      // look like a calibration under way.
      return false;
    }
    command = *sphere;
  }
  // The event and the pending state are prepared before the send. Done afterwards, they could wipe
  // out the result of a reply that had already been handled.
  if (library_ && library_->replyEvent()) library_->replyEvent()->reset();
  calibration_ = CalibrationState::pending;
  const int sent = context_.engine.requests().sendRequest(
      owner, command.c_str(), [this](CompletedRequest& r) { return onCalibrationReply(r); },
      kCalibrationReplyLength, kCalibrationTimeoutMs, 0);
  if (sent != 1) {
    // No reply will follow, so pending must not remain; a wait on it would run to its limit.
    calibration_ = CalibrationState::failed;
    return false;
  }
  if (dialog_ && owner == dialog_) dialog_->setCalibrating(true);
  return true;
}

// Stores the result in the tip table, then brings the dialog, calibration_ and the library's event
// up to date. It returns -1 only for an unreadable reply; a fault is a valid answer and gives 0.
int ProbeFrontEnd::onCalibrationReply(CompletedRequest& reply) {
  SettingsRecord& s = context_.settings;
  TipTable& tips = s.controller.tipTable;
  const CalibrationReplyOutcome out = applyCalibrationReply(
      tips, reply.reply(), s.controller.controllerVersion, s.controller.unitFactor);
  if (out.kind == CalibrationReplyOutcome::Kind::fault)
    context_.engine.faults().reportFault(qobject_cast<QWidget*>(reply.owner), out.status);
  if (out.kind == CalibrationReplyOutcome::Kind::applied && dialog_) {
    // The dialog edits a working copy of its own. Only the calibrated tip's values are carried
    // over, so other changes made there are kept and the old values are not written back later.
    TipTable& w = dialog_->working().controller.tipTable;
    w.currentTipError = tips.currentTipError;
    w.tipOffsets[tips.currentTip] = tips.tipOffsets[tips.currentTip];
    w.tipErrors[tips.currentTip] = tips.tipErrors[tips.currentTip];
  }
  if (dialog_ && reply.owner == dialog_.data()) dialog_->calibrationEnded();
  // Set before the event below, so whoever the event wakes reads the final outcome and not
  // pending.
  calibration_ = out.kind == CalibrationReplyOutcome::Kind::applied ? CalibrationState::good
                                                                    : CalibrationState::failed;
  if (library_ && library_->replyEvent()) library_->replyEvent()->set();
  return out.kind == CalibrationReplyOutcome::Kind::unreadable ? -1 : 0;
}

// ---- The wait-for-probe dialog ---------------------------------------------

int ProbeFrontEnd::waitForProbe(QWidget* owner, const QString& title, const QString& text,
                                int timeoutMs, bool cancelEnabled,
                                std::function<std::optional<bool>()> done) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("IDD_DIALOG_WAIT_FOR_PROBE"));
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(text, &dialog);
  label->setProperty("controlId", 1358);
  label->setMinimumWidth(220);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  cancel->setProperty("controlId", 2);
  cancel->setEnabled(cancelEnabled);
  layout->addWidget(cancel, 0, Qt::AlignCenter);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });

  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &dialog, [&dialog] { dialog.done(2); });
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, &done] {
    if (const std::optional<bool> seen = done()) dialog.done(*seen ? 1 : 2);
  });
  // Asked once before the loop, so that nothing flashes up when the answer is already there. It
  // has to return directly, because closing a dialog that is not yet running would not stop the
  // loop from starting.
  if (const std::optional<bool> seen = done()) return *seen ? 1 : 2;
  timeout.start(timeoutMs);
  poll.start();
  // Escape and the close box count as Cancel only while Cancel is offered.
  const int result = platform::runDialog(dialog);
  // Closing by Escape gives 0 in Qt; it is turned into 2 so that callers see just two results.
  return result == 1 ? 1 : 2;
}

}  // namespace probes
