// Scenario files parse, report bad lines by number, and play on the
// controller's clock (seconds since its first command).
#include "armsim/controller.h"
#include "armsim/scenario.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace {

using armsim::Controller;
using armsim::Scenario;

// A parse failure is recorded with the parser's own message, but the test goes on with whatever
// the scenario then holds, because EXPECT_TRUE does not stop it.
Scenario parsed(const std::string& text) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(armsim::parseScenario(text, &s, &error)) << error;
  return s;
}

TEST(Scenario, EveryLineKindParses) {
  const Scenario s = parsed(
      "# a demo\r\n"
      "\n"
      "at 0 pose 30 0 10 0 180 0   # start\r\n"
      "at 0.5 move 31 1 11 0 170 0 over 2\n"
      "at 1 press front\nat 1.2 release both\nat 1.5 click back\n"
      "at 2 temperature 23.5\nat 2 fault 3\nat 2 fault 60 1\n"
      "at 3 drop 2\nat 3 garble 1\nat 3 delay 150\nat 4 unplug\nat 5 plug\n"
      "at 6 socket 0 0 0\nat 6 version 4.60\nat 6 serial KA-2-99\n"
      "at 7 units mm\nat 7 tip 3 0 0 4 0.001\nat 7 active 3\nat 7 caldate 2020-01-01\n"
      "at 8 axes 7\nat 8 joint7 15\nat 8 option 1.5 2.5\nat 8 armtype 3\n");
  // The comment and the empty line give no event, which leaves one for each of the 24 action
  // lines. Stopping here on a wrong count keeps the indexing below, up to event 15, inside the
  // vector.
  ASSERT_EQ(s.events.size(), 24u);
  EXPECT_EQ(s.events[1].kind, armsim::EventKind::Move);
  // The move's six coordinates fill v[0] to v[5], so the duration after "over" lands in v[6].
  EXPECT_DOUBLE_EQ(s.events[1].v[6], 2.0);
  EXPECT_EQ(s.events[1].line, 4);
  // A fault's code goes into n and its optional subcode into v[0]; event 7 is "fault 60 1".
  EXPECT_EQ(s.events[7].n, 60);
  EXPECT_DOUBLE_EQ(s.events[7].v[0], 1);
  EXPECT_EQ(s.events[15].text, "KA-2-99");
}

