// Build mode's logic: reading ACL lines, taking a line, the deviations and
// their fields, the tolerance mask and status, the arrow rules and stepping.
#include "build/build_mode.h"
#include "link/position_sample.h"

#include <QBuffer>
#include <QSize>
#include <gtest/gtest.h>
#include <map>

namespace {

using build::BuildSession;
using build::RefreshInput;
namespace ctl = build::ctl;

// The dialog's side: what was written (and how often), the indicators and a
// list whose selection behaves like a list control (out of range: none).
class FakeDisplay : public build::BuildDisplay {
 public:
  // The lines stay fixed for the display's life; without an argument the list is empty, as before
  // a file is loaded.
  explicit FakeDisplay(QStringList lines = {}) : lines_(std::move(lines)) {}

  // Counts a write even when the text is the one already there, so a test can tell a skipped write
  // from a repeated one.
  void setControlText(int id, const QString& text) override {
    texts[id] = text;
    ++writes;
  }
  void showIndicator(build::Indicator indicator, int state) override {
    indicators[indicator] = state;
    ++writes;
  }
  int lineCount() const override { return int(lines_.size()); }
  // An index out of range gives an empty string instead of an assertion.
  QString lineText(int index) const override { return lines_.value(index); }
  // The return value is the row really selected, so a caller that steps past either end gets -1
  // and loses the selection unless it selects a valid row again.
  int selectLine(int index) override {
    selected = index >= 0 && index < lines_.size() ? index : -1;
    return selected;
  }

  QString text(int id) const { return texts.count(id) ? texts.at(id) : QString(); }
  // An indicator that was never shown makes at() throw, so passing needs each one to have been set
  // to white, not just left alone.
  bool allWhite() const {
    for (int i = 0; i < build::indicatorCount; ++i)
      if (indicators.at(i) != build::inTolerance) return false;
    return true;
  }

  std::map<int, QString> texts;
  std::map<int, int> indicators;
  // Text and indicator writes together; selecting a line is not counted.
  int writes = 0;
  int selected = -1;

