// The emulated controller answers every command in the forms the program reads.
#include "armsim/controller.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using armsim::Controller;
using armsim::Pose;

// Sends command strings straight to an emulated controller, with no port between them, and reads
// the text back with scanf formats like the program's own. Each test builds its own controller, so
// units, alignment, tips and counters start from power-on. Poses, button presses and faults are
// set through the object, then seen through the replies, and some checks read the object directly.
// Within a test the order matters: one-shot faults, fault records and calibration points are used
// up by the command that reports them.
std::string ask(Controller& c, const std::string& command, double t = 0) {
  return c.handleCommand(command, t).text;
}

// `minLength` is a lower bound, since a reader waiting for that many characters would time out on
// a shorter reply. `fields` counts stored conversions only, so `%*d %f %f %f %f %f %f` gives 6
// although seven numbers are read.
struct ReplyCase {
  const char* command;
  size_t minLength;
  const char* format;  // the reader's format; all conversions store floats unless noted
  int fields;
};

// Every command that has a reply, with the format the program reads it with.
const ReplyCase kReplies[] = {
    {"_P", 74, "%*d %f %f %f %f %f %f", 6},
    {"_K", 90, "%*d %f %f %f %f %f %f %f %f", 8},
    {"_F", 96, "%*d %f %f %f %f %f %f %f %f", 8},
    {"_C2 0.0 0.0 0.0 0.0 0.0 0.0\r\n", 74, "%*d %f %f %f %f %f %f", 6},
    {"_C2 +000000001.500000000 -00000002.000000000 +000000000.000000000 +000000010.000000000 "
     "+000000020.000000000 +000000030.000000000\r\n",
     74, "%*d %f %f %f %f %f %f", 6},
    {"_d VOLUME +31", 7, "%d", 1},
    {"_d SOUND 1000 250", 7, "%d", 1},
};

TEST(ControllerReplies, PositionAndSmallRepliesParseInTheProgramsForms) {
  for (const ReplyCase& rc : kReplies) {
    // A fresh controller for each row keeps the alignment or volume set by one command out of the
    // next reply.
    Controller c;
    const std::string reply = ask(c, rc.command);
    SCOPED_TRACE(rc.command + std::string(" -> ") + reply);
    EXPECT_GE(reply.size(), rc.minLength);
    // Eight slots fit the widest format; sscanf ignores surplus arguments when a format has fewer
    // conversions.
    float f[8];
    const int got = std::sscanf(reply.c_str(), rc.format, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                                &f[6], &f[7]);
    EXPECT_EQ(got, rc.fields);
  }
}

TEST(ControllerReplies, StatusReplyReadsCompletely) {
  Controller c;
  c.setVersion(4.60);
  c.setSerialNumber("KA-2-20001");
  c.setCalibrationDate("2023-11-02");
  c.setTemperature(21.25);
  const std::string reply = ask(c, "_G");
  EXPECT_GE(reply.size(), 285u);
  int status = -1, flags = 0, tipNo = -1;
  float version = 0, temp = 0, t[12], err = -1, cs[6];
  double unit = 0;
  // The widths in the format, 29 and 31, leave one byte in each array for the terminating zero.
  char serial[30] = {}, date[32] = {};
  const int got = std::sscanf(
      reply.c_str(),
      "%d %*s %*s %*s %*s %*s %f %*s %*s %29s %*s %*s %31s %d %lf %f\r\n%f %f %f %f %f %f %f %f %f "
      "%f %f %f %d %f\r\n%f %f %f %f %f %f\r\n",
      &status, &version, serial, date, &flags, &unit, &temp, &t[0], &t[1], &t[2], &t[3], &t[4],
      &t[5], &t[6], &t[7], &t[8], &t[9], &t[10], &t[11], &tipNo, &err, &cs[0], &cs[1], &cs[2],
      &cs[3], &cs[4], &cs[5]);
  // 27 is seven values on the first line, twelve tip offsets, tip number and error, then six
  // alignment values; suppressed `%*s` words do not count.
  EXPECT_EQ(got, 27);
  EXPECT_EQ(status, 0);
  // With 4.60 the product is 459.54, which ceil lifts to 460. The factor just below 100 keeps a
  // float slightly above the printed value from being lifted to the next number.
  EXPECT_EQ(static_cast<int>(std::ceil(version * 99.9)), 460);
  EXPECT_STREQ(serial, "KA-2-20001");
  EXPECT_STREQ(date, "2023-11-02");
  EXPECT_EQ(flags & 0x6000, 0x6000);  // end-stop warning and beeps on by default
  EXPECT_DOUBLE_EQ(unit, 1.0);
  EXPECT_FLOAT_EQ(temp, 21.25f);
  EXPECT_EQ(tipNo, 0);          // the point probe is active after power-on
  EXPECT_FLOAT_EQ(t[5], 2.5f);  // factory ball probe length
  // Line ends in a scanf format match any white space, so the parse above does not prove where
  // lines break; counting the newlines does.
  EXPECT_EQ(std::count(reply.begin(), reply.end(), '\n'), 3);
}

