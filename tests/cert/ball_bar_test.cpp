// The ball-bar test without windows: its statistics, its listing lines, the
// 300-point limit and the report around the listing.
#include "cert/ball_bar.h"

#include <gtest/gtest.h>

#include "files/buffer_text.h"

namespace {

using cert::BallBarStats;

PositionSample at(float x, float y, float z, float bar) {
  PositionSample p;
  p.x = x;
  p.y = y;
  p.z = z;
  p.barLength = bar;
  return p;
}

// An id the dialog does not fill gives "missing", so a wrong id shows up as a readable mismatch.
QString field(const BallBarStats& s, int id) {
  for (const auto& [fieldId, text] : cert::ballBarDialogFields(s))
    if (fieldId == id) return text;
  return QStringLiteral("missing");
}

TEST(BallBarStats, ThreeLengthsGiveTheListedFigures) {
  BallBarStats s;
  s.add(1, -2, 3, 10.0001f);
  s.add(-4, 5, 0.5f, 9.9999f);
  s.add(2, 1, -6, 10.0003f);
  // The mean is (10.0001 + 9.9999 + 10.0003) / 3 = 10.0001, followed by the smallest and largest
  // length and half their distance, 0.0002. For x the same pattern gives -4, 2 and (2 + 4) / 2 =
  // 3. The last two belong to z: largest 3 and (3 + 6) / 2 = 4.5.
  EXPECT_EQ(field(s, 1167), "3");
  EXPECT_EQ(field(s, 1168), "+10.0001");
  EXPECT_EQ(field(s, 1169), "+9.9999");
  EXPECT_EQ(field(s, 1170), "+10.0003");
  EXPECT_EQ(field(s, 1171), "+0.0002");
  EXPECT_EQ(field(s, 1172), "-4.0000");
  EXPECT_EQ(field(s, 1173), "+2.0000");
  EXPECT_EQ(field(s, 1174), "+3.0000");
  EXPECT_EQ(field(s, 1179), "+3.0000");
  EXPECT_EQ(field(s, 1180), "+4.5000");
}

TEST(BallBarStats, ThreeHundredLongLengthsKeepTheirMean) {
  // The reading as the controller's reply gives it in single precision; the
  // mean of 300 of them must show the same four decimals as one.
  BallBarStats one, s;
  // 300 times this length is about 370,000, where single precision moves in steps of 1/32, so a
  // sum kept in float could spoil the fourth decimal of the mean. Comparing with one reading
  // avoids spelling out a digit that float cannot hold exactly near 1234.
  one.add(0, 0, 0, 1234.5678f);
  for (int n = 0; n < 300; ++n) s.add(0, 0, 0, 1234.5678f);
  EXPECT_EQ(field(s, 1168), field(one, 1168));
  EXPECT_TRUE(field(s, 1168).startsWith("+1234.567")) << field(s, 1168).toStdString();
  EXPECT_EQ(field(s, 1171), "+0.0000");
}

TEST(BallBarStats, VolumetricFiguresAgainstTheCalibratedLength) {
  BallBarStats s;
  s.add(0, 0, 0, 10.0001f);
  s.add(0, 0, 0, 9.9999f);
  s.add(0, 0, 0, 10.0003f);
  // Without a calibrated length there is nothing to deviate from, so no lines are made.
  EXPECT_TRUE(cert::ballBarStandardLines(s).isEmpty());
  // The spread is taken about the calibrated length, not the mean: squares 1 + 1 + 9 over n - 1 =
  // 2 lead to 0.00047, shown as 0.0005. About the mean it would be 0.0004.
  s.calibratedLength = 10.0;
  // Deviations +1, -1, +3 (1e-4): 2 sigma = 2 sqrt(11e-8 / 2).
  EXPECT_EQ(cert::ballBarStandardLines(s),
            (QStringList{"\r\n", "Calibrated Bar Length:      +10.0000\r\n",
                         "Maximum Deviation:          +0.0003\r\n",
                         "Range (Max-Min):            0.0004\r\n",
                         "2 Sigma:                    0.0005\r\n"}));
  // Below the calibrated length the largest deviation keeps its sign; one
  // length gives no spread.
  BallBarStats one;
  // 249.9950 - 250 = -0.0050. The 2 sigma line is absent, as n - 1 would be zero.
  one.add(0, 0, 0, 249.9950f);
  one.calibratedLength = 250.0;
  EXPECT_EQ(cert::ballBarStandardLines(one),
            (QStringList{"\r\n", "Calibrated Bar Length:      +250.0000\r\n",
                         "Maximum Deviation:          -0.0050\r\n",
                         "Range (Max-Min):            0.0000\r\n"}));
}

// Two digits are a minimum, not a fixed width: 1 becomes 01, while 100 keeps its three digits.
TEST(BallBarListing, PointLinesWidenTheirNumber) {
  const PositionSample p = at(1.5f, -2.25f, 300.125f, 250.0004f);
  struct Case {
    uint32_t number;
    const char* line;
  } cases[] = {
      {1, "(01) x: +0001.5000mm  y: -0002.2500mm  z: +0300.1250mm  bar: +0250.0004mm\r\n"},
      {10, "(10) x: +0001.5000mm  y: -0002.2500mm  z: +0300.1250mm  bar: +0250.0004mm\r\n"},
      {100, "(100) x: +0001.5000mm  y: -0002.2500mm  z: +0300.1250mm  bar: +0250.0004mm\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cert::ballBarPointLine(c.number, p, "mm"), c.line) << c.number;
  // This label is an inch mark plus a blank, two characters like "mm", so the columns keep their
  // places.
  EXPECT_EQ(cert::ballBarPointLine(2, at(1, 2, 3, 4), "\" "),
            "(02) x: +0001.0000\"   y: +0002.0000\"   z: +0003.0000\"   bar: +0004.0000\" \r\n");
}

cert::ReportContext context(float tipError) {
  cert::ReportContext c;
  c.unitLabel = "mm";
  c.probeName = "6mm Ball";
  c.tipX = 1.25f;
  c.tipY = -0.5f;
  c.tipZ = 100.0f;
  c.tipError = tipError;
  c.armSerial = "A1234";
  c.controllerVersion = 460;
  c.calibrationDate = "12/01/26";
  c.temperature = 21.5f;
  c.when = QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7));
  return c;
}

TEST(BallBarReport, HeaderAboveTheListingAndFooterBelow) {
  files::StringBufferText text(QStringLiteral("(01) first\n(02) second\n"));
  BallBarStats s;
  s.add(0, 0, 0, 10.0001f);
  s.add(0, 0, 0, 9.9999f);
  const cert::ReportContext c = context(0.0123f);
  ASSERT_TRUE(cert::insertReport(&text, cert::ballBarHeader(s, c), cert::ballBarFooter(c)));
  // The listing stays as it was between header and footer. The expected lines end in a bare \n
  // although tipErrorLine returns \r\n, because the text is compared as the buffer gives it back.
  EXPECT_EQ(text.text(),
            "KelmARM  Serial Number:     A1234\n"
            "Software Version:           460\n"
            "Calibration Date:           12/01/26\n"
            "Number of Points Taken:     2\n"
            "Mean Bar Length:            +10.0000\n"
            "Minimum Bar Length:         +9.9999\n"
            "Maximum Bar Length:         +10.0001\n"
            "(Max-Min)/2:                +0.0001\n"
            "\n"
            "Arm Temperature:           +21.5000(deg C)\n"
            "\n"
            "(01) first\n(02) second\n"
            "Tip:6mm Ball  X:+1.2500 Y:-0.5000 Z:+100.0000\n"
            "Tip Calibration Error:0.0123mm\n"
            "Date of Test:12/18/26, Time:09:05:07\n");
  EXPECT_FALSE(cert::insertReport(nullptr, {}, {}));
}

TEST(BallBarReport, NoTipErrorReadsNotAvailable) {
  // Zero and a negative error both count as no figure, while the 0.0123 of the report above is
  // printed as a number.
  for (float error : {0.0f, -0.001f})
    EXPECT_EQ(cert::tipErrorLine(context(error)), "Tip Calibration Error: Not Availible\r\n");
}

// points plays the buffer's point count: an appended line raises it, and a test can set it
// directly to reach the limit without hundreds of presses.
class Host : public cert::BallBarHost {
 public:
  uint32_t bufferPoints() const override { return points; }
  void showPointLimit() override { ++limitShown; }
  bool appendPointLine(const QString& line) override {
    lines << line;
    ++points;
    return true;
  }
  void repaintBand() override { ++repaints; }
  QString unitLabel() const override { return "mm"; }

