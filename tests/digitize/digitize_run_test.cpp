// The guided digitize job without its window: scripts of FRONT/BACK presses and
// button commands, and where each leaves the job and its hits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/position_sample.h"
#include "digitize/digitize_run.h"

namespace {

using Status = DigitizeRun::Status;

// Base setup for the tests: every job made here shares text 96 and differs only in step count,
// minimum and maximum. The default maximum of 50 is high enough that only a script meant to reach
// it completes a step that way.
DigitizeSetup steps(int count, int minHits, int maxHits = 50) {
  DigitizeSetup s;
  s.stepCount = count;
  s.minHits = minHits;
  s.maxHits = maxHits;
  s.textId = 96;
  return s;
}

// The three kinds every procedure offers, all steps starting as points.
DigitizeSetup withKinds(DigitizeSetup s) {
  // The kind arrays run in parallel, index 0 for point, 1 for circle and 2 for sphere. Tests name
  // kinds by these numbers, so a reordered or inserted entry must be carried through every array
  // and every expectation. The minimums passed to steps() give way to those of the kind in use,
  // for example 5 for a sphere.
  s.perStepKinds = true;
  s.allowStepping = true;
  s.allowDelete = true;
  s.kindLabel = {"MODE:point", "MODE:circle", "MODE:sphere"};
  s.kindMaxHits = {50, 50, 50};
  s.kindMinHits = {1, 7, 5};
  s.kindTextId = {96, 88, 92};
  s.kindPictureId = {167, 167, 167};
  s.kindIconId = {170, 169, 168};
  return s;
}

// Lets scripts use > < and D on a job without kinds. The setup is taken and returned by value, so
// the caller's copy keeps its flags.
DigitizeSetup stepping(DigitizeSetup s) {
  s.allowStepping = true;
  s.allowDelete = true;
  return s;
}

// Plays a script: F front (each FRONT a new sample, x = 1, 2, 3 ...), B back,
// > and < the stepping buttons, D Delete Point, M Mode, K OK; spaces are
// ignored. Stops at the first status that is not Running.
struct Player {
  // The run works directly on this object's setup and hits, which is why tests can read kind
  // changes from p.setup. Members are initialised in declaration order, so run has to stay
  // declared last. The beep callback captures this, so a Player must stay where it was built.
  explicit Player(DigitizeSetup s) : setup(std::move(s)), run(setup, hits, [this] { ++beeps; }) {}

  // Returns the status of the last command played, or Running for a script without commands.
  // Playing again continues the same job: frontCount is not reset, so the next F gets the next x.
  // start() has to come first.
  Status play(const std::string& script) {
    Status status = Status::Running;
    for (char c : script) {
      switch (c) {
        case 'F':
          // Only x is written here; y and z keep whatever the test put into sample. The count
          // rises even when the press replaces a pending hit, so "FFB" leaves one hit with x = 2.
          sample.x = static_cast<float>(++frontCount);
          status = run.front(sample);
          break;
        case 'B':
          status = run.back();
          break;
        case '>':
          status = run.stepForward();
          break;
        case '<':
          status = run.stepBack();
          break;
        case 'D':
          status = run.deletePoint();
          break;
        case 'M':
          status = run.nextKind();
          break;
        case 'K':
          status = run.ok();
          break;
        default:
          continue;
      }
      // A break inside the switch only leaves the switch; this one ends the script, so the
      // remaining characters are not played on a job that has ended.
      if (status != Status::Running) break;
    }
    return status;
  }

  // (step, x) of each hit in list order.
  std::vector<std::pair<uint32_t, int>> contents() const {
    // Casting x to int loses nothing because play() only stores small whole numbers. The x value
    // thus tells which F took the hit, and the vector's order exposes any change in list order.
    std::vector<std::pair<uint32_t, int>> out;
    for (const HitRecord* h = hits.head; h != nullptr; h = h->next)
      out.emplace_back(h->step, static_cast<int>(h->x));
    return out;
  }