TEST(ControllerReplies, PortFaultLogProbeAndPeriodReplies) {
  Controller c;
  long baud = 0;
  char parity = 0;
  int data = 0, stop = 0;
  std::string r = ask(c, "_I");
  // The length stays fixed whatever the rate: six characters for the rate, a blank and one
  // character for each of the other three, and the line end make 14.
  EXPECT_EQ(r.size(), 14u);
  ASSERT_EQ(std::sscanf(r.c_str(), "%ld %c %d %d", &baud, &parity, &data, &stop), 4);
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(parity, 'N');

  // `_A` changes the parameters; `_I` reports them.
  EXPECT_TRUE(ask(c, "_A019200 E 7 1").empty());
  // The string returned by `ask` lives until the end of the full expression, so its `c_str()` is
  // still valid while sscanf reads it.
  ASSERT_EQ(std::sscanf(ask(c, "_I").c_str(), "%ld %c %d %d", &baud, &parity, &data, &stop), 4);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(parity, 'E');
  EXPECT_EQ(data, 7);

  unsigned long w[7];
  // Nothing has failed yet, but the reply still carries all seven hexadecimal words, so a reader
  // needs no special case for an empty log.
  r = ask(c, "_Y1");
  EXPECT_GE(r.size(), 64u);
  EXPECT_EQ(std::sscanf(r.c_str(), "%lx %lx %lx %lx %lx %lx %lx", &w[0], &w[1], &w[2], &w[3], &w[4],
                        &w[5], &w[6]),
            7);
  int s = -1;
  unsigned long st[9];
  r = ask(c, "_G STATS");
  EXPECT_GE(r.size(), 89u);
  EXPECT_EQ(std::sscanf(r.c_str(), "%d %lx %lx %lx %lx %lx %lx %lx %lx %lx", &s, &st[0], &st[1],
                        &st[2], &st[3], &st[4], &st[5], &st[6], &st[7], &st[8]),
            10);
  EXPECT_GE(ask(c, "_Y2 1700000000").size(), 19u);

  unsigned tipNo = 9;
  double x, y, z, e;
  r = ask(c, "_a3\r\n");
  EXPECT_GE(r.size(), 43u);
  ASSERT_EQ(std::sscanf(r.c_str(), "%u %lf %lf %lf %lf", &tipNo, &x, &y, &z, &e), 5);
  EXPECT_EQ(tipNo, 3u);
  EXPECT_DOUBLE_EQ(y, 1.0);

  // Setting a tip answers with one more leading number than asking for it, hence the `%*d` before
  // the tip number.
  r = ask(c, "_a2 +001.0000 -000.5000 +003.2500 +0.00120\r\n");
  EXPECT_GE(r.size(), 44u);
  float fx, fy, fz, fe;
  ASSERT_EQ(std::sscanf(r.c_str(), "%*d %u %f %f %f %f", &tipNo, &fx, &fy, &fz, &fe), 5);
  EXPECT_EQ(tipNo, 2u);
  EXPECT_FLOAT_EQ(fy, -0.5f);
  EXPECT_FLOAT_EQ(fe, 0.0012f);
  // In this mode the leading number is gone, and the reply reads with the same format as the `_a3`
  // query.
  c.setProbeSetReply(Controller::ProbeSetReply::TipFirst);
  r = ask(c, "_a2 0000.0000 0000.0000 0000.0000 000.00000\r\n");
  ASSERT_EQ(std::sscanf(r.c_str(), "%u %lf %lf %lf %lf", &tipNo, &x, &y, &z, &e), 5);
  EXPECT_EQ(tipNo, 2u);
  EXPECT_EQ(z, 0.0);

  long period = 0;
  int aux = -1;
  r = ask(c, "_L1 PERIOD 120");
  EXPECT_GE(r.size(), 12u);
  ASSERT_EQ(std::sscanf(r.c_str(), "%d %d %ld", &s, &aux, &period), 3);
  EXPECT_EQ(aux, 1);
  EXPECT_EQ(period, 120);
  EXPECT_TRUE(ask(c, "_L0").empty());
  // Without the word PERIOD the command is silent; with it, the reply shows the switch off but the
  // period of 120 still remembered.
  ASSERT_EQ(std::sscanf(ask(c, "_L0 PERIOD\r\n").c_str(), "%d %d %ld", &s, &aux, &period), 3);
  EXPECT_EQ(aux, 0);
  EXPECT_EQ(period, 120);

  for (const char* silent :
       {"_M", "_H2", "_H1\r\n", "_J+02.50000", "_D0", "_D1", "_S1 0 0600 0300"})
    EXPECT_TRUE(ask(c, silent).empty()) << silent;

  // Volume steps stop at the ends of the range, however large (typed text).
  ask(c, "_d VOLUME +2147483647");
  EXPECT_EQ(c.volume(), 31);
  ask(c, "_d VOLUME -2147483648");
  EXPECT_EQ(c.volume(), 0);
}

