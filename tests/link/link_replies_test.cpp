#include <cstring>

#include "cert/certification_polling.h"
#include "link/tip_values.h"
#include "tests/link/link_fixture.h"

namespace {

using platform::IDIGNORE;
using platform::IDNO;

class RepliesTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    goOnline();  // _G is request 0, the first _P request 1
  }
  // Completes the open position request with the reply; returns its handler's
  // verdict through the question count.
  void position(const std::string& reply) { dbl.complete(lastPosition(), reply); }
  int lastPosition() const {
    for (int i = dbl.sentCount() - 1; i >= 0; --i) {
      const std::string c = dbl.command(i);
      if (c == "_P" || c == "_K" || c == "_F") return i;
    }
    return -1;
  }
  // A rejected position reply is sent again within the request's three
  // retries; only the fourth rejection in a row asks.
  void positionRejected(const std::string& reply) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const size_t shown = boxes.size();
      position(reply);
      EXPECT_EQ(boxes.size(), shown) << "asked at attempt " << attempt;
    }
    position(reply);
  }
  void status(const std::string& reply) {
    engine->requests().sendRequest(&window, cmd::status, engine->replies().statusHandler());
    dbl.complete(dbl.sentCount() - 1, reply);
  }
};

TEST_F(RepliesTest, PositionReplyLengthDecidesBeforeAnythingIsRead) {
  positionRejected(std::string(73, '0'));
  EXPECT_EQ(boxes.size(), 1u);    // rejected four times: the question
  EXPECT_EQ(dbl.sentCount(), 5);  // three re-sends, nothing armed by the handler

  boxes.clear();
  answers = {IDIGNORE};
  goOnline();
  const int before = dbl.sentCount();
  std::string garbled(74, 'x');
  garbled[0] = '0';
  positionRejected(garbled);  // long enough: the next request goes out before the numbers fail
  EXPECT_EQ(dbl.commands(before), "_P _P _P _P");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(RepliesTest, PositionReplyStoresTheSampleAndArmsTheNext) {
  position(positionReply(2, 1.5f, -2.0f, 3.25f, 90.0f, 90.0f, 10.0f));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FLOAT_EQ(sample.x, 1.5f);
  EXPECT_FLOAT_EQ(sample.z, 3.25f);
  EXPECT_FLOAT_EQ(sample.c, 10.0f);
  EXPECT_NEAR(sample.i, 1.0f, 1e-6);
  EXPECT_NEAR(sample.j, 0.0f, 1e-6);
  EXPECT_NEAR(sample.k, 0.0f, 1e-6);
  EXPECT_EQ(dbl.command(-1), "_P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}

TEST_F(RepliesTest, StatusWordSetsTheButtons) {
  struct Case {
    int status;
    bool front, back;
  };
  for (const Case& c :
       {Case{1, false, true}, Case{2, true, false}, Case{3, true, true}, Case{0, false, false}}) {
    position(positionReply(c.status, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(sample.front, c.front) << c.status;
    EXPECT_EQ(sample.back, c.back) << c.status;
  }
}

TEST_F(RepliesTest, LockAnglesKeepsTheAnglesAndRecomputesTheDirection) {
  position(positionReply(0, 1, 1, 1, 90, 90, 5));
  settings.modes.lockAngles = 1;
  sample.i = sample.j = sample.k = 0.0f;
  position(positionReply(0, 7, 8, 9, 0, 0, 0));
  EXPECT_FLOAT_EQ(sample.x, 7.0f);
  EXPECT_FLOAT_EQ(sample.a, 90.0f);
  EXPECT_FLOAT_EQ(sample.c, 5.0f);
  EXPECT_NEAR(sample.i, 1.0f, 1e-6);
}

TEST_F(RepliesTest, TriggerModeKReplyNeedsEightNumbers) {
  settings.modes.requestedTriggerMode = TriggerMode::K;
  position(positionReply(0, 0, 0, 0, 0, 0, 0));  // this reply arms a _K
  ASSERT_EQ(dbl.command(-1), "_K");
  std::string seven = "0 1 2 3 4 5 6 7";
  seven.resize(90, ' ');
  answers = {IDIGNORE};
  positionRejected(seven);
  EXPECT_EQ(boxes.size(), 1u);
  boxes.clear();
  goOnline();
  std::string eight = "0 1 2 3 4 5 6 0.25 0.75";
  eight.resize(90, ' ');
  position(eight);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FLOAT_EQ(sample.option2, 0.75f);
}

// Position requests take the time-out their reply's length needs on the line:
// length x 8000 / BAUD + the base, with their three retries.
TEST_F(RepliesTest, PositionRequestsDeriveTheirTimeOut) {
  const struct {
    int32_t baud;
    TriggerMode trigger;
    uint32_t timeout;
  } cases[] = {{9600, TriggerMode::P, 111},  {9600, TriggerMode::K, 125},
               {9600, TriggerMode::F, 130},  {115200, TriggerMode::P, 55},
               {115200, TriggerMode::F, 56}, {0, TriggerMode::P, 111}};  // no rate: 9600
  settings.user.linkTimeBase = 50;
  for (const auto& c : cases) {
    settings.user.baud = c.baud;
    settings.modes.requestedTriggerMode = c.trigger;
    engine->session().goOffline();  // nothing in flight
    link.online = true;
    engine->polling().pollNext(&window);
    EXPECT_EQ(dbl.sent(-1).timeoutMs, c.timeout) << c.baud << " " << int(c.trigger);
  }
}

// A piece of another reply whose first number reads as a fault is rejected
// like any unreadable reply: no fault is raised and its status word is not
// taken.
TEST_F(RepliesTest, APieceOfAnotherReplyRaisesNoFault) {
  std::string piece = "+76.2000 +0.5000 +0.6000 +0.7000\r\n";
  piece.resize(74, ' ');
  const int32_t statusBefore = sample.status;
  position(piece);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sample.status, statusBefore);
  EXPECT_TRUE(link.online);
  EXPECT_EQ(dbl.command(-1), "_P");
}

TEST_F(RepliesTest, StreamModeUsesTheStreamTask) {
  // A stream task hands out its own handler; the link arms it in stream collection.
  struct Stream : PositionTask {
    int streamed = 0;
    PositionRequest positionRequest(TriggerMode) override {
      return {&cmd::positionP, [this](CompletedRequest&) { return ++streamed, 0; }, nullptr};
    }
  } stream;
  engine->polling().tasks().add(TaskSlot::stream, &stream);
  settings.modes.collectionMode = CollectionMode::stream;
  position(positionReply(0, 0, 0, 0, 0, 0, 0));  // arms the stream request
  position(positionReply(0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(stream.streamed, 1);
}

TEST_F(RepliesTest, CertificationRepliesTakeTheirFields) {
  cert::BallBarPolling ballBar(engine->polling());
  cert::CertificationPolling stepGauge(engine->polling());
  engine->polling().tasks().add(TaskSlot::ballBar, &ballBar);
  engine->polling().tasks().add(TaskSlot::stepGauge, &stepGauge);
  settings.modes.certificationMode = CertificationMode::stepGauge;
  stepGauge.startX = 10.0f;
  position(positionReply(0, 0, 0, 0, 0, 0, 0));      // arms the certification _P
  dbl.complete(lastPosition(), "0 12.5 1 2 3 4 5");  // no length check
  EXPECT_TRUE(boxes.empty());
  EXPECT_FLOAT_EQ(sample.x, 2.5f);

  settings.modes.certificationMode = CertificationMode::ballBar;
  position("0 1 2 3 4 5 6");  // arms the ball-bar _F
  ASSERT_EQ(dbl.command(-1), "_F");
  position("0 1 2 3 4 5 6 20.125 21.5");
  EXPECT_FLOAT_EQ(sample.barLength, 20.125f);
  EXPECT_FLOAT_EQ(sample.temperature, 21.5f);
  answers = {IDIGNORE};
  positionRejected("0 1 2 3 4 5 6 20.125");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(RepliesTest, StatusReplyStoresTheControllerState) {
  status(statusReply("4.6", 1.0, "KA-77", 1));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(settings.controller.controllerVersion, 460);
  EXPECT_EQ(settings.controller.armSerial.str(), "KA-77");
  EXPECT_EQ(settings.controller.calibrationDate.str(), "03-02-2001");
  EXPECT_EQ(settings.controller.auxSwitchActive, 1);  // bit 15 of 0x8000
  EXPECT_EQ(settings.controller.endStopWarning, 0);
  EXPECT_FLOAT_EQ(sample.temperature, 21.5f);
  EXPECT_EQ(settings.controller.tipTable.currentTip, 1);
  EXPECT_STREQ(settings.controller.tipTable.probeName.data(), "Ball Probe");
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - On Line - [Ball Probe]"));
  // 4.60 rounds the tips: 1.1 + 0.0005 cut to three decimals.
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipOffsets[0][0], 1.1f);
  EXPECT_FLOAT_EQ(settings.controller.tipTable.currentTipError, 0.0013f);
}

TEST_F(RepliesTest, StatusReplyWithAnImpossibleVersionFails) {
  answers = {IDIGNORE, IDIGNORE};
  status(statusReply("0.5"));
  EXPECT_EQ(settings.controller.controllerVersion, 100);
  EXPECT_EQ(boxes.size(), 1u);
  goOnline();
  status("");  // no version at all counts as 0
  EXPECT_EQ(settings.controller.controllerVersion, 100);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(RepliesTest, StatusReplyUnitChangeConvertsTheSample) {
  int repaints = 0;
  engine->hooks().repaintBuffer = [&] { ++repaints; };
  position(positionReply(0, 1.0f, 2.0f, -1.0f, 0, 0, 0));
  units.unitsChangePending = true;
  status(statusReply("4.60", 25.4));
  EXPECT_DOUBLE_EQ(settings.controller.unitFactor, 25.4);
  EXPECT_EQ(settings.controller.unitLabel.str(), "mm");
  EXPECT_FLOAT_EQ(sample.x, 25.4f);
  EXPECT_FLOAT_EQ(sample.z, -25.4f);
  EXPECT_TRUE(units.unitsChanged);
  EXPECT_FALSE(units.unitsChangePending);
  EXPECT_EQ(repaints, 1);
  status(statusReply("4.60", 24.0));
  EXPECT_EQ(settings.controller.unitLabel.str(), "\" ");
  EXPECT_NEAR(sample.x, 1.0f, 1e-6);
  EXPECT_EQ(repaints, 2);
}

// The sample is converted with 25.4 in double precision and stored single, to
// the bit: a single-precision 25.4f gives other values for many lengths.
TEST_F(RepliesTest, StatusReplyUnitChangeIsExact) {
  const float x = 0.0481f, y = 0.0037f;
  sample.x = x;
  status(statusReply("4.60", 25.4));
  EXPECT_EQ(sample.x, static_cast<float>(double(x) * 25.4));
  sample.y = y;
  status(statusReply("4.60", 1.0));
  EXPECT_EQ(sample.y, static_cast<float>(double(y) / 25.4));
}

// The capture lengths are read from the settings file in the unit the
// controller reports first; a later change converts them with the sample.
TEST_F(RepliesTest, StatusReplyUnitChangeConvertsTheCaptureLengthsAfterTheFirst) {
  UserSettings& u = settings.user;
  u.streamResolution = 0.25f;
  u.rangeBegin = 2.0f;
  u.increment = 0.5f;
  u.rangeEnd = 3.0f;
  u.userPlane.translation = {1, -2, 4};
  // The build-mode position tolerance is a length; its direction one is not.
  u.buildModeXyz = 0.002f;
  u.buildModeIjk = 0.01f;
  std::vector<bool> converted;
  engine->hooks().lengthsConverted = [&](bool toMillimetres) {
    converted.push_back(toMillimetres);
  };
  status(statusReply("4.60", 25.4));  // the first: taken as millimetres, unconverted
  EXPECT_EQ(u.streamResolution, 0.25f);
  EXPECT_EQ(u.buildModeXyz, 0.002f);
  EXPECT_TRUE(converted.empty());
  status(statusReply("4.60", 1.0));
  EXPECT_EQ(u.streamResolution, static_cast<float>(double(0.25f) / 25.4));
  EXPECT_EQ(u.buildModeXyz, static_cast<float>(double(0.002f) / 25.4));
  EXPECT_EQ(u.buildModeIjk, 0.01f);
  EXPECT_EQ(u.rangeBegin, static_cast<float>(2.0 / 25.4));
  EXPECT_EQ(u.increment, static_cast<float>(0.5 / 25.4));
  EXPECT_EQ(u.rangeEnd, static_cast<float>(3.0 / 25.4));
  EXPECT_DOUBLE_EQ(u.userPlane.translation.z, 4 / 25.4);
  status(statusReply("4.60", 1.0));  // no change, no conversion
  status(statusReply("4.60", 25.4));
  EXPECT_FLOAT_EQ(u.streamResolution, 0.25f);
  EXPECT_DOUBLE_EQ(u.userPlane.translation.y, -2);
  EXPECT_EQ(converted, (std::vector<bool>{false, true}));
}

TEST_F(RepliesTest, StatusReplyQueriesAndClockByVersion) {
  struct Case {
    const char* version;
    const char* sent;
    bool firstStatusAfter;
  };
  const Case cases[] = {
      {"4.60", "", false},
      {"4.70", "_a0\r\n _a1\r\n _a2\r\n _a3\r\n", false},
      {"4.80", "_a0\r\n _a1\r\n _a2\r\n _a3\r\n _Y2", true},
      {"7.00", "_a0\r\n _a1\r\n _a2\r\n _a3\r\n", false},
      {"7.14", "_a0\r\n _a1\r\n _a2\r\n _a3\r\n _Y2", true},
  };
  for (const Case& c : cases) {
    link.firstStatus = true;
    const int from = dbl.sentCount();
    status(statusReply(c.version));
    std::string sent;
    for (int i = from + 1; i < dbl.sentCount(); ++i) {
      std::string command = dbl.command(i);
      if (command.rfind("_Y2 ", 0) == 0) command = "_Y2";
      sent += (sent.empty() ? "" : " ") + command;
    }
    EXPECT_EQ(sent, c.sent) << c.version;
    EXPECT_EQ(link.firstStatus, c.firstStatusAfter) << c.version;
  }
  // The _Y2 carries the time and its reply clears the flag.
  const ArmRequest y2 = dbl.sent(-1);
  EXPECT_EQ(std::strlen(y2.command), 14u);
  EXPECT_EQ(y2.replyLength, 19u);
  dbl.complete(dbl.sentCount() - 1, "0");
  EXPECT_FALSE(link.firstStatus);
}

TEST_F(RepliesTest, TipQueryReplyFillsTheTipTable) {
  settings.controller.tipTable.currentTip = 2;
  settings.controller.controllerVersion = 470;
  engine->requests().sendRequest(nullptr, cmd::tipQuery(2), engine->replies().tipQueryHandler());
  dbl.complete(dbl.sentCount() - 1, "2 1.5 2.5 -3.5 0.0021");
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipOffsets[2][2], -3.5f);
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipErrors[2], 0.0021f);
  EXPECT_FLOAT_EQ(settings.controller.tipTable.currentTipError, 0.0021f);
  const TipTable before = settings.controller.tipTable;
  engine->requests().sendRequest(nullptr, cmd::tipQuery(3), engine->replies().tipQueryHandler());
  dbl.complete(dbl.sentCount() - 1, "4 9 9 9 9");
  EXPECT_EQ(settings.controller.tipTable, before);
}

TEST(TipValues, RoundingOfOlderControllers) {
  TipTable mm;
  mm.tipOffsets[0] = {12.3449f, -12.3449f, 0.0f};
  mm.currentTipError = 0.01234f;
  roundTipValues(mm, 25.4);
  EXPECT_FLOAT_EQ(mm.tipOffsets[0][0], 12.34f);
  EXPECT_FLOAT_EQ(mm.tipOffsets[0][1], -12.3449f);
  EXPECT_FLOAT_EQ(mm.currentTipError, 0.012f);
  TipTable inch;
  inch.tipOffsets[1] = {1.2346f, 1.23449f, 0.0f};
  roundTipValues(inch, 1.0);
  EXPECT_FLOAT_EQ(inch.tipOffsets[1][0], 1.235f);
  EXPECT_FLOAT_EQ(inch.tipOffsets[1][1], 1.234f);
  EXPECT_FLOAT_EQ(inch.currentTipError, 0.0001f);
}

TEST(TipValues, ProbeNameRule) {
  TipTable tips;
  const char* expected[] = {"Point Probe", "Ball Probe", "Custom #1", "Custom #2"};
  for (int tip = 0; tip < 4; ++tip) {
    tips.currentTip = tip;
    applyProbeName(tips, std::nullopt);
    EXPECT_STREQ(tips.probeName.data(), expected[tip]);
  }
  applyProbeName(tips, std::string(40, 'n'));
  EXPECT_EQ(std::strlen(tips.probeName.data()), 29u);
}

TEST_F(RepliesTest, SmallReplies) {
  answers = {IDNO};
  engine->requests().sendRequest(&window, cmd::volumeUp, engine->replies().statusOnlyHandler());
  dbl.complete(dbl.sentCount() - 1, "12");  // code 3
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(link.online);

  const int closes = dbl.closeCount();
  engine->requests().sendRequest(&window, cmd::portChange(19200, 'n', 8, 1),
                                 engine->replies().linkClosingHandler());
  dbl.complete(dbl.sentCount() - 1, "");
  EXPECT_EQ(dbl.closeCount(), closes + 1);
  EXPECT_TRUE(link.online);  // the link-closing handler changes no flag
}

TEST_F(RepliesTest, OverLongReplyIsCutAtTheRecord) {
  std::string huge(600, '7');
  dbl.complete(lastPosition(), huge);  // 512 characters reach the program, unterminated
  EXPECT_STREQ(link.lastReply.command, "_P");
  EXPECT_EQ(std::strlen(link.lastReply.reply), 511u);
}

}  // namespace
