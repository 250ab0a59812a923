// The link's behaviour on the line, against a scripted peer on a pty.
#include <QDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/comm/kelmcomm_fixture.h"
#include "tests/comm/pty_peer.h"

namespace commtest {
namespace {

constexpr char kPortReply[] = "9600 n 8 1\r\n";

// Answers the arm check and a few commands; "_X<text>" replies are shaped by
// the tests below.
PeerReply standardReply(const std::string& command) {
  if (command == "_I") return {kPortReply};
  if (command == "_P") return {"0 +1.0 +2.0 +3.0 +0.5 +0.6 +0.7" + std::string(41, ' ') + "\r\n"};
  return {"0\r\n"};
}

class LinkTest : public KelmcommTest {
 protected:
  void start(PtyPeer::Responder responder = standardReply) {
    peer_ = std::make_unique<PtyPeer>(std::move(responder));
    ASSERT_FALSE(peer_->devicePath().isEmpty());
    mapPort(4, peer_->devicePath());
  }
  void TearDown() override {
    closeComm(&window);
    KelmcommTest::TearDown();
    peer_.reset();
  }

  CompletionWindow window;
  std::unique_ptr<PtyPeer> peer_;
};

TEST_F(LinkTest, ControlReportsParametersAndTheCommandGoesOutUnchanged) {
  start();
  EXPECT_GE(version(nullptr), 214);
  CommSettings settings{28, 0, 19200, 7, 2, 4, 'e'};
  ASSERT_EQ(controlEx(&window, &settings, onControlEx), 0);
  ASSERT_TRUE(waitUntil([] { return !controlSettings.empty(); }, 3000));
  const CommSettings& inUse = controlSettings.back();
  EXPECT_EQ(inUse.size, 28);
  EXPECT_EQ(inUse.status, 0);
  EXPECT_EQ(inUse.baud, 19200);
  EXPECT_EQ(inUse.dataBits, 7);
  EXPECT_EQ(inUse.stopBits, 2);
  EXPECT_EQ(inUse.port, 4);
  EXPECT_EQ(inUse.parity, 'e');

  const std::string alignment = "_C2 +0.0 +0.0 +0.0 +0.0 +0.0 +0.0\r\n";
  const ArmRequest done = roundTrip(window, alignment, 3);
  EXPECT_EQ(done.status, 0u);
  EXPECT_STREQ(done.reply, "0\r\n");
  EXPECT_STREQ(done.command, alignment.c_str());
  EXPECT_EQ(peer_->commands().back(), alignment);

  // The plain form, on the same window, reports through its own callback.
  ASSERT_EQ(control(&window, 4, onControl), 0);
  ASSERT_TRUE(waitUntil([] { return !controlStatuses.empty(); }, 3000));
  EXPECT_EQ(controlStatuses.back(), 0u);
}

TEST_F(LinkTest, KelmSendCommandCopiesTheRecordAtOnce) {
  start();
  ASSERT_EQ(takeControl(window, 4), 0u);
  ArmRequest request = makeRequest(&window, "_P", 74, 1000, 0);
  ASSERT_NE(sendCommand(&window, &request), 0);
  std::strcpy(request.command, "_G");  // the caller reuses its record at once
  ASSERT_TRUE(waitUntil([&] { return !window.completions.empty(); }, 2000));
  EXPECT_STREQ(window.completions.back().command, "_P");
  EXPECT_EQ(std::strlen(window.completions.back().reply), 74u);
  EXPECT_EQ(peer_->count("_P"), 1);
}

// How replies of different shapes complete.
struct ReplyCase {
  const char* name;
  PeerReply reply;
  uint32_t expected;     // reply length asked for
  std::string received;  // the record's reply text
};

TEST_F(LinkTest, RepliesCompleteByLengthOrByAQuietLine) {
  const std::string full = std::string(72, 'x') + "\r\n";
  const std::string longer = std::string(100, 'y') + "\r\n";
  const ReplyCase cases[] = {
      {"exact", {full}, 74, full},
      {"short reply delivered short", {"12 short\r\n"}, 74, "12 short\r\n"},
      {"longer reply read whole", {longer}, 74, longer},
      {"longer reply read on to its line end",
       {std::string(74, 'y'), 0, std::string(26, 'y') + "\r\n", 3},
       74,
       longer},
      {"reply beyond the record keeps what the record holds",
       {std::string(700, 'z') + "\r\n"},
       285,
       std::string(sizeof(ArmRequest::reply) - 1, 'z')},
      {"reply in pieces",
       {"0 1 2\r\n3 4 5\r\n", 0, "6 7 8\r\n", 2},
       21,
       "0 1 2\r\n3 4 5\r\n6 7 8\r\n"},
      {"no line end: what came by the time-out", {"partial"}, 74, "partial"},
  };
  // The responder runs on the peer's thread, which outlives this body: it
  // owns its replies, and the case it answers is shared atomically.
  auto replies = std::make_shared<std::vector<PeerReply>>();
  for (const ReplyCase& c : cases) replies->push_back(c.reply);
  auto current = std::make_shared<std::atomic<size_t>>(0);
  start([replies, current](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    return (*replies)[current->load()];
  });
  ASSERT_EQ(takeControl(window, 4), 0u);
  for (size_t index = 0; index < std::size(cases); ++index) {
    current->store(index);
    const ReplyCase& c = cases[index];
    const ArmRequest done = roundTrip(window, "_T", c.expected, 300);
    EXPECT_EQ(done.status, 0u) << c.name;
    EXPECT_EQ(std::string(done.reply), c.received) << c.name;
  }
}

TEST_F(LinkTest, LongReplyAndUnsolicitedBytesNeverLeakIntoTheNextRequest) {
  start([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    if (command == "_A") return {std::string(30, 'a') + "\r\n", 0, std::string(30, 'b') + "\r\n"};
    if (command == "_B") return {"0\r\n", 0, "noise\r\n", 40};
    return {"0 next\r\n"};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);
  // Asked for 32 characters, the reply has a second line right behind the
  // first: it must not spill into the next request.
  EXPECT_EQ(std::string(roundTrip(window, "_A", 32).reply, 30), std::string(30, 'a'));
  EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 next\r\n");
  // Bytes that come after a completed reply are discarded before the next send.
  EXPECT_STREQ(roundTrip(window, "_B", 3).reply, "0\r\n");
  QThread::msleep(100);
  EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 next\r\n");
}

// On a line whose characters come one after the other, a reply of exactly the
// expected length that ends a line, with a further line right behind it, is
// read whole; the line is clean for the next request.
TEST_F(LinkTest, FullLengthReplyWithAFurtherLineRightBehindIsReadWhole) {
  constexpr int kCharMicros = 1042;  // 9600 baud
  const std::string first = std::string(30, 'a') + "\r\n";
  const std::string second = std::string(30, 'b') + "\r\n";
  start([first, second](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    if (command == "_A") return {first, 0, second, 0, kCharMicros};
    return {"0 next\r\n", 0, {}, 0, kCharMicros};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(std::string(roundTrip(window, "_A", 32).reply), first + second) << round;
    EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 next\r\n") << round;
  }
}

TEST_F(LinkTest, DroppedReplyIsRetriedThenReportedAsTimeOut) {
  // Shared with the responder, which runs on the peer's thread and outlives
  // this body.
  struct Drops {
    std::atomic<int> done{0};
    std::atomic<int> wanted{1};
  };
  auto drops = std::make_shared<Drops>();
  std::atomic<int>& dropped = drops->done;
  std::atomic<int>& dropsWanted = drops->wanted;
  start([drops](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    if (drops->done.load() < drops->wanted.load()) {
      ++drops->done;
      return {};
    }
    return {"0 after retry\r\n"};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);

  ArmRequest done = roundTrip(window, "_P", 15, 150, 1);
  EXPECT_EQ(done.status, 0u);
  EXPECT_STREQ(done.reply, "0 after retry\r\n");
  EXPECT_EQ(done.missed, 1u);  // the program counts the silent retries
  EXPECT_EQ(peer_->count("_P"), 2);

  dropped = 0;
  dropsWanted = 100;
  const auto started = std::chrono::steady_clock::now();
  done = roundTrip(window, "_G", 285, 150, 2);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(done.status & KELM_STATUS_TIMEOUT, KELM_STATUS_TIMEOUT);
  EXPECT_STREQ(done.reply, "");
  EXPECT_EQ(peer_->count("_G"), 3);
  EXPECT_EQ(done.missed, 3u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(3 * 150));
}

// A reply that comes after its request timed out, whole or the rest of one
// cut short by the time-out, is never taken as the answer to the next request.
TEST_F(LinkTest, LateRepliesAreNotTakenAsTheNextRequestsReply) {
  start([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    if (command == "_L") return {"0 late\r\n", 60};
    // The first part before the time-out, the rest long after it: the middle
    // of a position reply starts with a number that reads as a fault.
    if (command == "_C") return {"0 +1.0000 +2.0000 ", 20, "+76.2000 +0.5000 +0.6\r\n", 130};
    return {"0 next\r\n"};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);

  const ArmRequest cut = roundTrip(window, "_C", 74, 60);
  EXPECT_EQ(cut.status, 0u);
  EXPECT_STREQ(cut.reply, "0 +1.0000 +2.0000 ");
  EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 next\r\n");

  const ArmRequest late = roundTrip(window, "_L", 8, 50);
  EXPECT_EQ(late.status & KELM_STATUS_TIMEOUT, KELM_STATUS_TIMEOUT);
  EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 next\r\n");
  // The line is in step again.
  EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 next\r\n");
}

TEST_F(LinkTest, ZeroLengthRequestCompletesRightAfterSending) {
  start([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    return {"late\r\n", 100};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);
  const auto started = std::chrono::steady_clock::now();
  const ArmRequest done = roundTrip(window, "_H1", 0, 500);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(80));
  EXPECT_EQ(done.status, 0u);
  EXPECT_STREQ(done.reply, "");
}

TEST_F(LinkTest, SilentLineIsNotConnectedAndMissingDeviceIsUnavailable) {
  start([](const std::string&) -> PeerReply { return {}; });
  EXPECT_EQ(takeControl(window, 4), KELM_STATUS_NOT_CONNECTED);
  ArmRequest request = makeRequest(&window, "_P", 74, 1000, 0);
  EXPECT_EQ(sendCommand(&window, &request), 0) << "no session after a failed control";

  mapPort(9, "/nonexistent/ttyKELM");
  CompletionWindow other;
  ASSERT_EQ(control(&other, 9, onControl), 0);
  ASSERT_TRUE(waitUntil([] { return !controlStatuses.empty(); }, 3000));
  EXPECT_EQ(controlStatuses.back(), KELM_STATUS_PORT_UNAVAILABLE);
  closeComm(&other);
}

TEST_F(LinkTest, NothingCompletesAfterClose) {
  start([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    if (command == "_S") return {"0 slow\r\n", 200};
    return {"0 fast\r\n"};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);

  // A request in flight and one queued behind it.
  ArmRequest slow = makeRequest(&window, "_S", 8, 1000, 0);
  ArmRequest queued = makeRequest(&window, "_Q", 8, 1000, 0);
  ASSERT_NE(sendCommand(&window, &slow), 0);
  ASSERT_NE(sendCommand(&window, &queued), 0);
  QThread::msleep(50);
  closeComm(&window);
  waitUntil([] { return false; }, 400);
  EXPECT_TRUE(window.completions.empty());
  EXPECT_EQ(peer_->count("_Q"), 0);

  // A completion already posted but not yet handled is taken back.
  ASSERT_EQ(takeControl(window, 4), 0u);
  ArmRequest fast = makeRequest(&window, "_F", 8, 1000, 0);
  ASSERT_NE(sendCommand(&window, &fast), 0);
  QThread::msleep(150);  // the reply came and was posted; no events handled meanwhile
  ASSERT_EQ(peer_->count("_F"), 1);
  closeComm(&window);
  waitUntil([] { return false; }, 100);
  EXPECT_TRUE(window.completions.empty());

  // The link is usable again after a new control.
  ASSERT_EQ(takeControl(window, 4), 0u);
  EXPECT_STREQ(roundTrip(window, "_F", 8).reply, "0 fast\r\n");
}

TEST_F(LinkTest, UnloadingWithARequestInFlightDropsItsCompletion) {
  start([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    return {"0 slow\r\n", 100};
  });
  ASSERT_EQ(takeControl(window, 4), 0u);
  ArmRequest request = makeRequest(&window, "_S", 8, 1000, 0);
  ASSERT_NE(sendCommand(&window, &request), 0);
  QThread::msleep(20);
  KelmcommTest::TearDown();  // unloads the module: links closed, workers joined
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(window.completions.empty());
  SetUp();  // load again so the fixture's own tear-down has a module
}

// Two windows, each with its own link and line, busy at the same time; one of
// them sends from another thread, as the program's probe thread does.
TEST_F(LinkTest, TwoWindowsUseTwoLinksAtOnce) {
  start();
  PtyPeer other([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    return {"7 other\r\n"};
  });
  mapPort(7, other.devicePath());
  CompletionWindow second;
  ASSERT_EQ(takeControl(window, 4), 0u);
  ASSERT_EQ(takeControl(second, 7), 0u);
  constexpr int kRounds = 20;
  std::thread sender([&] {
    for (int n = 0; n < kRounds; ++n) {
      ArmRequest request = makeRequest(&second, "_T", 9, 1000, 0);
      while (sendCommand(&second, &request) == 0) QThread::msleep(1);
    }
  });
  for (int n = 0; n < kRounds; ++n) {
    ArmRequest request = makeRequest(&window, "_P", 74, 1000, 0);
    ASSERT_NE(sendCommand(&window, &request), 0);
  }
  sender.join();
  EXPECT_TRUE(waitUntil(
      [&] { return window.completions.size() >= kRounds && second.completions.size() >= kRounds; },
      10000));
  EXPECT_EQ(window.completions.size(), size_t{kRounds});
  EXPECT_EQ(second.completions.size(), size_t{kRounds});
  for (const ArmRequest& done : window.completions) EXPECT_EQ(std::strlen(done.reply), 74u);
  for (const ArmRequest& done : second.completions) EXPECT_STREQ(done.reply, "7 other\r\n");
  EXPECT_EQ(peer_->count("_T"), 0);
  EXPECT_EQ(other.count("_P"), 0);
  closeComm(&second);
}

int threadCount() {
  return static_cast<int>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Every destroyed window lets go of its link's thread; the link is reaped by
// the next call of any window.
TEST_F(LinkTest, DestroyedWindowsLeaveNoThreadsBehind) {
  start();
  ASSERT_EQ(takeControl(window, 4), 0u);
  const int before = threadCount();
  for (int n = 0; n < 5; ++n) {
    CompletionWindow passing;
    ASSERT_EQ(takeControl(passing, 4, 9600), KELM_STATUS_PORT_UNAVAILABLE) << "the line is in use";
  }
  closeComm(&window);
  ASSERT_EQ(takeControl(window, 4), 0u);
  EXPECT_TRUE(waitUntil([&] { return threadCount() <= before; }, 2000))
      << threadCount() << " threads, " << before << " before";
}

TEST_F(LinkTest, DestroyedWindowClosesItsLink) {
  start([](const std::string& command) -> PeerReply {
    if (command == "_I") return {kPortReply};
    return {"0 slow\r\n", 100};
  });
  auto doomed = std::make_unique<CompletionWindow>();
  ASSERT_EQ(takeControl(*doomed, 4), 0u);
  ArmRequest request = makeRequest(doomed.get(), "_S", 8, 1000, 0);
  ASSERT_NE(sendCommand(doomed.get(), &request), 0);
  doomed.reset();
  waitUntil([] { return false; }, 300);
  // A new window gets a fresh link on the same line.
  ASSERT_EQ(takeControl(window, 4), 0u);
  EXPECT_STREQ(roundTrip(window, "_N", 8).reply, "0 slow\r\n");
}

}  // namespace
}  // namespace commtest