// Six- and seven-axis diagnostic samples: the joints reproduce the position.
TEST(ControllerArm, DiagnosticSampleAgreesWithPositionAndKinematics) {
  for (int axes : {6, 7}) {
    SCOPED_TRACE(axes);
    Controller c;
    c.setAxisCount(axes);
    // Seven joints can reach one pose in many ways, so one joint is fixed to make the solution
    // definite.
    if (axes == 7) c.setSeventhJoint(35);
    c.setPose(Pose{22.5, -14.0, 6.25, 30, 120, -45});
    const std::string o = ask(c, "_O");
    // The seventh joint adds one field of 11 characters: 129 + 11 = 140.
    EXPECT_EQ(o.size(), axes == 7 ? 140u : 129u);
    char letter = 0;
    int bits = -1;
    float v[11];
    const int got = axes == 7 ? std::sscanf(o.c_str(), "%c %d %f %f %f %f %f %f %f %f %f %f %f",
                                            &letter, &bits, &v[0], &v[1], &v[2], &v[3], &v[4],
                                            &v[5], &v[6], &v[7], &v[8], &v[9], &v[10])
                              : std::sscanf(o.c_str(), "%c %d %f %f %f %f %f %f %f %f %f %f",
                                            &letter, &bits, &v[0], &v[1], &v[2], &v[3], &v[4],
                                            &v[5], &v[6], &v[7], &v[8], &v[9]);
    // The count is the letter, the bits, three leading values, the joints and one trailing value:
    // 2 + 3 + axes + 1.
    ASSERT_EQ(got, axes + 6);
    EXPECT_EQ(letter, 'N');
    armsim::ArmModel model;
    model.axes = axes;
    armsim::Joints q{};
    // The joints follow three other values, so joint n is at `v[3 + n]`; with six axes the seventh
    // entry of `q` stays zero.
    for (int n = 0; n < axes; ++n) q[n] = v[3 + n];
    const armsim::Tip tip = c.tip(c.activeTip());
    // The active tip's offset has to go in, because the pose that was set is that of the probe
    // centre, not of the flange.
    const Pose p = model.probePose(q, armsim::Vec3{tip.x, tip.y, tip.z});
    EXPECT_NEAR(p.x, 22.5, 1e-3);
    EXPECT_NEAR(p.y, -14.0, 1e-3);
    EXPECT_NEAR(p.z, 6.25, 1e-3);
    EXPECT_NEAR(p.a, 30, 1e-2);
    EXPECT_NEAR(p.b, 120, 1e-2);
    EXPECT_NEAR(p.c, -45, 1e-2);

    // The probe direction the program computes from a and b is the flange axis.
    float x, y, z, a, b, cc;
    ASSERT_EQ(std::sscanf(ask(c, "_P").c_str(), "%*d %f %f %f %f %f %f", &x, &y, &z, &a, &b, &cc),
              6);
    const armsim::ReportedSample s = c.sample();
    const double d = 0.017453292519943295;
    // For a = 30 and b = 120 the direction is (0.433, -0.75, -0.5), a unit vector.
    EXPECT_NEAR(std::sin(a * d) * std::sin(b * d), s.i, 1e-4);
    EXPECT_NEAR(-std::cos(a * d) * std::sin(b * d), s.j, 1e-4);
    EXPECT_NEAR(std::cos(b * d), s.k, 1e-4);
  }
}

