/*
 * Checks what applySettings does with an edited copy of the settings: which commands go to the
 * controller, whether the settings file is rewritten, and what ends up in the live record. The
 * tests share one pattern: copy settings into w, change w, apply it, then compare. On line,
 * online() connects first and sentSinceMark() lists the commands sent after the mark, joined by
 * blanks. Later tests cover the exceptions, such as values the copy must not overwrite, closing of
 * the link, and unit changes that are refused or need an answer.
 */
#include <functional>

#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/record_diff.h"

namespace {

using platform::IDNO;
using platform::IDYES;

// One edit with its expected effects. The same table serves on line and off line; off line,
// sentOnline is ignored and nothing may be sent.
struct ApplyCase {
  const char* name;
  std::function<void(SettingsRecord&)> change;
  const char* sentOnline;  // commands, byte-exact, joined by blanks
  bool store;              // the settings file is rewritten
};

// Changes only the label and the factor, which belong together. Lengths in the record stay in
// inches, so any conversion seen in a test is the work of applySettings.
void toMillimetres(SettingsRecord& w) {
  w.controller.unitLabel = std::string_view("mm");
  w.controller.unitFactor = 25.4;
}

// The four values of "_S" are end-stop warning, beeps, back frequency and front frequency, and a
// change to one sends them all: a front frequency of 350 gives "_S0 0 0600 0350". Changes sent to
// the controller end with "_G", except for the port parameters. Those, and settings that are not
// sent, rewrite the file.
const ApplyCase kCases[] = {
    {"nothing", [](SettingsRecord&) {}, "", false},
    {"front frequency", [](SettingsRecord& w) { w.user.frontFrequency = 350; },
     "_S0 0 0600 0350 _G", false},
    {"back frequency", [](SettingsRecord& w) { w.user.backFrequency = 90; }, "_S0 0 0090 0300 _G",
     false},
    {"end-stop warning", [](SettingsRecord& w) { w.controller.endStopWarning = 1; },
     "_S1 0 0600 0300 _G", false},
    {"controller beeps", [](SettingsRecord& w) { w.controller.controllerBeeps = 1; },
     "_S0 1 0600 0300 _G", false},
    {"auxiliary switch", [](SettingsRecord& w) { w.controller.auxSwitchActive = 1; }, "_L1 _G",
     false},
    {"current tip", [](SettingsRecord& w) { w.controller.tipTable.currentTip = 2; }, "_H2\r\n _G",
     false},
    {"millimetres", toMillimetres, "_D1 _G", false},
    {"baud", [](SettingsRecord& w) { w.user.baud = 19200; }, "_A019200 n 8 1", true},
    {"data bits",
     [](SettingsRecord& w) {
       // Data bits and parity change together and still give one command, with the baud rate
       // padded to six digits: "_A009600 e 7 1".
       w.user.dataBits = 7;
       w.user.parity = 'e';
     },
     "_A009600 e 7 1", true},
    {"sound", [](SettingsRecord& w) { w.user.sound = 1; }, "", true},
    {"option port", [](SettingsRecord& w) { w.user.optionPort = 1; }, "", true},
    {"stream resolution", [](SettingsRecord& w) { w.user.streamResolution = 0.5f; }, "", true},
    {"user plane", [](SettingsRecord& w) { w.user.userPlane.rotation(1, 2) += 1e-12; }, "", true},
    {"readout row", [](SettingsRecord& w) { w.user.droAbc = 1; }, "", true},
    {"capture follow", [](SettingsRecord& w) { w.user.captureFollow = 1; }, "", true},
    {"tip diameter", [](SettingsRecord& w) { w.controller.tipTable.tipDiameters[0] = 0.125f; }, "",
     true},
    {"beep on capture", [](SettingsRecord& w) { w.user.beepOnCapture = 1; }, "", true},
    {"auto save", [](SettingsRecord& w) { w.user.autoSave = 10; }, "", true},
    {"font size", [](SettingsRecord& w) { w.user.bufferFontSize = 15; }, "", true},
    {"frequency and tip",
     [](SettingsRecord& w) {
       // Two changes share a single closing "_G" instead of getting one each.
       w.user.frontFrequency = 400;
       w.controller.tipTable.currentTip = 1;
     },
     "_S0 0 0600 0400 _H1\r\n _G", false},
};

TEST_F(SettingsDialogsTest, EachChangeOnLineSendsItsCommandsAndStoresWhenStored) {
  for (const ApplyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    dbl.setVersion(220);
    config::setDefaultSettings(settings);
    // Every case starts from default settings, a fresh link and no file, so neither a command nor
    // a file left by the case before can satisfy its checks.
    link = LinkState{};
    online();
    QFile::remove(config::settingsFilePath());
    SettingsRecord w = settings;
    c.change(w);
    config::applySettings(nullptr, w, context());
    EXPECT_EQ(sentSinceMark(), c.sentOnline);
    EXPECT_EQ(settingsFileWritten(), c.store);
    // Compares the whole record, so a field that was dropped or changed by the way fails even if
    // the commands are right.
    EXPECT_PRED_FORMAT2(testsupport::settingsEqual, settings, w);
    EXPECT_TRUE(link.online);
  }
}

TEST_F(SettingsDialogsTest, OffLineEachChangeReachesTheRecordAndFileAlone) {
  for (const ApplyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    config::setDefaultSettings(settings);
    QFile::remove(config::settingsFilePath());
    SettingsRecord w = settings;
    c.change(w);
    config::applySettings(nullptr, w, context());
    // online() is not called in this test, so the total count has to stay at zero through all
    // cases.
    EXPECT_EQ(dbl.sentCount(), 0);
    EXPECT_PRED_FORMAT2(testsupport::settingsEqual, settings, w);
    EXPECT_EQ(settingsFileWritten(), c.store);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialogsTest, TheDialogsCopyOfTheAlignmentNeverReplacesTheControllersEcho) {
  // The copy is taken before the echo arrives and so holds the old alignment. Applying it has to
  // skip that field while still taking the sound setting.
  SettingsRecord w = settings;  // the dialog opens
  // An alignment echo arrives while the dialog is open.
  setAlignmentPose(settings.controller.alignment, {1, 2, 3, 10, 20, 30});
  const CurrentAlignment echoed = settings.controller.alignment;
  w.user.sound = 1;
  config::applySettings(nullptr, w, context());
  EXPECT_EQ(settings.controller.alignment, echoed);
  EXPECT_EQ(settings.user.sound, 1);
}

TEST_F(SettingsDialogsTest, WrittenFileHoldsTheNewStoredSetting) {
  SettingsRecord w = settings;
  w.user.sound = 1;
  w.user.optionPort = 1;
  config::applySettings(nullptr, w, context());
  QFile file(config::settingsFilePath());
  // Opened without text mode, so the line ends are compared as the bytes \r\n.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("SOUND=on\r\n"));
  EXPECT_TRUE(text.contains("OPTIONS_PORT=1\r\n"));
  // The option port asks for the position command with the voltages.
  EXPECT_EQ(settings.modes.requestedTriggerMode, TriggerMode::K);
}

TEST_F(SettingsDialogsTest, PortParametersCloseTheLinkOnlyWhenTheControllerAnswers) {
  online();
  // Read after online(), so closes made while connecting don't count.
  const int closes = dbl.closeCount();
  SettingsRecord w = settings;
  w.user.baud = 38400;
  config::applySettings(nullptr, w, context());
  ASSERT_EQ(sentSinceMark(), "_A038400 n 8 1");
  const ArmRequest sent = dbl.sent(-1);
  EXPECT_EQ(sent.timeoutMs, 200u);
  EXPECT_EQ(sent.retries, 0u);
  // Nothing may close the link while the command is still unanswered. The count rises only after
  // complete() delivers the reply, and an empty reply is enough.
  EXPECT_EQ(dbl.closeCount(), closes);
  dbl.complete(indexOf("_A038400 n 8 1"), "");
  EXPECT_EQ(dbl.closeCount(), closes + 1);
  EXPECT_TRUE(link.online);
  EXPECT_EQ(settings.user.baud, 38400);
}

TEST_F(SettingsDialogsTest, PortOnlyChangeClosesTheLinkAtOnce) {
  online();
  const int closes = dbl.closeCount();
  SettingsRecord w = settings;
  w.user.port = 3;
  config::applySettings(nullptr, w, context());
  // A different port needs no command to the controller, so there is no reply to wait for and the
  // close is immediate.
  EXPECT_EQ(sentSinceMark(), "");
  EXPECT_EQ(dbl.closeCount(), closes + 1);
  EXPECT_TRUE(link.online);
  EXPECT_EQ(settings.user.port, 3);
  EXPECT_TRUE(settingsFileWritten());
}

TEST_F(SettingsDialogsTest, CommandTimingsOfTheApplyStep) {
  online();
  // The edits are made in a different order from the expected commands, which shows that the order
  // is set by applySettings: unit, frequencies, switch, tip, then "_G".
  SettingsRecord w = settings;
  toMillimetres(w);
  w.user.frontFrequency = 500;
  w.controller.auxSwitchActive = 1;
  w.controller.tipTable.currentTip = 3;
  config::applySettings(nullptr, w, context());
  ASSERT_EQ(sentSinceMark(), "_D1 _S0 0 0600 0500 _L1 _H3\r\n _G");
  // These are the four setting commands, each sent once with no retry and no reply bytes expected.
  // The fifth, "_G", is checked separately below, as it has a longer timeout, one retry and a
  // 285-byte reply.
  for (int i = mark; i < mark + 4; ++i) {
    EXPECT_EQ(dbl.sent(i).timeoutMs, 500u) << dbl.command(i);
    EXPECT_EQ(dbl.sent(i).retries, 0u);
    EXPECT_EQ(dbl.sent(i).replyLength, 0u);
  }
  const ArmRequest status = dbl.sent(-1);
  EXPECT_EQ(status.timeoutMs, 2000u);
  EXPECT_EQ(status.retries, 1u);
  EXPECT_EQ(status.replyLength, 285u);
}

TEST_F(SettingsDialogsTest, UnitChangeRaisesBothFlagsAndConvertsTheHeldPoint) {
  online();
  // A captured point is waiting in inches when the unit changes, so its position has to be
  // converted with it: y goes from 2.0 to 2.0 * 25.4 = 50.8.
  capture.capturePending = true;
  capture.capturedPoint = {{1.0f, 2.0f, -0.5f, 10.0f}};
  SettingsRecord w = settings;
  toMillimetres(w);
  config::applySettings(nullptr, w, context());
  EXPECT_TRUE(units.unitsChanged);
  EXPECT_TRUE(units.unitsChangePending);
  EXPECT_FLOAT_EQ(capture.capturedPoint.x, 25.4f);
  EXPECT_FLOAT_EQ(capture.capturedPoint.y, 50.8f);
  EXPECT_FLOAT_EQ(capture.capturedPoint.z, -12.7f);
  EXPECT_FLOAT_EQ(capture.capturedPoint.a, 10.0f);  // angles stay

  // And back to inches.
  units = {};
  mark = dbl.sentCount();
  w = settings;
  w.controller.unitLabel = std::string_view("\" ");
  w.controller.unitFactor = 1.0;
  config::applySettings(nullptr, w, context());
  EXPECT_EQ(sentSinceMark(), "_D0 _G");
  EXPECT_FLOAT_EQ(capture.capturedPoint.x, 1.0f);
  EXPECT_TRUE(units.unitsChanged && units.unitsChangePending);
}

// The question depends on the number of points, not on the modified flag: three points in an
// unmodified buffer ask, while a modified buffer without points doesn't.
TEST_F(SettingsDialogsTest, MixingUnitsIsAskedWheneverTheBufferHoldsPoints) {
  struct Case {
    uint32_t points;
    bool modified;
    int answer;  // 0: no question expected
    const char* sent;
  };
  const Case cases[] = {
      {3, true, IDNO, ""},         // keeps inches, sends nothing
      {3, true, IDYES, "_D1 _G"},  // mixes
      {3, false, IDNO, ""},        // saved file with points: asked as well
      {0, true, 0, "_D1 _G"},      // no point yet: no question
  };
  // Only the answer No keeps inches. A case without a question has answer 0 and therefore counts
  // as converted.
  auto keptInchesFor = [](const Case& c) { return c.answer == IDNO; };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " " << c.modified << " " << c.answer);
    config::setDefaultSettings(settings);
    link = LinkState{};
    units = {};
    boxes.clear();
    online();
    openBuffer(c.points, c.modified);
    // The answer has to be queued before applySettings asks. With no points nothing is queued, and
    // the check for empty boxes confirms that nothing was asked.
    if (c.answer) answers.push_back(c.answer);
    // Set before w is copied, so both records hold inch values. Non-zero values are needed to tell
    // a conversion from none: 0.5 becomes 12.7 and 0.25 becomes 6.35.
    settings.user.buildModeXyz = 0.5f;
    settings.user.streamResolution = 0.25f;
    settings.user.rangeBegin = 1.0f;
    settings.user.increment = 0.5f;
    SettingsRecord w = settings;
    toMillimetres(w);
    w.user.sound = 1;
    config::applySettings(nullptr, w, context());
    EXPECT_EQ(sentSinceMark(), c.sent);
    // The build-mode position tolerance follows the unit that is taken.
    EXPECT_FLOAT_EQ(settings.user.buildModeXyz, keptInchesFor(c) ? 0.5f : 12.7f);
    // So do the stream resolution and the locked planes: 0.25 inch is 6.35 mm, not 0.25 mm.
    EXPECT_FLOAT_EQ(settings.user.streamResolution, keptInchesFor(c) ? 0.25f : 6.35f);
    EXPECT_FLOAT_EQ(settings.user.rangeBegin, keptInchesFor(c) ? 1.0f : 25.4f);
    EXPECT_FLOAT_EQ(settings.user.increment, keptInchesFor(c) ? 0.5f : 12.7f);
    if (c.answer) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, QStringLiteral("Do you wish to mix units\nin the same file?"));
      EXPECT_EQ(boxes[0].caption, QStringLiteral("KelmArm"));
      EXPECT_EQ(boxes[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    const bool keptInches = keptInchesFor(c);
    EXPECT_EQ(settings.controller.unitFactor, keptInches ? 1.0 : 25.4);
    EXPECT_EQ(settings.controller.unitLabel.view(), keptInches ? "\" " : "mm");
    EXPECT_EQ(units.unitsChanged, !keptInches);
    EXPECT_EQ(settings.user.sound, 1);  // the rest of the copy is taken
  }
}

TEST_F(SettingsDialogsTest, NoChangeOfUnitWhileACertificationTestRuns) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on line" : "off line");
    config::setDefaultSettings(settings);
    link = LinkState{};
    units = {};
    boxes.clear();
    if (on) online();
    // Set for both passes, so commands sent while connecting are left out and the off-line pass
    // has a starting point too.
    mark = dbl.sentCount();
    // A running test blocks the unit change outright: one notice appears instead of the mixing
    // question, on line or off line, and label, factor and tolerance stay in inches.
    settings.modes.certificationMode = CertificationMode::stepGauge;
    settings.user.buildModeXyz = 0.5f;
    SettingsRecord w = settings;
    toMillimetres(w);
    w.user.sound = 1;
    config::applySettings(nullptr, w, context());
    EXPECT_EQ(sentSinceMark(), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(config::kUnitsDuringTest));
    EXPECT_EQ(settings.controller.unitFactor, 1.0);
    EXPECT_EQ(settings.controller.unitLabel.view(), "\" ");
    EXPECT_FLOAT_EQ(settings.user.buildModeXyz, 0.5f);
    EXPECT_FALSE(units.unitsChanged);
    EXPECT_EQ(settings.user.sound, 1);  // the rest of the copy is taken
  }
}

