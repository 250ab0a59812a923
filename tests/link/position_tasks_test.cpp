// Which position request the link arms under each combination of the session
// modes, with the tasks the program registers, and the precedence between
// tasks.
#include "cert/certification_polling.h"
#include "link/position_tasks.h"
#include "tests/link/link_fixture.h"

namespace {

using C = CollectionMode;
using T = TriggerMode;
using Cert = CertificationMode;

// How the armed request's reply is read, seen from what a short reply with a
// bar length does: the plain position readers refuse it (length), the
// certification reader takes x, the ball-bar reader the bar length.
enum class Reader { position, certification, ballBar };

struct PollCase {
  C collection;
  Cert certification;
  T trigger;
  const char* command;
  uint32_t length;
  Reader reader;
};

constexpr PollCase kPollCases[] = {
    // Single point: the trigger mode's command unless a test takes over.
    {C::singlePoint, Cert::none, T::P, "_P", 74, Reader::position},
    {C::singlePoint, Cert::none, T::K, "_K", 90, Reader::position},
    {C::singlePoint, Cert::none, T::F, "_F", 96, Reader::position},
    {C::singlePoint, Cert::ballBar, T::P, "_F", 96, Reader::ballBar},
    {C::singlePoint, Cert::ballBar, T::K, "_F", 96, Reader::ballBar},
    {C::singlePoint, Cert::ballBar, T::F, "_F", 96, Reader::ballBar},
    {C::singlePoint, Cert::stepGauge, T::P, "_P", 74, Reader::certification},
    {C::singlePoint, Cert::stepGauge, T::K, "_P", 74, Reader::certification},
    {C::singlePoint, Cert::stepGauge, T::F, "_P", 74, Reader::certification},
    {C::singlePoint, Cert::sphereToSphere, T::P, "_P", 74, Reader::certification},
    {C::singlePoint, Cert::sphereToSphere, T::K, "_P", 74, Reader::certification},
    {C::singlePoint, Cert::sphereToSphere, T::F, "_P", 74, Reader::certification},
    // Stream and locked plane (no capture task registered here): the trigger
    // mode's command whatever the certification mode.
    {C::stream, Cert::none, T::P, "_P", 74, Reader::position},
    {C::stream, Cert::none, T::K, "_K", 90, Reader::position},
    {C::stream, Cert::none, T::F, "_F", 96, Reader::position},
    {C::stream, Cert::ballBar, T::P, "_P", 74, Reader::position},
    {C::stream, Cert::ballBar, T::K, "_K", 90, Reader::position},
    {C::stream, Cert::ballBar, T::F, "_F", 96, Reader::position},
    {C::stream, Cert::stepGauge, T::P, "_P", 74, Reader::position},
    {C::stream, Cert::stepGauge, T::K, "_K", 90, Reader::position},
    {C::stream, Cert::stepGauge, T::F, "_F", 96, Reader::position},
    {C::stream, Cert::sphereToSphere, T::P, "_P", 74, Reader::position},
    {C::stream, Cert::sphereToSphere, T::K, "_K", 90, Reader::position},
    {C::stream, Cert::sphereToSphere, T::F, "_F", 96, Reader::position},
    {C::lockedPlane, Cert::none, T::P, "_P", 74, Reader::position},
    {C::lockedPlane, Cert::none, T::K, "_K", 90, Reader::position},
    {C::lockedPlane, Cert::none, T::F, "_F", 96, Reader::position},
    {C::lockedPlane, Cert::ballBar, T::P, "_P", 74, Reader::position},
    {C::lockedPlane, Cert::ballBar, T::K, "_K", 90, Reader::position},
    {C::lockedPlane, Cert::ballBar, T::F, "_F", 96, Reader::position},
    {C::lockedPlane, Cert::stepGauge, T::P, "_P", 74, Reader::position},
    {C::lockedPlane, Cert::stepGauge, T::K, "_K", 90, Reader::position},
    {C::lockedPlane, Cert::stepGauge, T::F, "_F", 96, Reader::position},
    {C::lockedPlane, Cert::sphereToSphere, T::P, "_P", 74, Reader::position},
    {C::lockedPlane, Cert::sphereToSphere, T::K, "_K", 90, Reader::position},
    {C::lockedPlane, Cert::sphereToSphere, T::F, "_F", 96, Reader::position},
};

class PollingTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // As the main window registers them.
    ballBar.emplace(engine->polling());
    stepGauge.emplace(engine->polling());
    sphereToSphere.emplace(engine->polling());
    engine->polling().tasks().add(TaskSlot::ballBar, &*ballBar);
    engine->polling().tasks().add(TaskSlot::stepGauge, &*stepGauge);
    engine->polling().tasks().add(TaskSlot::sphereToSphere, &*sphereToSphere);
  }
  std::optional<cert::BallBarPolling> ballBar;
  std::optional<cert::CertificationPolling> stepGauge;
  std::optional<cert::CertificationPolling> sphereToSphere;
};