TEST(ControllerArm, OutOfReachPoseStopsAtTheEndStop) {
  Controller c;
  c.setPose(Pose{200, 0, 0, 0, 90, 0});
  EXPECT_EQ(ask(c, "_O")[0], 'H');
  EXPECT_TRUE(c.sample().atEndStop);
  // The pose read back is the one the arm stopped at, not the 200 that was asked for.
  EXPECT_LT(c.pose().x, 100);
}

TEST(ControllerState, UnitsAlignmentAndBarLengthApplyToReportedPositions) {
  Controller c;
  c.setPose(Pose{10, 20, 5, 0, 90, 0});
  // The socket lies 4 below the probe centre (z 5 against 1), which is the bar length expected
  // further down.
  c.setSocket(armsim::Vec3{10, 20, 1});
  // Alignment: turn 90 degrees about Z and shift; reported p' = R p + T.
  const std::string echo =
      ask(c, "_C2 +001.0000 +002.0000 +003.0000 +090.0000 +000.0000 +000.0000\r\n");
  float e[6];
  ASSERT_EQ(
      std::sscanf(echo.c_str(), "%*d %f %f %f %f %f %f", &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]),
      6);
  EXPECT_FLOAT_EQ(e[0], 1);
  EXPECT_FLOAT_EQ(e[3], 90);
  float x, y, z, a, b, cc, bar, temp;
  ASSERT_EQ(std::sscanf(ask(c, "_F").c_str(), "%*d %f %f %f %f %f %f %f %f", &x, &y, &z, &a, &b,
                        &cc, &bar, &temp),
            8);
  // The turn takes (10, 20) to (-20, 10); adding the shift gives (-19, 12).
  EXPECT_NEAR(x, -20 + 1, 1e-3);
  EXPECT_NEAR(y, 10 + 2, 1e-3);
  EXPECT_NEAR(z, 5 + 3, 1e-3);
  EXPECT_NEAR(a, 90, 1e-3);  // the probe orientation turns with the alignment
  EXPECT_NEAR(bar, 4.0, 1e-4);
  // Millimetres: positions, bar length and the echoed translation in mm.
  ask(c, "_D1");
  ASSERT_EQ(std::sscanf(ask(c, "_F").c_str(), "%*d %f %f %f %f %f %f %f %f", &x, &y, &z, &a, &b,
                        &cc, &bar, &temp),
            8);
  EXPECT_NEAR(x, -19 * 25.4, 1e-2);
  EXPECT_NEAR(bar, 4.0 * 25.4, 1e-3);
  // Changing units also converts the stored translation, from 1 inch to 25.4 mm, so the alignment
  // keeps its physical place.
  EXPECT_NEAR(c.alignment().x, 25.4, 1e-9);
  double unit = 0;
  std::sscanf(ask(c, "_G").c_str(), "%*d %*s %*s %*s %*s %*s %*f %*s %*s %*s %*s %*s %*s %*d %lf",
              &unit);
  EXPECT_DOUBLE_EQ(unit, 25.4);
  // Reset: inches, no alignment, factory tips.
  ask(c, "_a1 +001.0000 +001.0000 +001.0000 +0.00100\r\n");
  ask(c, "_M");
  EXPECT_FALSE(c.millimetres());
  EXPECT_EQ(c.alignment().a, 0);
  EXPECT_EQ(c.tip(1).z, 2.5);
}

TEST(ControllerState, ButtonsAndOneShotFaultInTheStatusWord) {
  Controller c;
  c.press(armsim::kFront);
  int s = -1;
  std::sscanf(ask(c, "_P").c_str(), "%d", &s);
  EXPECT_EQ(s, 2);
  c.press(armsim::kBack);
  std::sscanf(ask(c, "_K").c_str(), "%d", &s);
  EXPECT_EQ(s, 3);
  c.release(armsim::kFront);
  c.raiseFault(60, 1);
  std::sscanf(ask(c, "_P").c_str(), "%d", &s);
  // The code sits above the two button bits and the subcode starts at bit 8: 60 << 2 is 0xF0, 1 <<
  // 8 is 0x100, and BACK, still held, adds 1.
  EXPECT_EQ(s, 0x1F0 | 1);
  std::sscanf(ask(c, "_P").c_str(), "%d", &s);
  EXPECT_EQ(s, 1);  // the fault rode on one reply only

  // The fault left a record that `_Y1` returns first, then empty slots.
  unsigned long w[7];
  ASSERT_EQ(std::sscanf(ask(c, "_Y1").c_str(), "%lx %lx %lx %lx %lx %lx %lx", &w[0], &w[1], &w[2],
                        &w[3], &w[4], &w[5], &w[6]),
            7);
  EXPECT_EQ(w[0], 0x0001003Cu);  // code in the low byte, subcode in the third
  EXPECT_EQ(w[2], 0x1F1u);
  ASSERT_EQ(std::sscanf(ask(c, "_Y1").c_str(), "%lx", &w[0]), 1);
  EXPECT_EQ(w[0], 0u);
  unsigned long st[9];
  ASSERT_EQ(std::sscanf(ask(c, "_G STATS").c_str(), "%d %lx %lx %lx %lx %lx %lx %lx %lx %lx", &s,
                        &st[0], &st[1], &st[2], &st[3], &st[4], &st[5], &st[6], &st[7], &st[8]),
            10);
  // Counters keep their totals: reading the record with `_Y1` does not lower the fault count, and
  // a button held over several replies counts once.
  EXPECT_EQ(st[3], 1u);  // faults
  EXPECT_EQ(st[4], 1u);  // FRONT presses
  EXPECT_EQ(st[5], 1u);  // BACK presses
}

