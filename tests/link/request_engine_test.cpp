/*
 * Drives the link engine against a double of the communication library and checks what it sends,
 * which state it keeps and what the title says. Going on line takes two steps: requestControl asks
 * the library for the arm, and fireControl delivers the result, after which the engine normally
 * sends _G and then _P. From there a completed _P arms the next one, so most tests move forward by
 * completing a chosen record. Records are counted from 0 in sending order, so after goOnline the
 * _G is 0 and the _P is 1, while -1 means the newest. Questions to the operator take their replies
 * from answers, which must be filled before the completion that raises the box.
 */
#include <QGuiApplication>
#include <QPointer>

#include "tests/link/link_fixture.h"

namespace {

using platform::IDABORT;
using platform::IDIGNORE;
using platform::IDNO;
using platform::IDRETRY;
using platform::IDYES;

// Off line, a send reports success (1) although nothing reaches the library, so a caller can't
// take the return value as proof that a reply will come.
TEST_F(LinkTest, OffLineSendSucceedsWithoutCallingTheLibrary) {
  EXPECT_EQ(engine->requests().sendRequest(nullptr, "_G", nullptr, 285, 2000, 1), 1);
  EXPECT_EQ(dbl.sentCount(), 0);
}

TEST_F(LinkTest, OutgoingRecordTimeOutAndMode) {
  // Set by hand rather than through requestControl, so no _G or _P of the engine's own mixes with
  // the records checked below.
  link.online = true;
  struct Case {
    const char* command;
    uint32_t length, timeout, expectedTimeout, mode;
  };
  // A time-out of 0 asks for one worked out from the reply length: length * 8000 / baud + time
  // base, in whole numbers. The first two rows fit 9600 baud and a base of 50: 74 gives 61 + 50 =
  // 111, and 285 gives 237 + 50 = 287. A time-out given by the caller is kept, and with length 0
  // the result stays 0, without the base.
  const Case cases[] = {{"_P", 74, 0, 111, 0},      {"_G", 285, 0, 287, 0},
                        {"_G", 285, 2000, 2000, 0}, {"_O", 129, 1000, 1000, 3},
                        {"_I", 12, 1000, 1000, 0},  {"_M", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(engine->requests().sendRequest(&window, c.command, nullptr, c.length, c.timeout, 3),
              1);
    const ArmRequest r = dbl.sent(-1);
    EXPECT_STREQ(r.command, c.command);
    EXPECT_EQ(r.timeoutMs, c.expectedTimeout) << c.command << " " << c.length;
    EXPECT_EQ(r.mode, c.mode) << c.command;
    EXPECT_EQ(r.retries, 3u);
    EXPECT_EQ(r.replyLength, c.length);
    EXPECT_EQ(r.window, static_cast<KelmWindow>(&window));
    // The reply buffer goes out as an empty string, so old text can't be taken for an answer.
    EXPECT_EQ(r.reply[0], '\0');
  }
  dbl.setSendResult(0);
  EXPECT_EQ(engine->requests().sendRequest(&window, "_P", nullptr, 74, 1000, 3), 0);
  // None of the six requests above was completed, so all six still count; the refused seventh must
  // not, or the count would wait for a reply that never comes.
  EXPECT_EQ(engine->requests().outstandingRequests(), static_cast<int>(std::size(cases)));
}

TEST_F(LinkTest, ConnectionStartWithExFormTakesThePortParameters) {
  settings.user.port = 2;
  settings.user.baud = 19200;
  engine->session().requestControl();
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Getting control..."));
  // Form 2 passes the whole settings block to the library; the plain form, 1, passes just the
  // port.
  ASSERT_EQ(dbl.controlForm(), 2);
  const CommSettings asked = dbl.controlSettings();
  EXPECT_EQ(asked.size, 28);
  EXPECT_EQ(asked.port, 2);
  EXPECT_EQ(asked.baud, 19200);
  EXPECT_EQ(asked.parity, 'n');
  // The library may open the port with other parameters than those asked for. The result carries
  // the ones in use, and these must replace the user's settings: 19200 was asked, 38400 is kept.
  CommSettings inUse = asked;
  inUse.baud = 38400;
  inUse.parity = 'e';
  inUse.dataBits = 7;
  dbl.fireControl(0, &inUse);
  EXPECT_TRUE(link.online);
  EXPECT_EQ(settings.user.baud, 38400);
  EXPECT_EQ(settings.user.parity, 'e');
  EXPECT_EQ(settings.user.dataBits, 7);
  EXPECT_EQ(dbl.commands(), "_G _P");
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - On Line - [Getting Info...]"));
  EXPECT_EQ(engine->session().linkTimer().interval(), 110);
  EXPECT_EQ(window.property("windowTitle").toString(), link.title);
}

TEST_F(LinkTest, PlainFormWithAnOldLibrary) {
  // The version must be set before the second library object binds, as the choice between the two
  // control forms depends on it.
  dbl.setVersion(213);
  CommLibrary old;
  ASSERT_TRUE(old.bindFile(dbl.path()));
  ArmLink oldEngine(old, settings, link, sample, units, faultLog);
  oldEngine.setWindow(&window, nullptr);
  // The window must point at the engine under test while the control result is delivered.
  window.engine = &oldEngine;
  settings.user.port = 4;
  oldEngine.session().requestControl();
  EXPECT_EQ(dbl.controlForm(), 1);
  EXPECT_EQ(dbl.controlPort(), 4);
  dbl.fireControl(KELM_STATUS_NOT_CONNECTED);
  EXPECT_FALSE(link.online);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line - [Arm not connected]"));
  // The window outlives oldEngine, which ends with this test, so the pointer has to go back to the
  // fixture's engine first.
  window.engine = engine.get();
}

// A pulled cable comes back: control is retried (after half a second, then
// every second) until the arm answers, with the reason in the title
// meanwhile, unless the operator chose to run off line; Connect retakes the
// arm at once even then.
TEST_F(LinkTest, FailedControlIsRetriedUntilTheArmAnswers) {
  engine->session().requestControl();
  // With both bits set, the unavailable port is the reason shown, not the unconnected arm.
  dbl.fireControl(KELM_STATUS_NOT_CONNECTED | KELM_STATUS_PORT_UNAVAILABLE);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line - [Serial port unavailable]"));
  EXPECT_TRUE(link.controlRetry);
  EXPECT_TRUE(link.ignoreNextActivation);
  EXPECT_EQ(engine->session().linkTimer().interval(), 500);  // a failure keeps its retry period

  engine->session().onLinkTimer();  // the first automatic retry says so
  EXPECT_EQ(dbl.controlCalls(), 2);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Getting control..."));
  EXPECT_FALSE(link.controlRetry);
  // The first failure was handled above, so this loop covers the second to the fourth. The call
  // count runs one ahead: after failure 2 the timer makes the third call. The period stays at 1000
  // and doesn't grow with the number of failures.
  for (int failure = 2; failure <= 4; ++failure) {
    dbl.fireControl(KELM_STATUS_NOT_CONNECTED);
    EXPECT_EQ(link.controlFailures, failure);
    EXPECT_TRUE(link.controlRetry);
    EXPECT_EQ(engine->session().linkTimer().interval(), 1000);
    engine->session().onLinkTimer();  // later retries keep the reason in the title
    EXPECT_EQ(dbl.controlCalls(), failure + 1);
    EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line - [Arm not connected]"));
  }
  dbl.fireControl(0);  // the cable is back
  EXPECT_TRUE(link.online);
  // Success clears the count, so a later loss starts again with the short first period.
  EXPECT_EQ(link.controlFailures, 0);
  EXPECT_EQ(dbl.command(-1), "_P");  // polling resumed by itself

  // Run off line chosen: failures are not retried by themselves any more.
  engine->session().goOffline();
  // Two failures in a row are made, because the first and the later ones are handled differently
  // and neither may set the retry flag now.
  engine->session().requestControl();
  dbl.fireControl(KELM_STATUS_NOT_CONNECTED);
  engine->session().requestControl();
  dbl.fireControl(KELM_STATUS_NOT_CONNECTED);
  EXPECT_FALSE(link.controlRetry);
  const int calls = dbl.controlCalls();
  engine->session().onLinkTimer();
  EXPECT_EQ(dbl.controlCalls(), calls);
  engine->session().connectNow();  // Communications > Connect
  EXPECT_EQ(dbl.controlCalls(), calls + 1);
  dbl.fireControl(0);
  EXPECT_TRUE(link.online);
  // A successful Connect also withdraws the choice to stay off line, so automatic retries apply
  // again.
  EXPECT_FALSE(link.offlineChosen);
}

TEST_F(LinkTest, RefusedStatusRequestGoesOffLineAndRetriesLater) {
  // The refusal is set before control arrives, so the very first _G fails. Control itself was
  // granted, yet the link must not stay on line without a status request under way.
  dbl.setSendResult(0);
  goOnline();
  EXPECT_FALSE(link.online);
  EXPECT_TRUE(link.controlRetry);
  EXPECT_EQ(engine->session().linkTimer().interval(), 1000);
}

TEST_F(LinkTest, DiagnosticDisplaySendsItsRequestsInsteadOfPolling) {
  // The display is a task that restarts itself when control is obtained.
  struct Display : PositionTask {
    QObject window;
    int replies = 0;
    // The engine asks the task for its request when it is time to send; the owner given here must
    // come back unchanged in the completed request.
    PositionRequest positionRequest(TriggerMode) override {
      return {&cmd::displaySixAxis,
              [this](CompletedRequest& r) {
                EXPECT_EQ(r.owner, &window);
                ++replies;
                return 0;
              },
              &window};
    }
    bool restartsOnControl() const override { return true; }
  } display;
  int& displayReplies = display.replies;
  // Added before going on line, since the task is started by control being obtained.
  engine->polling().tasks().add(TaskSlot::diagnosticDisplay, &display);
  goOnline();
  EXPECT_EQ(dbl.commands(), "_I _G _O");
  EXPECT_EQ(dbl.sent(2).replyLength, 129u);
  EXPECT_EQ(dbl.sent(2).mode, 3u);
  // The display's own _O is open at this point but isn't counted as a position request, and no _P
  // runs beside it.
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 0);
  dbl.complete(2, "0 1 2 3 4 5 6");
  EXPECT_EQ(displayReplies, 1);
}

TEST_F(LinkTest, TimeOutRetryResendsTheTimedOutCommandWithoutStatusRequest) {
  goOnline();
  dbl.complete(0, statusReply("4.60"));
  const int before = dbl.sentCount();  // the next _P was armed by nothing yet: _P #1 is open
  answers = {IDRETRY};
  dbl.complete(1, "", KELM_STATUS_TIMEOUT);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(
      boxes[0].text.toStdString(),
      "Serial Timeout!  The controller did not respond to the last command.\n\nAbort: run off "
      "line\nRetry: retry last\nIgnore: continue");
  EXPECT_EQ(boxes[0].caption, QStringLiteral("KelmArm"));
  EXPECT_EQ(boxes[0].flags, unsigned(platform::MB_ABORTRETRYIGNORE | platform::MB_ICONEXCLAMATION |
                                     platform::MB_DEFBUTTON2 | platform::MB_TASKMODAL));
  EXPECT_TRUE(link.resendPending);
  EXPECT_GE(dbl.closeCount(), 1);
  // Retry doesn't send at once: the link was closed for the question, so the command waits in
  // resendPending until control is granted again.
  dbl.fireControl(0);
  EXPECT_EQ(dbl.commands(before), "_P");
  const ArmRequest resent = dbl.sent(-1);
  // The repeat goes out with no library retries and with a time-out worked out anew from its
  // length and the current baud rate.
  EXPECT_EQ(resent.retries, 0u);
  EXPECT_EQ(resent.replyLength, 74u);
  EXPECT_EQ(resent.timeoutMs,
            74u * 8000u / uint32_t(settings.user.baud) + uint32_t(settings.user.linkTimeBase));
  EXPECT_FALSE(link.resendPending);
  // The re-sent position request carries on the chain.
  dbl.complete(-1, positionReply(0, 1, 2, 3, 0, 0, 0));
  EXPECT_EQ(dbl.commands(before), "_P _P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}

TEST_F(LinkTest, ResentStatusRequestRestartsPolling) {
  goOnline();
  answers = {IDRETRY};
  dbl.complete(0, "", KELM_STATUS_TIMEOUT);  // the _G times out
  const int before = dbl.sentCount();
  dbl.fireControl(0);
  // A repeated _G has no chain of its own to continue, so polling must be started after it. The _P
  // that was open when the link closed no longer counts, which leaves one outstanding.
  EXPECT_EQ(dbl.commands(before), "_G _P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}

// Retry, then the program loses and regains the focus before control comes:
// the re-sent position request carries the chain on, it does not end it.
TEST_F(LinkTest, ResendAfterAFocusReleaseKeepsPolling) {
  goOnline();
  answers = {IDRETRY};
  dbl.complete(1, "", KELM_STATUS_TIMEOUT);  // the _P times out
  engine->session().onActivateApp(false);
  engine->session().onActivateApp(true);
  dbl.fireControl(0);
  // Counted after the repeat has gone out, so the _P expected below is the one that follows it.
  const int before = dbl.sentCount();
  dbl.complete(-1, positionReply(0, 1, 2, 3, 0, 0, 0));
  EXPECT_EQ(dbl.commands(before), "_P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}

TEST_F(LinkTest, RetrySendsTheSnapshotEvenWhenOtherRepliesCameMeanwhile) {
  goOnline();
  answers = {IDRETRY};
  // The callback removes itself first, so it can't run a second time from within.
  onBox = [&](const platform::MessageBoxRecord&) {
    // The question's own message loop sends and completes another request.
    onBox = nullptr;
    engine->requests().sendRequest(nullptr, "_Y1", nullptr, 64, 1000, 0);
    dbl.completeNext("1 2 3 4 5 6 7");
    EXPECT_STREQ(link.lastReply.command, "_Y1");
  };
  dbl.complete(0, "", KELM_STATUS_TIMEOUT);  // the _G times out
  // The last reply now belongs to _Y1. The repeat must still be the _G with its 285 characters and
  // 2000 ms, so what is sent again has to be saved before the question opens.
  const int before = dbl.sentCount();
  dbl.fireControl(0);
  EXPECT_EQ(dbl.command(before), "_G");
  EXPECT_EQ(dbl.sent(before).replyLength, 285u);
  EXPECT_EQ(dbl.sent(before).timeoutMs, 2000u);
}

TEST_F(LinkTest, HandlerFailureAbortGoesOffLineAndClosesAgain) {
  goOnline();
  answers = {IDABORT};
  const int closes = dbl.closeCount();
  // A _P reply one character short is sent again within the request's three
  // retries; the fourth in a row asks.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // Record 0 is the _G, so attempt n completes record n: attempt 1 answers record 1 and leads to
    // record 2, three sent in all. A _P reply needs 74 characters and this one has 73.
    dbl.complete(attempt, std::string(73, '0'));
    EXPECT_EQ(dbl.sentCount(), 2 + attempt);
    EXPECT_EQ(dbl.command(-1), "_P");
    EXPECT_TRUE(boxes.empty());
  }
  dbl.complete(4, std::string(73, '0'));
  EXPECT_EQ(dbl.sentCount(), 5);  // no request armed
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(link.online);
  // One close comes with the question and another with Abort.
  EXPECT_EQ(dbl.closeCount(), closes + 2);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line"));
}

TEST_F(LinkTest, FailuresWhileTheQuestionIsOpenDoNotAskAgain) {
  goOnline();
  answers = {IDIGNORE};
  onBox = [&](const platform::MessageBoxRecord&) {
    onBox = nullptr;
    // Off line, the request below would never reach the library and there would be no second
    // failure to test.
    link.online = true;
    engine->requests().sendRequest(&window, "_G", engine->replies().statusHandler(), 285, 2000, 1);
    dbl.complete(-1, "garbage");  // a status reply without a version fails
  };
  dbl.complete(0, "", KELM_STATUS_TIMEOUT);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(link.gettingControl);  // Ignore asked for control again
}

TEST_F(LinkTest, CompletionsOfAClosedLinkAreDropped) {
  goOnline();
  int calls = 0;
  engine->requests().sendRequest(
      nullptr, "_X", [&](CompletedRequest&) { return ++calls, 0; }, 12, 1000, 0);
  // The index is kept because the completion comes after the release, when the record must be
  // named exactly.
  const int x = dbl.sentCount() - 1;
  engine->session().onActivateApp(false);  // released
  dbl.complete(x, "0");
  // The position reply is dropped as well: it may neither change the sample nor arm another _P.
  dbl.complete(1, positionReply(0, 1, 2, 3, 0, 0, 0));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(dbl.commands(x + 1), "");
  EXPECT_FLOAT_EQ(sample.x, 0.0f);
}

TEST_F(LinkTest, OnlyOnePositionRequestIsEverOutstanding) {
  goOnline();
  engine->polling().pollNext(&window);
  engine->session().requestControl();
  dbl.fireControl(0);  // an overlapping second control result
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
  // Neither the extra pollNext nor the second control result adds a _P while one is open; the new
  // control result does send its _G again.
  EXPECT_EQ(dbl.commands(), "_G _P _G");
}

TEST_F(LinkTest, ReplyForAClosedOwnerDoesNotReachIt) {
  link.online = true;
  auto* dialog = new QObject;
  // Starts as the dialog's address, so finding null at the end proves both that the handler ran
  // and that the owner had been cleared.
  QObject* seen = dialog;
  engine->requests().sendRequest(
      dialog, "_G", [&](CompletedRequest& r) { return seen = r.owner, 0; }, 285, 2000, 1);
  delete dialog;
  dbl.completeNext(statusReply("4.60"));
  EXPECT_EQ(seen, nullptr);
}

TEST_F(LinkTest, FocusRuleReleasesAndRetakes) {
  goOnline();
  engine->session().onActivateApp(false);
  EXPECT_FALSE(link.online);
  EXPECT_TRUE(link.pollingSuspended);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line"));
  const int calls = dbl.controlCalls();
  engine->session().onActivateApp(true);
  EXPECT_EQ(dbl.controlCalls(), calls + 1);
  dbl.fireControl(0);
  EXPECT_TRUE(link.online);
  EXPECT_FALSE(link.pollingSuspended);

  // With the setting at 0, losing the focus leaves the arm held.
  settings.user.closeCommsOutOfFocus = 0;
  engine->session().onActivateApp(false);
  EXPECT_TRUE(link.online);
}

TEST_F(LinkTest, ApplicationStateChangesDriveTheFocusRule) {
  goOnline();
  engine->session().followApplicationState();
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  // The signal is emitted by hand, so the test doesn't depend on a real change of focus.
  emit app->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(link.online);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(link.gettingControl);
}

TEST_F(LinkTest, FirstActivationLeavesAnArmThatIsComingOnLine) {
  // The first activation can come before or after the control result. In both orders it must use
  // up the flag and leave one position request, with no release or second start.
  for (bool resultFirst : {false, true}) {
    link.ignoreNextActivation = true;  // set when the main window is created
    engine->session().requestControl();
    if (resultFirst) dbl.fireControl(0);
    engine->session().onActivateApp(true);
    if (!resultFirst) dbl.fireControl(0);
    EXPECT_TRUE(link.online) << resultFirst;
    EXPECT_FALSE(link.ignoreNextActivation);
    EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
    engine->session().onActivateApp(false);  // deactivation still releases
    EXPECT_FALSE(link.online);
  }
}

TEST_F(LinkTest, TitleForms) {
  QString file;
  // The hook reads file by reference at each title update, so assigning it later is enough to
  // change the title.
  engine->hooks().dataFileName = [&] { return file; };
  engine->session().updateTitle();
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line"));
  engine->session().updateTitle(QStringLiteral("Arm not connected"));
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line - [Arm not connected]"));
  file = QStringLiteral("C:\\data\\part.vrn");
  link.online = true;
  link.titleInfo = QStringLiteral("Ball Probe");
  engine->session().updateTitle();
  EXPECT_EQ(link.title,
            QStringLiteral("Moravel 3D - On Line - [Ball Probe] - \"C:\\data\\part.vrn\""));
  link.online = false;
  engine->session().requestControl();
  // While control is being asked for, this text replaces the whole title, even though a file name
  // and an info text are set.
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Getting control..."));
  engine->session().updateTitle();
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Getting control..."));
}

// A release while a control request is still out abandons it: the title says
// off line, not "Getting control...", and the late result changes nothing.
TEST_F(LinkTest, ReleaseWhileGettingControlShowsTheOffLineTitle) {
  engine->session().requestControl();
  engine->session().onActivateApp(false);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line"));
  // The result belongs to the request given up by the release, so it must not bring the link on
  // line.
  dbl.fireControl(0);
  EXPECT_FALSE(link.online);

  goOnline();
  engine->session().requestControl();  // e.g. Ignore of the question: on line, control asked again
  answers = {IDYES};
  engine->session().resetController();
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line"));
}

TEST_F(LinkTest, ModalTasksReleaseAndRetake) {
  goOnline();
  // The return value tells whether the arm was held and must be handed to retakeArm, which ends
  // the modal state and asks for control again.
  const bool was = engine->session().releaseArm();
  EXPECT_TRUE(was);
  EXPECT_FALSE(link.online);
  engine->session().onActivateApp(true);  // must not take the arm back while the task runs
  EXPECT_FALSE(link.gettingControl);
  engine->session().retakeArm(was);
  EXPECT_FALSE(link.modalTaskActive);
  EXPECT_TRUE(link.gettingControl);

  // A nonzero result means that no control result will follow, so the engine has to arrange the
  // retry itself.
  dbl.setControlResult(1);  // the library did not start the request
  engine->session().releaseArm();
  engine->session().retakeArm(true);
  EXPECT_TRUE(link.controlRetry);
  EXPECT_EQ(engine->session().linkTimer().interval(), 1000);
}

TEST_F(LinkTest, ResetControllerSendsResetAndRetriesAfterTwoSeconds) {
  goOnline();
  answers = {IDNO, IDYES};
  engine->session().resetController();
  // The first answer is No, so the count stays at the _G and _P of going on line.
  EXPECT_EQ(dbl.sentCount(), 2);
  engine->session().resetController();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].flags,
            unsigned(platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2));
  EXPECT_EQ(dbl.command(2), "_M");
  EXPECT_EQ(dbl.sent(2).timeoutMs, 600u);
  EXPECT_FALSE(link.online);
  EXPECT_TRUE(link.pollingSuspended);
  EXPECT_TRUE(link.controlRetry);
  // The arm is let go straight after the reset, and the timer asks for control again after this
  // longer wait.
  EXPECT_EQ(engine->session().linkTimer().interval(), 2000);
  engine->session().onLinkTimer();
  EXPECT_TRUE(link.gettingControl);
}

TEST_F(LinkTest, CommunicationsSettings) {
  dbl.setDialogPort(3);
  engine->session().openCommSettings();  // off line: control on the new port
  EXPECT_EQ(settings.user.port, 3);
  EXPECT_EQ(dbl.controlPort(), 3);
  dbl.fireControl(0);
  dbl.setDialogPort(5);
  engine->session().openCommSettings();  // on line: the port parameters are asked
  EXPECT_EQ(dbl.command(-1), "_I");
  EXPECT_EQ(dbl.sent(-1).replyLength, 14u);
  // The fields are baud, parity, data bits and stop bits; the parity letter is stored in lower
  // case, O becoming o.
  dbl.complete(dbl.sentCount() - 1, "115200 O 8 2");
  EXPECT_EQ(settings.user.baud, 115200);
  EXPECT_EQ(settings.user.parity, 'o');
  EXPECT_EQ(settings.user.stopBits, 2);
}

TEST_F(LinkTest, LinkTimerRefreshesAndDispatchesWhileOnLine) {
  int dispatched = 0, header = 0;
  engine->hooks().dispatchButtons = [&] { ++dispatched; };
  engine->hooks().refreshBufferHeader = [&] { ++header; };
  units.unitsChanged = true;
  engine->session().onLinkTimer();
  EXPECT_EQ(dispatched, 0);
  goOnline();
  // Cleared so that the count covers the next tick alone. The header count isn't cleared, so its 1
  // also shows that the off-line tick refreshed nothing.
  dispatched = 0;
  engine->session().onLinkTimer();
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(header, 1);
  EXPECT_FALSE(units.unitsChanged);  // no readout window
}

}  // namespace

TEST_F(LinkTest, RetryAfterATypedCommandFailedDoesNotSendItAgain) {
  goOnline();
  dbl.complete(0, statusReply("4.60"));  // _P #1 is open
  // A typed command differs from sendRequest in what Retry does: control is taken again, but the
  // command isn't repeated, since a second _M would reset the controller once more.
  engine->requests().sendTypedCommand(nullptr, "_M", nullptr, 12, 1000);
  answers = {IDRETRY};
  dbl.complete(-1, "", KELM_STATUS_TIMEOUT);
  ASSERT_EQ(boxes.size(), 1u);
  const int before = dbl.sentCount();
  dbl.fireControl(0);
  // Polling carries on; the reset is not sent a second time.
  EXPECT_EQ(dbl.commands(before), "_P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}