TEST_F(PollingTest, EachCombinationOfModesArmsTodaysRequest) {
  settings.user.baud = 9600;
  settings.user.linkTimeBase = 50;
  for (const PollCase& c : kPollCases) {
    SCOPED_TRACE(testing::Message() << "collection " << int(c.collection) << " certification "
                                    << int(c.certification) << " trigger " << int(c.trigger));
    settings.modes.collectionMode = c.collection;
    settings.modes.certificationMode = c.certification;
    settings.modes.requestedTriggerMode = c.trigger;
    engine->session().goOffline();  // nothing in flight
    link.online = true;
    sample = PositionSample{};
    boxes.clear();
    engine->polling().pollNext(&window);
    EXPECT_EQ(settings.modes.triggerMode, c.trigger);
    const ArmRequest r = dbl.sent(-1);
    EXPECT_STREQ(r.command, c.command);
    EXPECT_EQ(r.replyLength, c.length);
    EXPECT_EQ(r.timeoutMs, c.length * 8000u / 9600u + 50u);  // derived from the length
    EXPECT_EQ(r.retries, 3u);
    EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);

    answers = {platform::IDABORT};
    dbl.complete(dbl.sentCount() - 1, "0 1 2 3 4 5 6 20.125 21.5");
    switch (c.reader) {
      case Reader::position:
        // Refused (too short): sent again within its three retries, then the question.
        EXPECT_TRUE(boxes.empty());
        for (int again = 0; again < 3; ++again)
          dbl.complete(dbl.sentCount() - 1, "0 1 2 3 4 5 6 20.125 21.5");
        EXPECT_EQ(boxes.size(), 1u);
        break;
      case Reader::certification:
        EXPECT_TRUE(boxes.empty());
        EXPECT_FLOAT_EQ(sample.x, 1.0f);
        EXPECT_FLOAT_EQ(sample.barLength, 0.0f);
        break;
      case Reader::ballBar:
        EXPECT_TRUE(boxes.empty());
        EXPECT_FLOAT_EQ(sample.barLength, 20.125f);
        break;
    }
  }
}

// A task standing in for any subsystem: it answers with its own command.
struct StandIn : PositionTask {
  PositionRequest positionRequest(TriggerMode) override { return {&cmd::positionK, {}, nullptr}; }
};

TEST(TaskPrecedence, ClaimingTasksComeFirstThenCollectionThenTestsThenSinglePoint) {
  PositionTasks tasks;
  StandIn standIns[std::size_t(TaskSlot::count)];
  for (std::size_t i = 0; i < std::size(standIns); ++i) tasks.add(TaskSlot(i), &standIns[i]);

  struct Case {
    C collection;
    Cert certification;
    TaskSlot expected;
  };
  const Case modeCases[] = {
      {C::singlePoint, Cert::none, TaskSlot::singlePoint},
      {C::singlePoint, Cert::ballBar, TaskSlot::ballBar},
      {C::singlePoint, Cert::stepGauge, TaskSlot::stepGauge},
      {C::singlePoint, Cert::sphereToSphere, TaskSlot::sphereToSphere},
      {C::stream, Cert::ballBar, TaskSlot::stream},
      {C::lockedPlane, Cert::stepGauge, TaskSlot::lockedPlane},
      // A collection mode outside the three counts as single point.
      {C(7), Cert::ballBar, TaskSlot::ballBar},
      {C(7), Cert::none, TaskSlot::singlePoint},
  };
  for (TaskSlot claimed :
       {TaskSlot::diagnosticDisplay, TaskSlot::buildMode, TaskSlot::probeCalibration}) {
    for (const Case& c : modeCases) {
      const SessionModes modes{c.collection, c.collection, c.certification, T::P, T::P, 0};
      EXPECT_EQ(tasks.currentSlot(modes), claimed) << int(claimed);
    }
    tasks.remove(claimed, &standIns[std::size_t(claimed)]);
  }
  for (const Case& c : modeCases) {
    const SessionModes modes{c.collection, c.collection, c.certification, T::P, T::P, 0};
    EXPECT_EQ(tasks.currentSlot(modes), c.expected)
        << int(c.collection) << " " << int(c.certification);
  }

  // An empty slot is passed over: stream collection without a stream task
  // falls to single point, and with no task at all nothing is current.
  tasks.remove(TaskSlot::stream, &standIns[std::size_t(TaskSlot::stream)]);
  const SessionModes streaming{C::stream, C::stream, Cert::ballBar, T::P, T::P, 0};
  EXPECT_EQ(tasks.currentSlot(streaming), TaskSlot::singlePoint);
  tasks.remove(TaskSlot::singlePoint, &standIns[std::size_t(TaskSlot::singlePoint)]);
  EXPECT_EQ(tasks.currentSlot(streaming), std::nullopt);
  // Removing is by task: another task's removal leaves the slot alone.
  tasks.remove(TaskSlot::ballBar, &standIns[0]);
  EXPECT_EQ(tasks.at(TaskSlot::ballBar), &standIns[std::size_t(TaskSlot::ballBar)]);
}

}  // namespace