TEST(Scenario, BadLinesNameTheirLineNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"at 1 pose 1 2 3\n", "line 1: \"pose\" takes 6 arguments"},
      {"# ok\nat x press front\n", "line 2: bad time \"x\""},
      {"at 1 press middle\n", "line 1: unknown button \"middle\""},
      {"at 1 move 1 2 3 4 5 6 in 2\n", "line 1: expected \"move X Y Z A B C over S\""},
      {"at 1 fault 0\n", "line 1: fault code must be 1 to 63"},
      {"\n\nat 2 jump\n", "line 3: unknown action \"jump\""},
      {"pose 1 2 3 4 5 6\n", "line 1: expected \"at T <action> ...\""},
      {"at 1 drop -1\n", "line 1: bad count \"-1\""},
      {"at 1 units furlong\n", "line 1: units are inch or mm"},
      {"at 1 temperature warm\n", "line 1: bad number \"warm\""},
      // Numbers that are no numbers, or too large for what they set.
      {"at nan press front\n", "line 1: bad time \"nan\""},
      {"at 1 pose 30 0 inf 0 180 0\n", "line 1: bad number \"inf\""},
      {"at 1 move 30 0 10 0 180 0 over nan\n", "line 1: bad duration \"nan\""},
      {"at 1 delay 1e12\n", "line 1: bad delay \"1e12\""},
      {"at 1 drop 1e10\n", "line 1: bad count \"1e10\""},
      {"at 1 fault 3 1e10\n", "line 1: bad subcode \"1e10\""},
      {"at 1 tip 1e10 0 0 4 0\n", "line 1: tip number must be 0 to 3"},
      {"at 1 version 1e300\n", "line 1: version must be 0 to 99.99"},
      {"at 1 drop 1 Y1\n", "line 1: a command starts with \"_\": \"Y1\""},
      {"at 1 late\n", "line 1: expected \"late MS [COMMAND]\""},
      {"at 1 late -5 _P\n", "line 1: bad delay \"-5\""},
      {"at 1 gauge 0 0 0 0 0 0 1\n", "line 1: a gauge needs a direction and a positive pitch"},
      {"at 1 gauge 0 0 0 1 0 0 0\n", "line 1: a gauge needs a direction and a positive pitch"},
      {"at 1 face -1\n", "line 1: bad count \"-1\""},
  };
  for (const auto& c : cases) {
    // A fresh scenario and error string for each case, so a message left by the previous case
    // cannot satisfy this one.
    Scenario s;
    std::string error;
    EXPECT_FALSE(armsim::parseScenario(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Scenario, PlaysFromTheFirstCommand) {
  Controller c;
  c.loadScenario(
      parsed("at 0 pose 30 0 10 0 180 0\n"
             "at 1 move 40 0 10 0 180 0 over 2\n"
             "at 1.5 click front\n"
             "at 4 fault 3\n"
             "at 5 drop 1\n"
             "at 6 version 4.60\n"));
  c.advance(100.0);  // nothing plays before the first command
  EXPECT_FALSE(c.scenarioStarted());
  // Asking has a side effect: the command carries the time t, so it starts or advances the
  // scenario before the reply is made. The scan skips the leading status number and keeps x, and v
  // stays 0 if the reply cannot be read.
  auto x = [&](double t) {
    float v = 0;
    std::sscanf(c.handleCommand("_P", t).text.c_str(), "%*d %f", &v);
    return v;
  };
  const double t0 = 500.0;
  // This first command makes 500 the scenario's second 0, and the pose due at 0 already shows in
  // its reply.
  EXPECT_NEAR(x(t0), 30, 1e-3);
  int s = -1;
  c.advance(t0 + 1.6);
  EXPECT_EQ(c.buttons(), armsim::kFront);
  c.advance(t0 + 1.9);
  EXPECT_EQ(c.buttons(), 0);         // released 0.3 s after the click
  EXPECT_NEAR(x(t0 + 2), 35, 1e-3);  // half way along the motion
  // The motion runs from second 1 to second 3; afterwards the probe rests at its end point.
  EXPECT_NEAR(x(t0 + 3.5), 40, 1e-3);
  std::sscanf(c.handleCommand("_P", t0 + 4.1).text.c_str(), "%d", &s);
  // The fault code sits above the two lowest bits of the status number, so fault 3 reads as 12.
  EXPECT_EQ(s, 3 << 2);
  // A drop count of 1 swallows one reply: the command at 5.1 gets none and the one at 5.2 is
  // answered.
  EXPECT_FALSE(c.handleCommand("_P", t0 + 5.1).send);
  EXPECT_TRUE(c.handleCommand("_P", t0 + 5.2).send);
  c.advance(t0 + 6);
  EXPECT_DOUBLE_EQ(c.version(), 4.60);
}

// Drops, garbles and a late reply aimed at one command leave the replies of
// every other command alone.
TEST(Scenario, LineTroublesMeantForOneCommand) {
  Controller c;
  c.loadScenario(parsed("at 1 drop 1 _Y1\nat 2 garble 1 _G\nat 3 late 200 _P\n"));
  const double t0 = 10.0;
  // Starts the clock at 10, which puts the three troubles at 11, 12 and 13.
  c.handleCommand("_P", t0);
  EXPECT_TRUE(c.handleCommand("_P", t0 + 1.1).send);
  EXPECT_FALSE(c.handleCommand("_Y1", t0 + 1.2).send);
  EXPECT_TRUE(c.handleCommand("_Y1", t0 + 1.3).send);
  int s = 0;
  EXPECT_EQ(std::sscanf(c.handleCommand("_P", t0 + 2.1).text.c_str(), "%d", &s), 1);
  // A result of 0 means the reply has text that does not begin with a number; an empty reply would
  // give EOF instead.
  EXPECT_EQ(std::sscanf(c.handleCommand("_G STATS", t0 + 2.2).text.c_str(), "%d", &s), 0);
  // Another command asked first is answered without delay and does not use up the late reply
  // waiting for _P.
  EXPECT_EQ(c.handleCommand("_Y1", t0 + 3.1).delayMs, 0);
  EXPECT_EQ(c.handleCommand("_P", t0 + 3.2).delayMs, 200);
  EXPECT_EQ(c.handleCommand("_P", t0 + 3.3).delayMs, 0);  // the next one alone
}

TEST(Scenario, AStepGaugePutsTheProbeOnItsFaces) {
  Controller c;
  // Faces every 2 inches along (3, 4, 0)/5 from (30, 0, 10).
  c.loadScenario(
      parsed("at 0 gauge 30 0 10 3 4 0 2\n"
             "at 0 face 3\n"
             "at 1 gaugenoise 0.001\n"
             "at 1 face 1\n"));
  // Both lines due at 0 play on this command. Face 3 lies 3 * 2 = 6 inches along the unit
  // direction (0.6, 0.8, 0), which gives (33.6, 4.8, 10).
  c.handleCommand("_P", 10.0);
  armsim::Pose p = c.pose();
  EXPECT_NEAR(p.x, 30 + 6 * 0.6, 1e-9);
  EXPECT_NEAR(p.y, 6 * 0.8, 1e-9);
  EXPECT_NEAR(p.z, 10, 1e-9);
  c.advance(11.5);
  p = c.pose();
  // Projecting the offset from the gauge's origin onto its direction gives the distance along it,
  // nominally 2 for face 1.
  const double along = (p.x - 30) * 0.6 + p.y * 0.8;
  EXPECT_NEAR(along, 2, 0.006);  // within six standard deviations
  // An exact comparison on purpose: a probe exactly on the face would mean that no noise was
  // applied.
  EXPECT_NE(along, 2);
  EXPECT_NEAR((p.x - 30) * 0.8 - p.y * 0.6, 0, 1e-9);  // on the gauge's axis
}

// A flange line holds the flange where it says whatever the tip; the probe
// centre follows the tip offsets, even when they change afterwards.
TEST(Scenario, FlangeLinePlacesTheFlange) {
  Controller c;
  c.loadScenario(
      parsed("at 0 tip 0 0 0 3 0\n"
             "at 0 flange 20 5 4 0 180 0\n"
             "at 1 tip 0 0 0 0 0\n"));
  // Returns the probe centre as the reply prints it, after playing the scenario up to t.
  auto probe = [&](double t) {
    float v[3] = {};
    std::sscanf(c.handleCommand("_P", t).text.c_str(), "%*d %f %f %f", &v[0], &v[1], &v[2]);
    return std::array<float, 3>{v[0], v[1], v[2]};
  };
  // The tip is set before the flange line at the same second, so z is 4 - 3 = 1.
  EXPECT_EQ(probe(0.0), (std::array<float, 3>{20, 5, 1}));  // pointing down, 3 in below
  EXPECT_EQ(probe(1.5), (std::array<float, 3>{20, 5, 4}));  // no tip: the flange
}

}  // namespace