  uint32_t points = 0;
  int limitShown = 0;
  int repaints = 0;
  QStringList lines;
};

PositionSample edge(bool front, bool back, float bar) {
  PositionSample p = at(1, 2, 3, bar);
  p.frontPressed = front;
  p.backPressed = back;
  return p;
}

TEST(BallBarTest, FrontHoldsBackConfirmsAndTheLimitDropsThePoint) {
  Host host;
  cert::BallBarTest test(host);
  test.onArmButtons(edge(false, true, 5));  // BACK without a held point
  EXPECT_TRUE(host.lines.isEmpty());
  test.onArmButtons(edge(true, false, 10));
  test.onArmButtons(edge(true, false, 11));  // a later FRONT replaces the point
  EXPECT_TRUE(test.pending());
  EXPECT_FLOAT_EQ(test.pendingLength(), 11);
  // The bar length at BACK, 99, is not used. The line and the statistics take the 11 held since
  // the last FRONT.
  test.onArmButtons(edge(false, true, 99));
  EXPECT_FALSE(test.pending());
  ASSERT_EQ(host.lines.size(), 1);
  EXPECT_TRUE(host.lines[0].endsWith("bar: +0011.0000mm\r\n"));
  EXPECT_EQ(test.stats().count, 1u);

  // With the buffer at the limit, BACK drops the held point: one message, no line, and neither the
  // count nor the maximum takes in the 12.
  host.points = cert::kBallBarPointLimit;
  test.onArmButtons(edge(true, false, 12));
  test.onArmButtons(edge(false, true, 12));
  EXPECT_EQ(host.limitShown, 1);
  EXPECT_EQ(host.lines.size(), 1);
  EXPECT_EQ(test.stats().count, 1u);
  EXPECT_FLOAT_EQ(test.stats().maxLength, 11);
}

}  // namespace