TEST_F(SettingsDialogsTest, OptionPortRewritesOnlyAnUntouchedEmptyBuffersHeader) {
  struct Case {
    uint32_t points;
    bool modified;
    bool rewritten;
  };
  // The header is replaced only when the buffer has no points and is not modified; either one
  // alone is enough to keep it.
  const Case cases[] = {{0, false, true}, {2, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " " << c.modified);
    config::setDefaultSettings(settings);
    openBuffer(c.points, c.modified);
    // Read after openBuffer, so it is the header of this case's buffer and not of the one before.
    const QString before = firstBufferLine();
    SettingsRecord w = settings;
    w.user.optionPort = 1;
    config::applySettings(nullptr, w, context());
    EXPECT_EQ(firstBufferLine(),
              c.rewritten ? files::headerLine(QStringLiteral("\" "), true) : before);
    // The comparison works both ways: a rewritten header must end with "Opt2(V)", and a kept one
    // must not.
    EXPECT_TRUE(firstBufferLine().endsWith(QStringLiteral("Opt2(V)")) == c.rewritten);
  }
}

TEST_F(SettingsDialogsTest, FontSizeChangeRemakesTheBufferFont) {
  SettingsRecord w = settings;
  w.user.bufferFontSize = 8;
  config::applySettings(nullptr, w, context());
  // Exactly one font change is expected, so remaking the font twice for a single edit would fail
  // here.
  ASSERT_EQ(fontChanges.size(), 1u);
  EXPECT_EQ(fontChanges[0], std::make_pair(12, 8));
  EXPECT_EQ(settings.user.bufferFontSize, 8);
}

}  // namespace