 private:
  QStringList lines_;
};

// Sets position and direction only. Whatever else the sample holds, such as its buttons, keeps its
// default.
PositionSample at(float x, float y, float z, float i, float j, float k) {
  PositionSample s;
  s.x = x, s.y = y, s.z = z, s.i = i, s.j = j, s.k = k;
  return s;
}

// No button is pressed and the online flag keeps its default; tests that need either change the
// returned value.
RefreshInput tolerances(float xyz, float ijk) {
  RefreshInput in;
  in.xyzTolerance = xyz;
  in.ijkTolerance = ijk;
  return in;
}

// A session with its display, taken through the order the tests rely on: open first, then the
// file. When the constructor returns, the first line has been taken, if there is one, and no
// refresh has run yet.
struct Session {
  explicit Session(QStringList lines, int plane = build::planeXY) : display(std::move(lines)) {
    session.open(PositionSample{}, 0.01f, 0.01f, plane, display);
    session.fileLoaded("part.acl", display);
  }
  void refresh(const PositionSample& s, RefreshInput in = tolerances(0.01f, 0.01f)) {
    session.refresh(s, in, display);
  }
  // One press is one refresh with that button's flag set, and each call steps anew: no release is
  // needed in between. Unless a sample is given, the probe is at the default position, so a test
  // that judges the status after a step must pass its own.
  void press(bool front, const PositionSample& s = {}) {
    RefreshInput in = tolerances(0.01f, 0.01f);
    (front ? in.front : in.back) = true;
    session.refresh(s, in, display);
  }
  BuildSession session;
  FakeDisplay display;
};

// The word must stand at the very start in capitals, and six finite numbers that fit a float must
// follow. Spaces after the slash or a comma, a plus sign and text after the sixth number are
// accepted.
TEST(BuildTargetLine, OnlyACompleteGotoLineIsATarget) {
  struct Case {
    const char* line;
    bool target;
  } cases[] = {
      {"GOTO/1.00000,2.00000,3.00000,0.00000,0.00000,-1.00000", true},
      {"GOTO/ 1.5, -2,+3,0,0,1 trailing text", true},
      {"GOTO/1,2,3", false},
      {"goto/1,2,3,0,0,1", false},
      {"", false},
      {"FINI", false},
      {"PARTNO BRACKET", false},
      {"GOTO/1,2,3,0,0,nan", false},
      {"GOTO/1e50,2,3,0,0,1", false},  // beyond single precision
      {" GOTO/1,2,3,0,0,1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(build::parseTargetLine(QString::fromLatin1(c.line)).has_value(), c.target);
  }
  const auto t = build::parseTargetLine(u"GOTO/ 1.5, -2,+3,0,0,1 trailing text");
  // Stops here when there is no target, as the next line dereferences it.
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (build::Six{1.5f, -2.0f, 3.0f, 0.0f, 0.0f, 1.0f}));
}

// XY needs k to be strictly larger in magnitude than both others, and XZ needs the same of j;
// everything else is YZ. That is why (0, 0.6, 0.6), where j and k tie, gives YZ although i is 0,
// and why a zero vector does too.
TEST(BuildAxes, AutoFollowsTheTargetVectorTiesFallToTheLaterChoice) {
  struct Case {
    float i, j, k;
    int plane;
  } cases[] = {
      {0, 0, 1, build::planeXY},        {0, 0, -1, build::planeXY}, {0, 1, 0, build::planeXZ},
      {0, -0.8f, 0.6f, build::planeXZ}, {1, 0, 0, build::planeYZ},  {0.6f, 0, 0.6f, build::planeYZ},
      {0, 0.6f, 0.6f, build::planeYZ},  {0, 0, 0, build::planeYZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i << " " << c.j << " " << c.k);
    // The first three values are the target's position, which has no part in the choice; the
    // vector follows at indices 3 to 5.
    EXPECT_EQ(build::assignAxes(build::planeAuto, {0, 0, 0, c.i, c.j, c.k}).plane, c.plane);
  }
  // A fixed plane ignores the target.
  const build::AxisAssignment xz = build::assignAxes(build::planeXZ, {0, 0, 0, 0, 0, 1});
  EXPECT_EQ(xz.plane, build::planeXZ);
  // The results are indices into the six components: 0 to 2 for x, y, z and 3 to 5 for i, j, k. A
  // handle index is its tip index plus 3, so XZ has 0 and 2 for the tip, 3 and 5 for the handle.
  EXPECT_EQ(xz.horizontal, 0);
  EXPECT_EQ(xz.vertical, 2);
  EXPECT_EQ(xz.depth, 1);
  EXPECT_EQ(xz.handleHorizontal, 3);
  EXPECT_EQ(xz.handleVertical, 5);
  const build::AxisAssignment yz = build::assignAxes(build::planeYZ, {});
  EXPECT_EQ(yz.horizontal, 1);
  EXPECT_EQ(yz.depth, 0);
  EXPECT_EQ(yz.handleHorizontal, 4);

  const build::AxisLabels xy = build::axisLabels(build::planeXY);
  EXPECT_EQ(xy.tipHorizontal, "(-)     X     (+)");
  // The vertical labels are stacked with line breaks, plus end on top, so the breaks are part of
  // the expected text.
  EXPECT_EQ(xy.tipVertical, "\n\n\n(+)\n\nY\n\n(-)");
  EXPECT_EQ(xy.handleHorizontal, "(-)     I     (+)");
  EXPECT_EQ(xy.handleVertical, "\n\n\n(+)\n\nJ\n\n(-)");
  EXPECT_EQ(build::axisLabels(build::planeYZ).tipHorizontal, "(-)     Y     (+)");
  EXPECT_EQ(build::axisLabels(build::planeXZ).handleVertical, "\n\n\n(+)\n\nK\n\n(-)");
}

// Positions have four integer digits and directions one, each with four decimals. The number is
// rounded before the width is judged: -9.99999 becomes 10.0000, too wide for a direction, and both
// parts turn to stars while the sign stays. Negative zero shows "+".
TEST(BuildFields, DeviationsFillSignIntegerAndFraction) {
  struct Case {
    int component;
    float d;
    const char *sign, *integer, *fraction;
  } cases[] = {
      {0, -3.0f, "-", "0003", "0000"},
      {1, 12.5f, "+", "0012", "5000"},
      {2, 0.0f, "+", "0000", "0000"},
      {2, -0.0f, "+", "0000", "0000"},
      {0, 9999.5f, "+", "9999", "5000"},
      {0, 10000.0f, "+", "****", "****"},  // does not fit four digits
      {1, -123456.0f, "-", "****", "****"},
      {3, 0.25f, "+", "0", "2500"},
      {4, -1.5f, "-", "1", "5000"},
      {5, 12.0f, "+", "*", "****"},
      {3, -9.99999f, "-", "*", "****"},  // rounds up to 10.0000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.component << " " << c.d);
    const build::DeviationText t = build::formatDeviation(c.component, c.d);
    EXPECT_EQ(t.sign, c.sign);
    EXPECT_EQ(t.integer, c.integer);
    EXPECT_EQ(t.fraction, c.fraction);
  }
}

TEST(BuildMask, AMagnitudeEqualToTheToleranceIsWithin) {
  // 0.5 and 0.25 are exact in binary, so these values truly equal their limits. Bit n stands for
  // component n being within, and all six give 63.
  EXPECT_EQ(build::toleranceMask({0.5f, -0.5f, 0.0f, 0.25f, -0.25f, 0.0f}, 0.5f, 0.25f), 63);
  // Components 0 and 5 are just outside, which clears the lowest and the highest of the six bits.
  EXPECT_EQ(build::toleranceMask({0.5001f, 0, 0, 0, 0, 0.2501f}, 0.5f, 0.25f), 0b011110);
  // The position tolerance is not the direction's.
  EXPECT_EQ(build::toleranceMask({0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, 0.5f, 0.25f), 0b000111);
}

// Within tolerance the state is 2, whatever the deviation. Outside it, the tip and depth arrows
// give 1 for a positive deviation and 0 otherwise, while the handle arrows are reversed and give 1
// for a negative one. A zero deviation that is not within falls to 0 for both kinds.
TEST(BuildArrows, RulesForEachIndicator) {
  using build::Indicator;
  struct Case {
    Indicator indicator;
    float d;
    bool within;
    int state;
  } cases[] = {
      {build::tipHorizontal, -3.0f, false, 0},  // right arrow dark: move right
      {build::tipHorizontal, 0.0f, false, 0},    {build::tipHorizontal, 0.1f, false, 1},
      {build::tipVertical, 0.0f, false, 0},      {build::tipVertical, 2.0f, false, 1},
      {build::depth, -1.0f, false, 0},           {build::depth, 1.0f, false, 1},
      {build::handleHorizontal, 0.0f, false, 0}, {build::handleHorizontal, -0.1f, false, 1},
      {build::handleVertical, 0.2f, false, 0},   {build::handleVertical, -0.2f, false, 1},
      {build::tipHorizontal, 5.0f, true, 2},     {build::depth, -5.0f, true, 2},
      {build::handleVertical, -1.0f, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.indicator << " " << c.d << " " << c.within);
    EXPECT_EQ(build::indicatorState(c.indicator, c.d, c.within), c.state);
  }
}

TEST(BuildArrows, SevenPointPolygonsInsideTheirControl) {
  using build::ArrowDirection;
  // The points run from the lower tail corner along the shaft, round the head and back. In 40 by
  // 20 the tip is at (38, 10), two pixels from the edge, the head starts at x = 30, and its lower
  // corner is at 19, the last row inside.
  const auto right = build::arrowPolygon(ArrowDirection::Right, 40, 20);
  const std::array<QPoint, 7> expected = {QPoint(2, 15),  QPoint(30, 15), QPoint(30, 19),
                                          QPoint(38, 10), QPoint(30, 0),  QPoint(30, 5),
                                          QPoint(2, 5)};
  EXPECT_EQ(right, expected);
  const auto down = build::arrowPolygon(ArrowDirection::Down, 21, 33);
  EXPECT_EQ(down[0], QPoint(15, 2));
  // Written out as a sum because the head starts one pixel further from the tip than on the right
  // arrow: 22 against a tip at 31, nine pixels, where the right arrow has 30 and 38.
  EXPECT_EQ(down[1], QPoint(15, 33 - 8 - 3));
  EXPECT_EQ(down[3], QPoint(10, 31));
  for (ArrowDirection d :
       {ArrowDirection::Right, ArrowDirection::Left, ArrowDirection::Up, ArrowDirection::Down}) {
    // Odd and flat sizes test the rounding. With a height of 9 the centre is at 4, so a shaft
    // half-width fixed at 5 would reach -1.
    for (QSize size : {QSize(48, 48), QSize(17, 31), QSize(60, 9)}) {
      for (const QPoint& p : build::arrowPolygon(d, size.width(), size.height())) {
        EXPECT_GE(p.x(), 0);
        EXPECT_LT(p.x(), size.width());
        EXPECT_GE(p.y(), 0);
        EXPECT_LT(p.y(), size.height());
      }
    }
  }
  // Left mirrors right.
  const auto left = build::arrowPolygon(ArrowDirection::Left, 40, 20);
  // Each x becomes 40 - x and the point order stays: the tip goes from 38 to 2, the tail from 2 to
  // 38.
  EXPECT_EQ(left[3], QPoint(2, 10));
  EXPECT_EQ(left[0], QPoint(38, 15));
}

TEST(BuildFile, LinesBecomeEntriesOfAtMost88Characters) {
  // One line at the limit, one just over it and one needing several pieces: 88 stays whole, 89
  // gives 88 + 1, and 200 gives 88 + 88 + 24.
  const QByteArray a88(88, 'a'), b89(89, 'b'), c200(200, 'c');
  QByteArray bytes = "PARTNO P1\r\nGOTO/1,2,3,0,0,1\n\r\n" + a88 + "\r\n" + b89 + "\r\n" + c200 +
                     "\nFINI";  // the last line has no line break
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  const build::AclLines lines = build::readAclLines(buffer);
  // Both CR LF and a lone LF end a line, and neither is kept. The empty line stays as an entry of
  // its own, so row numbers still count it.
  const QStringList expected = {"PARTNO P1",
                                "GOTO/1,2,3,0,0,1",
                                "",
                                QString(a88),
                                QString(88, 'b'),
                                "b",
                                QString(88, 'c'),
                                QString(88, 'c'),
                                QString(24, 'c'),
                                "FINI"};
  EXPECT_EQ(lines.entries, expected);
  EXPECT_FALSE(lines.full);
  EXPECT_FALSE(lines.readError);
  // Read a few bytes at a time (a CR LF split between reads included), the
  // entries are the same.
  for (qint64 chunk : {2, 3, 7, 89, 90}) {
    SCOPED_TRACE(chunk);
    // The previous read left the buffer at its end, so each pass has to rewind. With chunks of 2
    // the first CR, at offset 9, ends one read and its LF begins the next; 89 and 90 lie just past
    // the entry limit.
    buffer.seek(0);
    EXPECT_EQ(build::readAclLines(buffer, build::kMaxListEntries, chunk).entries, expected);
  }

  QByteArray empty;
  QBuffer none(&empty);
  ASSERT_TRUE(none.open(QIODevice::ReadOnly));
  // No bytes give no entries, not a single empty one.
  EXPECT_TRUE(build::readAclLines(none).entries.isEmpty());

  // A full list keeps what it holds.
  buffer.seek(0);
  const build::AclLines cut = build::readAclLines(buffer, 5);
  EXPECT_TRUE(cut.full);
  // The fifth entry is the first 88 characters of the 89-character line, so the list may fill up
  // in the middle of a line.
  EXPECT_EQ(cut.entries, expected.mid(0, 5));
}

// The session treats a malformed GOTO like any other text: the row can be selected, but nothing is
// compared with it.
TEST(BuildSessionTest, TextLinesHaveNoTargetWhiteArrowsAndEquals) {
  for (const char* line : {"GOTO/1,2,3", "goto/1,2,3,0,0,1", "", "FINI"}) {
    SCOPED_TRACE(line);
    Session s({QString::fromLatin1(line)});
    s.refresh(at(5, -6, 7, 0, 0, 1));
    EXPECT_FALSE(s.session.state().targetValid);
    EXPECT_EQ(s.display.text(ctl::status), "TEXT");
    EXPECT_TRUE(s.display.allWhite());
    // Without a target the fields show the live position and direction.
    EXPECT_EQ(s.display.text(ctl::sign[1]), "-");
    // With nothing to subtract, y = -6 appears as "-" and "0006", and k = 1 as a single digit.
    EXPECT_EQ(s.display.text(ctl::integerPart[1]), "0006");
    EXPECT_EQ(s.display.text(ctl::integerPart[5]), "1");
  }
}

TEST(BuildSessionTest, EmptyFileShowsLineOneAndText) {
  Session s({});
  EXPECT_EQ(s.display.text(ctl::lineNumber), "1");
  EXPECT_EQ(s.display.text(ctl::status), "TEXT");
  // The index stays 0 although no such row exists, so the number shown, index plus one, is 1.
  EXPECT_EQ(s.session.state().currentLine, 0);
  // Neither direction has a row to go to, and the number must not move.
  s.press(true);
  s.press(false);
  EXPECT_EQ(s.display.text(ctl::lineNumber), "1");
}

TEST(BuildSessionTest, DeviationsArrowsAndStatusAgainstATarget) {
  // Plane XY: x horizontal, y vertical, z depth; i and j on the handle.
  Session s({"GOTO/10.00000,2.00000,3.00000,0.00000,0.00000,-1.00000"});
  ASSERT_TRUE(s.session.state().targetValid);
  // Loading alone already replaces "TEXT"; the line has a target but no sample has been judged
  // against it.
  EXPECT_EQ(s.display.text(ctl::status), "OFF");

  // Deviations are the sample minus the target: 7 - 10 = -3 in x, zero in y and z.
  s.refresh(at(7, 2, 3, 0, 0, 1));
  EXPECT_EQ(s.display.text(ctl::sign[0]), "-");
  EXPECT_EQ(s.display.text(ctl::integerPart[0]), "0003");
  EXPECT_EQ(s.display.text(ctl::fractionPart[0]), "0000");
  EXPECT_EQ(s.display.indicators[build::tipHorizontal], 0);  // right arrow dark
  EXPECT_EQ(s.display.indicators[build::tipVertical], 2);
  EXPECT_EQ(s.display.indicators[build::depth], 2);
  // The target vector (0, 0, -1) points out of the part: it matches the
  // probe direction (0, 0, 1).
  for (int n = 3; n < 6; ++n) {
    // The vector is compared with its sign turned, so k gives 1 + (-1) = 0, exact in floats.
    // Subtracting as for the position would give 2.
    EXPECT_EQ(s.session.state().deviation[size_t(n)], 0.0f);
    EXPECT_EQ(s.display.text(ctl::sign[n]), "+");
    EXPECT_EQ(s.display.text(ctl::integerPart[n]), "0");
    EXPECT_EQ(s.display.text(ctl::fractionPart[n]), "0000");
  }
  // Five components within are not enough: x alone keeps the status "OFF".
  EXPECT_EQ(s.display.text(ctl::status), "OFF");

  // On target: "ON", everything white.
  s.refresh(at(10.005f, 2, 2.995f, 0.01f, 0, 1));
  // The position is off by about 0.005 each way. The i deviation equals its tolerance of 0.01, and
  // the limit itself counts as within.
  EXPECT_EQ(s.display.text(ctl::status), "ON");
  EXPECT_TRUE(s.display.allWhite());

  // The same sample again writes nothing: no field, sign, status or arrow.
  const int writes = s.display.writes;
  s.refresh(at(10.005f, 2, 2.995f, 0.01f, 0, 1));
  // The refresh runs repeatedly while the dialog is open, so unchanged values must cost no
  // repaint.
  EXPECT_EQ(s.display.writes, writes);

  // Above the target: the depth shows "+"; the handle tilted by -0.5 in j.
  s.refresh(at(10, 2, 4, 0, -0.5f, 0.866f));
  EXPECT_EQ(s.display.text(ctl::status), "OFF");
  // The depth is 4 - 3 = +1, which gives state 1.
  EXPECT_EQ(s.display.indicators[build::depth], 1);
  EXPECT_EQ(s.display.indicators[build::handleVertical], 1);  // down dark
  // i is still 0, so this arrow stays white. k is off as well, 0.866 - 1 = -0.134, but plane XY
  // gives it no arrow.
  EXPECT_EQ(s.display.indicators[build::handleHorizontal], 2);
}

TEST(BuildSessionTest, OffLineShowsOffNeverAStaleOn) {
  Session s({"GOTO/1,2,3,0,0,-1"});
  s.refresh(at(1, 2, 3, 0, 0, 1));
  ASSERT_EQ(s.display.text(ctl::status), "ON");
  RefreshInput offline = tolerances(0.01f, 0.01f);
  offline.online = false;
  // The sample is still on target; only the online flag differs, so the status cannot be worked
  // out from the deviations alone.
  s.refresh(at(1, 2, 3, 0, 0, 1), offline);
  EXPECT_EQ(s.display.text(ctl::status), "OFF");
  s.refresh(at(1, 2, 3, 0, 0, 1));
  // Back on line with the very same sample, "ON" has to return: an unchanged position must not
  // keep the old status.
  EXPECT_EQ(s.display.text(ctl::status), "ON");
}

TEST(BuildSessionTest, ToleranceChangedElsewhereIsShownByTheNextRefresh) {
  Session s({"GOTO/1,2,3,0,0,-1"});
  EXPECT_EQ(s.display.text(ctl::toleranceXyz), "0.010000");
  // The tolerances come in with each refresh, so the session must compare them with what it shows,
  // not just keep those it was opened with.
  s.refresh(at(1, 2, 3, 0, 0, 1), tolerances(0.254f, 0.01f));
  EXPECT_EQ(s.display.text(ctl::toleranceXyz), "0.254000");
}

TEST(BuildSessionTest, FrontAndBackStepOneLineEach) {
  Session s({"GOTO/1,0,0,0,0,-1", "REM", "GOTO/2,0,0,0,0,-1"});
  EXPECT_EQ(s.display.text(ctl::lineNumber), "1");
  // BACK on the first line changes nothing.
  s.press(false);
  // The state and the display are checked separately, as a refused step must leave both as they
  // were.
  EXPECT_EQ(s.session.state().currentLine, 0);
  EXPECT_EQ(s.display.text(ctl::lineNumber), "1");

  s.press(true);
  EXPECT_EQ(s.display.text(ctl::lineNumber), "2");
  // The status changes in the same refresh as the step, with no second one needed.
  EXPECT_EQ(s.display.text(ctl::status), "TEXT");
  EXPECT_EQ(s.display.selected, 1);
  s.press(true);
  EXPECT_EQ(s.display.text(ctl::lineNumber), "3");
  // Taking a line replaces the stored target as well as the number shown.
  EXPECT_EQ(s.session.state().target[0], 2.0f);
  // Past the last line the selection stays there.
  s.press(true);
  EXPECT_EQ(s.display.text(ctl::lineNumber), "3");
  // FakeDisplay answers an index of 3 with no selection, so a 2 here shows that the session did
  // not leave the list without a selected row.
  EXPECT_EQ(s.display.selected, 2);
  s.press(false);
  EXPECT_EQ(s.display.text(ctl::lineNumber), "2");

  // A refresh without a press never steps.
  s.refresh(at(0, 0, 0, 0, 0, 1));
  s.refresh(at(0, 0, 0, 0, 0, 1));
  // Steps come from the button flags of a refresh, not from refreshes as such; the timer would
  // otherwise run through the file by itself.
  EXPECT_EQ(s.session.state().currentLine, 1);
}

TEST(BuildSessionTest, AStepIsJudgedAgainstTheNewTarget) {
  // On target 1 with "ON"; FRONT selects target 2, which the probe is far
  // from: the status must not show "ON" for the new line.
  Session s({"GOTO/1,0,0,0,0,-1", "GOTO/5,0,0,0,0,-1"});
  s.refresh(at(1, 0, 0, 0, 0, 1));
  ASSERT_EQ(s.display.text(ctl::status), "ON");
  // The step and the judgement share this one refresh. The step has to come first, or the old
  // target's zero deviation would show "ON" for the new line.
  s.press(true, at(1, 0, 0, 0, 0, 1));
  EXPECT_EQ(s.display.text(ctl::status), "OFF");
  // Against the new target x is 1 - 5 = -4, hence four digits reading 4 and, being negative, arrow
  // state 0.
  EXPECT_EQ(s.display.text(ctl::integerPart[0]), "0004");
  EXPECT_EQ(s.display.indicators[build::tipHorizontal], 0);
}

TEST(BuildSessionTest, AutoPlaneFollowsEachTarget) {
  // The targets lead to XY, XZ and YZ in turn; in the last one i and k tie, which falls to YZ.
  Session s({"GOTO/0,0,0,0,0,-1", "GOTO/0,0,0,0,1,0", "GOTO/0,0,0,0.6,0,0.6"}, build::planeAuto);
  EXPECT_EQ(s.session.state().axes.plane, build::planeXY);
  EXPECT_EQ(s.display.text(ctl::labelTipVertical), "\n\n\n(+)\n\nY\n\n(-)");
  s.press(true);
  EXPECT_EQ(s.session.state().axes.plane, build::planeXZ);
  // The labels have to follow the plane on each step, or the arrows would be read against the
  // wrong axis.
  EXPECT_EQ(s.display.text(ctl::labelTipVertical), "\n\n\n(+)\n\nZ\n\n(-)");
  s.press(true);
  EXPECT_EQ(s.session.state().axes.plane, build::planeYZ);
  EXPECT_EQ(s.display.text(ctl::labelTipHorizontal), "(-)     Y     (+)");
}

TEST(BuildSessionTest, OpeningShowsThePositionSignsAndTolerances) {
  FakeDisplay display;
  BuildSession session;
  // Opens without loading a file, so the signs come from the live position: -1 gives "-", and both
  // 0 and 2 give "+".
  session.open(at(-1, 0, 2, 0, 0, 1), 0.05f, 0.002f, build::planeYZ, display);
  EXPECT_EQ(display.text(ctl::sign[0]), "-");
  EXPECT_EQ(display.text(ctl::sign[1]), "+");
  EXPECT_EQ(display.text(ctl::sign[2]), "+");
  EXPECT_EQ(display.text(ctl::toleranceXyz), "0.050000");
  EXPECT_EQ(display.text(ctl::toleranceIjk), "0.002000");
  EXPECT_EQ(display.text(ctl::labelHandleHorizontal), "(-)     J     (+)");
  // White also stands for having no target, so this says nothing about the probe being in place.
  EXPECT_TRUE(display.allWhite());
  // The list was never filled: a press has nothing to step to.
  session.refresh(
      PositionSample{},
      [] {
        RefreshInput in;
        // Only the press is set; the tolerances keep their defaults, as no target is judged here.
        in.front = true;
        return in;
      }(),
      display);
  // The status was never written: neither opening nor a press on an empty list touches it, in
  // contrast to an empty file, which shows "TEXT".
  EXPECT_EQ(display.text(ctl::status), QString());
}

}  // namespace