// Single-hole calibration: the probe centre stays put while the handle turns;
// the controller finds the tip offset from the flange poses alone.
TEST(ControllerState, SingleHoleCalibrationFindsTheTipAndCountsPoints) {
  Controller c;
  c.setActiveTip(2);
  c.setTip(2, armsim::Tip{0.3, -0.2, 3.1, 0});
  const double orientations[][3] = {{0, 150, 0},    {40, 160, 10},  {90, 140, -30},
                                    {180, 170, 45}, {-60, 135, 90}, {120, 155, -120}};
  for (int n = 0; n < 12; ++n) {
    const double* o = orientations[n % 6];
    // Adding n to the first angle makes the second round of six orientations differ from the
    // first, so all twelve points are distinct.
    c.setPose(Pose{28, 4, 2, o[0] + n, o[1], o[2]});
    c.press(armsim::kFront);
    c.release(armsim::kFront);
    c.press(armsim::kBack);
    c.release(armsim::kBack);
  }
  // The stored offsets were wrong; the joints keep the true ones.
  c.setTip(2, armsim::Tip{0, 0, 2.0, 0});
  int s = -1;
  float err, x, y, z;
  ASSERT_EQ(std::sscanf(ask(c, "_W").c_str(), "%d  %f  %f  %f  %f", &s, &err, &x, &y, &z), 5);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(x, 0.3, 1e-4);
  EXPECT_NEAR(y, -0.2, 1e-4);
  EXPECT_NEAR(z, 3.1, 1e-4);
  EXPECT_LT(err, 1e-4);
  // With the points used up, a second `_W` reports "not enough points".
  std::sscanf(ask(c, "_W").c_str(), "%d", &s);
  // Shifting by 2 drops the button bits, and 63 keeps the six bits of the code.
  EXPECT_EQ((s >> 2) & 63, 14);
}

TEST(ControllerLine, DropGarbleDelayAndUnplug) {
  Controller c;
  c.dropReplies(2);
  EXPECT_FALSE(c.handleCommand("_P", 0).send);
  EXPECT_FALSE(c.handleCommand("_G", 0).send);
  EXPECT_TRUE(c.handleCommand("_P", 0).send);
  c.garbleReplies(1);
  const std::string bad = ask(c, "_P");
  // A garbled reply keeps its full length, so a reader that only counts characters accepts it;
  // only the parse shows the damage.
  EXPECT_EQ(bad.size(), 74u);
  int s;
  EXPECT_EQ(std::sscanf(bad.c_str(), "%d", &s), 0);
  EXPECT_EQ(std::sscanf(ask(c, "_P").c_str(), "%d", &s), 1);
  c.setReplyDelay(250);
  // The delay is handed back with the reply for the caller to apply.
  EXPECT_EQ(c.handleCommand("_P", 0).delayMs, 250);
  const uint64_t seen = c.commandsReceived();
  c.unplug();
  EXPECT_FALSE(c.handleCommand("_P", 0).send);
  EXPECT_EQ(c.commandsReceived(), seen);  // a dead line carries nothing to the controller
  c.plug();
  EXPECT_TRUE(c.handleCommand("_P", 0).send);
  // The five are the replies marked for sending: one after the drops, the garbled one, the good
  // one after it, the delayed one and the one after plugging in. Dropped and unplugged requests do
  // not count.
  EXPECT_EQ(c.requestsInFlight(), 5);  // none of the replies was written out
}

}  // namespace