  DigitizeSetup setup;
  HitList hits;
  PositionSample sample;
  int frontCount = 0;
  int beeps = 0;
  DigitizeRun run;
};

std::string repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

struct ScriptCase {
  const char* name;
  DigitizeSetup setup;
  std::string script;
  Status status;
  // Counted from 0, like the step number in each hit.
  int step;                                    // current step afterwards
  std::vector<std::pair<uint32_t, int>> hits;  // (step, x) in list order
};

class ScriptedJob : public ::testing::TestWithParam<ScriptCase> {};

// Each case gets a new Player, so no hits or counts carry over between cases. The start is
// asserted because the later checks mean nothing for a job that did not begin.
TEST_P(ScriptedJob, EndsWhereExpectedWithItsHits) {
  const ScriptCase& c = GetParam();
  Player p(c.setup);
  ASSERT_EQ(p.run.start(), Status::Running);
  EXPECT_EQ(p.play(c.script), c.status);
  EXPECT_EQ(p.run.state().currentStep, c.step);
  EXPECT_EQ(p.contents(), c.hits);
}

// Expected list for scripts in which each F is confirmed and none is deleted: x then runs 1 to n
// without gaps.
std::vector<std::pair<uint32_t, int>> hitsOfStep0(int n) {
  std::vector<std::pair<uint32_t, int>> out;
  for (int i = 1; i <= n; ++i) out.emplace_back(0u, i);
  return out;
}

// In "FBBB" the first B confirms the hit and the next two form the double BACK that completes the
// step. The confirming press does not count towards the pair: "FB B FB B" stays on step 0. In the
// deletion case hit 1 is on step 0 and hits 2 and 3 on step 1; the two D presses remove 1 and then
// 3, leaving {1, 2}. GoogleTest builds the test names from the name field, so names must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedJob,
    ::testing::Values(
        // The only step of a fresh run: its seventh hit, then a double BACK.
        ScriptCase{"SeventhHitThenDoubleBackEnds", steps(1, 7), repeat("FB", 7) + "BB",
                   Status::Finished, 0, hitsOfStep0(7)},
        ScriptCase{"DoubleBackBelowMinimumDoesNothing", steps(1, 7), "FB BB BB FB", Status::Running,
                   0, hitsOfStep0(2)},
        // The fiftieth confirmation completes the step at once.
        ScriptCase{"MaximumCompletesTheStep", steps(2, 1), repeat("FB", 50), Status::Running, 1,
                   hitsOfStep0(50)},
        ScriptCase{
            "SecondFrontReplacesThePendingHit", steps(1, 1), "FFB", Status::Running, 0, {{0, 2}}},
        ScriptCase{"FrontBetweenTwoBacksIsNoDoubleBack",
                   steps(2, 1),
                   "FB B FB B",
                   Status::Running,
                   0,
                   {{0, 1}, {0, 2}}},
        ScriptCase{"FreshRunEndsAfterItsLastStep",
                   steps(3, 1),
                   "FBBB FBBB FBBB",
                   Status::Finished,
                   2,
                   {{0, 1}, {1, 2}, {2, 3}}},
        // Once the operator has stepped, completion wraps to the first step.
        ScriptCase{"NavigatedRunWraps",
                   stepping(steps(3, 1)),
                   "><FBBB FBBB FBBB",
                   Status::Running,
                   0,
                   {{0, 1}, {1, 2}, {2, 3}}},
        ScriptCase{"KindsEndWhenEveryStepIsDoneOutOfOrder",
                   withKinds(steps(3, 1)),
                   "> FBBB FBBB FBBB",
                   Status::Finished,
                   0,
                   {{0, 3}, {1, 1}, {2, 2}}},
        // Hits taken in steps 1, 0, 1, 0 come out by step, capture order kept.
        ScriptCase{"OkSortsByStepKeepingCaptureOrder",
                   stepping(steps(2, 1)),
                   "> FB < FB > FB < FB K",
                   Status::Finished,
                   0,
                   {{0, 2}, {0, 4}, {1, 1}, {1, 3}}},
        ScriptCase{"FinishAnyTimeDoubleBackOnEmptyStepEnds",
                   [] {
                     // "FBBB" moves on to step 1, and "BB" there finishes the job with only step
                     // 0's hit, although steps 1 and 2 are empty.
                     auto s = stepping(steps(3, 1));
                     s.finishAnyTime = true;
                     return s;
                   }(),
                   "FBBB BB",
                   Status::Finished,
                   1,
                   {{0, 1}}},
        // A hit waiting for BACK stays with the step it was taken on.
        ScriptCase{"PendingHitIsDroppedWhenTheStepChanges",
                   stepping(steps(2, 1)),
                   "F > B FB",
                   Status::Running,
                   1,
                   {{1, 2}}},
        ScriptCase{"DeleteTakesTheStepsLatestHit",
                   stepping(steps(2, 1)),
                   "FB > FB FB < D > D",
                   Status::Running,
                   1,
                   {{1, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DigitizeRunStart, JobsThatCannotRunAreCancelled) {
  struct Case {
    int stepCount, startStep;
    Status status;
  };
  // The cases sit on the limits: 0 and 9 steps are refused while 8 run, and the start step must
  // lie between 0 and one less than the count, so 3 of 3 is refused and 7 of 8 accepted.
  for (const Case& c :
       {Case{0, 0, Status::Cancelled}, Case{9, 0, Status::Cancelled}, Case{3, 3, Status::Cancelled},
        Case{3, -1, Status::Cancelled}, Case{8, 7, Status::Running}}) {
    DigitizeSetup s = steps(c.stepCount, 1);
    s.startStep = c.startStep;
    HitList hits;
    DigitizeRun run(s, hits);
    EXPECT_EQ(run.start(), c.status) << c.stepCount << " steps from " << c.startStep;
  }
}

TEST(DigitizeRunStart, StartStepIsReachedAsByStepping) {
  DigitizeSetup s = withKinds(steps(3, 1));
  s.stepKind = {0, 0, 2};
  s.startStep = 2;
  s.currentKind = 2;
  Player p(s);
  ASSERT_EQ(p.run.start(), Status::Running);
  EXPECT_EQ(p.run.state().currentStep, 2);
  // Starting past step 0 counts as having navigated, the same state that makes completion wrap to
  // the first step. No beep follows because no hits are left behind.
  EXPECT_FALSE(p.run.state().freshRun);
  EXPECT_EQ(p.beeps, 0);
  // Loaded from kindMinHits[2], replacing the 1 given to steps(). The check reads p.setup because
  // the Player holds its own copy of s.
  EXPECT_EQ(p.setup.minHits, 5);
  EXPECT_EQ(p.run.view().instruction, "Digitize a position on the XY plane");
  EXPECT_EQ(p.run.view().modeText, "MODE:sphere");
  EXPECT_TRUE(p.run.view().backEnabled);
  EXPECT_FALSE(p.run.view().forwardEnabled);
}

TEST(DigitizeRunView, StartShowsTheFirstStep) {
  Player p(withKinds(steps(3, 1)));
  ASSERT_EQ(p.run.start(), Status::Running);
  // Held by reference so the checks after each play() see the updated view without fetching it
  // again.
  const DigitizeView& v = p.run.view();
  EXPECT_EQ(v.overview.left(21), "Digitize an XY plane.");
  EXPECT_EQ(v.instruction, "Digitize the origin");
  EXPECT_EQ(v.buttonHint, "Hit FRONT BUTTON to take first point");
  EXPECT_EQ(v.hitCount, "0");
  EXPECT_EQ(v.okText, "Solve");
  EXPECT_EQ(v.modeText, "MODE:point");
  EXPECT_FALSE(v.okEnabled);
  EXPECT_FALSE(v.deleteEnabled);
  EXPECT_TRUE(v.modeEnabled);
  EXPECT_TRUE(v.forwardEnabled);
  EXPECT_FALSE(v.backEnabled);

  // Set before the press because play() fills in x alone. The display pads to four whole digits
  // and rounds to four decimals, so 1234.56789 shows as +1234.5679.
  p.sample.y = -2.5f;
  p.sample.z = 1234.56789f;
  p.play("F");
  EXPECT_EQ(v.capturedX, "X:+0001.0000");
  EXPECT_EQ(v.capturedY, "Y:-0002.5000");
  EXPECT_EQ(v.capturedZ, "Z:+1234.5679");
  EXPECT_EQ(v.buttonHint, "Hit BACK BUTTON to confirm or FRONT BUTTON to redigitize last point");
  p.play("B");
  EXPECT_EQ(v.capturedX, "");
  EXPECT_EQ(v.hitCount, "1");
  EXPECT_EQ(v.buttonHint, "Hit FRONT BUTTON to take next point\n(Double BACK BUTTON moves on)");
  // The first confirmed hit locks the step's kind, while Delete becomes available because there is
  // now something to remove.
  EXPECT_FALSE(v.modeEnabled);
  EXPECT_TRUE(v.deleteEnabled);
}

TEST(DigitizeRunView, OkFollowsTheMinimumOfTheOnlyStep) {
  Player p(stepping(steps(1, 7)));
  ASSERT_EQ(p.run.start(), Status::Running);
  // Six hits are one short of the minimum of 7, so the next "FB" is the one that must enable OK.
  p.play(repeat("FB", 6));
  EXPECT_FALSE(p.run.view().okEnabled);
  p.play("FB");
  EXPECT_TRUE(p.run.view().okEnabled);
  EXPECT_TRUE(p.run.currentStepHasMinimum());
  // Deleting the seventh hit clears the step's done bit and OK again.
  p.play("D");
  EXPECT_FALSE(p.run.view().okEnabled);
  EXPECT_EQ(p.run.state().doneMask, 0u);
  EXPECT_EQ(p.run.view().hitCount, "6");
  p.play("FB");
  EXPECT_EQ(p.play("K"), Status::Finished);
}

TEST(DigitizeRunView, OkWithSeveralStepsNeedsEveryStepOrFinishAnyTime) {
  Player p(stepping(steps(2, 1)));
  ASSERT_EQ(p.run.start(), Status::Running);
  p.play("FB");
  EXPECT_FALSE(p.run.view().okEnabled);
  p.play("> FB");
  EXPECT_TRUE(p.run.view().okEnabled);

  DigitizeSetup any = stepping(steps(3, 1));
  any.finishAnyTime = true;
  Player q(any);
  ASSERT_EQ(q.run.start(), Status::Running);
  // One completed step out of three is enough here, whereas the job above needed both of its
  // steps.
  q.play("FB");
  EXPECT_TRUE(q.run.view().okEnabled);
  // With another step done, deleting this one's hit leaves OK available.
  q.play("> FB < D");
  EXPECT_TRUE(q.run.view().okEnabled);
  // This removes the last remaining hit. With no step done, even finishAnyTime does not allow OK.
  q.play("> D");
  EXPECT_FALSE(q.run.view().okEnabled);
}

TEST(DigitizeRunSteps, SteppingBeepsOnlyWhenLeavingHitsAndRecounts) {
  Player p(stepping(steps(3, 1)));
  ASSERT_EQ(p.run.start(), Status::Running);
  p.play(">");
  EXPECT_EQ(p.beeps, 0);
  // Two hits are confirmed on step 1 before leaving it, so the single beep belongs to the
  // departure and not to each hit. The count then shows step 0's hits, and 2 again on return.
  p.play("FB FB <");
  EXPECT_EQ(p.beeps, 1);
  EXPECT_EQ(p.run.view().hitCount, "0");
  EXPECT_FALSE(p.run.view().deleteEnabled);
  p.play(">");
  EXPECT_EQ(p.run.view().hitCount, "2");
  EXPECT_TRUE(p.run.view().deleteEnabled);
  // Nothing at either end.
  p.play(">>>");
  EXPECT_EQ(p.run.state().currentStep, 2);
  EXPECT_FALSE(p.run.view().forwardEnabled);
  p.play("<<<<");
  EXPECT_EQ(p.run.state().currentStep, 0);
  // Jumps straight from step 0 to step 2 without passing through step 1.
  EXPECT_EQ(p.run.goToStep(2), Status::Running);
  EXPECT_EQ(p.run.state().currentStep, 2);
}

TEST(DigitizeRunKinds, ModeWalksTheLabelledKinds) {
  DigitizeSetup s = withKinds(steps(2, 1));
  // An empty label takes a kind out of the cycle, so M goes from 0 directly to 2 although the
  // circle's limits are still filled in.
  s.kindLabel[1].clear();  // no circle in this job
  Player p(s);
  ASSERT_EQ(p.run.start(), Status::Running);
  p.play("M");
  EXPECT_EQ(p.setup.currentKind, 2);
  EXPECT_EQ(p.setup.stepKind[0], 2);
  EXPECT_EQ(p.setup.minHits, 5);
  EXPECT_EQ(p.setup.textId, 92);
  EXPECT_EQ(p.run.view().modeText, "MODE:sphere");
  EXPECT_EQ(p.run.view().overview.left(23), "Digitize an XY plane. I");
  // Four hits are not a sphere: a double BACK does not move on.
  p.play(repeat("FB", 4) + "BB");
  EXPECT_EQ(p.run.state().currentStep, 0);
  // Mode only while the step has no hits.
  p.play("M");
  EXPECT_EQ(p.setup.currentKind, 2);
  // Adds the fifth hit to the four above, which meets the sphere's minimum, so this double BACK
  // does move on. Step 1 brings back its own kind, still 0.
  p.play("FBBB");
  EXPECT_EQ(p.run.state().currentStep, 1);
  EXPECT_EQ(p.setup.currentKind, 0);
  p.play("MM");
  EXPECT_EQ(p.setup.currentKind, 0);  // point -> sphere -> point
  // A right click on another step without hits changes that step only.
  EXPECT_EQ(p.run.iconRightClick(0), Status::Running);
  EXPECT_EQ(p.setup.stepKind[0], 2);  // it has hits: unchanged
}

TEST(DigitizeRunKinds, NoLabelledKindLeavesModeAlone) {
  DigitizeSetup s = withKinds(steps(2, 1));
  // Only the labels are cleared; the other kind arrays stay filled, which shows that the labels
  // alone decide what Mode and a right click can choose.
  s.kindLabel = {};
  Player p(s);
  ASSERT_EQ(p.run.start(), Status::Running);
  EXPECT_FALSE(p.run.view().modeEnabled);
  EXPECT_EQ(p.play("M"), Status::Running);
  EXPECT_EQ(p.setup.currentKind, 0);
  EXPECT_EQ(p.run.iconRightClick(1), Status::Running);
  EXPECT_EQ(p.setup.stepKind[1], 0);
}

TEST(DigitizeRunFailures, NoMemoryForAHitEndsTheRun) {
  Player p(steps(1, 1));
  // Stands in for a failed allocation. F only holds the sample as pending; the BACK that confirms
  // it asks for the record, gets null and ends the run with the list still empty.
  p.run.appendHitFn = [](HitList&, const HitSample&, uint32_t) -> HitRecord* { return nullptr; };
  ASSERT_EQ(p.run.start(), Status::Running);
  EXPECT_EQ(p.play("FB"), Status::MemoryError);
  EXPECT_TRUE(p.hits.empty());
}

TEST(DigitizeRunChains, ReadyStepMovesToTheNextSetup) {
  DigitizeSetup second = withKinds(steps(1, 1));
  second.stepKind = {0, 0};
  DigitizeSetup first = withKinds(steps(1, 1));
  first.nextSetup = &second;
  second.prevSetup = &first;
  Player p(first);
  ASSERT_EQ(p.run.start(), Status::Running);
  EXPECT_EQ(p.play("FBBB"), Status::Running);
  // Compares addresses: the run switches to the linked setup itself and not to a copy, so second
  // must outlive the run.
  EXPECT_EQ(&p.run.setup(), &second);
  EXPECT_EQ(p.run.state().blockCounter, 1);
  EXPECT_EQ(p.play("FBBB"), Status::Finished);
  // Both setups fill one hit list, and step numbers begin again at 0 in the second, so only x
  // tells the two hits apart.
  EXPECT_EQ(p.contents(), (std::vector<std::pair<uint32_t, int>>{{0, 1}, {0, 2}}));

  // A next setup without kinds ends the job.
  DigitizeSetup plain = steps(1, 1);
  DigitizeSetup head = withKinds(steps(1, 1));
  head.nextSetup = &plain;
  Player q(head);
  ASSERT_EQ(q.run.start(), Status::Running);
  EXPECT_EQ(q.play("FBBB"), Status::Finished);
}

}  // namespace
