// The sphere-to-sphere test without windows: the fit of each sphere, the
// measuring loop against a scripted host (which sphere is asked for next,
// what is kept), the pair log and the report with the standard's figures.
#include "cert/sphere_sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "files/buffer_text.h"

namespace {

using cert::SphereSphereStats;

// The helper adds this radius to put the probe centre outside the surface and the fit takes it off
// again. Both must use the same value, or the expected radii are off by the difference.
constexpr double kTip = 0.125;

// Points of the probe centre on a sphere of radius r + tip about c, n on the
// surface and the compensation point outside, last.
std::vector<Vector3> sphereHits(Vector3 c, double r, int n = 8) {
  // The result has n + 1 entries. The fit must leave the last one out: the default call returns
  // nine points and the fit reports 8.
  std::vector<Vector3> points;
  const double rc = r + kTip;
  for (int i = 0; i < n; ++i) {
    // For n = 8 the polar angle runs from 0.3 to 1.35 rad in steps of 0.15 while the azimuth turns
    // 2.4 rad each time. The hits therefore differ in height as well as direction; hits on a
    // single circle would not settle the centre.
    const double polar = 0.3 + 1.2 * i / n;
    const double azimuth = 2.4 * i;
    points.push_back(c + Vector3{std::sin(polar) * std::cos(azimuth),
                                 std::sin(polar) * std::sin(azimuth), std::cos(polar)} *
                             rc);
  }
  // This point lies 1.0 off the fitted surface, so counting it as a hit would break the 1e-9
  // limits on centre and form.
  points.push_back(c + Vector3{0, 0, rc + 1.0});
  return points;
}

TEST(SphereFit, FailedFitsStoreNothing) {
  struct Case {
    const char* name;
    std::vector<Vector3> points;
    double tip;
    bool fits;
  };
  // In the third row three hits and the compensation point make four entries. In the last row the
  // probe centres lie on a radius of 0.05 + 0.125 = 0.175, and taking off a tip of 0.5 leaves
  // -0.325.
  const Case cases[] = {
      {"a sphere", sphereHits({1, 2, 3}, 0.5), kTip, true},
      {"every hit in one place", std::vector<Vector3>(6, Vector3{1, 1, 1}), kTip, false},
      {"too few hits", sphereHits({1, 2, 3}, 0.5, 3), kTip, false},
      // A tip larger than the sphere it touched from outside: radius below 0.
      {"compensated radius not positive", sphereHits({1, 2, 3}, 0.05), 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int slot : {0, 1}) {
      SphereSphereStats s;
      // Starting on the other slot makes the change visible: a failed fit must leave fitSlot at
      // slot, a successful one at 1 - slot.
      s.fitSlot = 1 - slot;
      // The 7 is a marker. No case has that radius, so finding it afterwards proves that a failed
      // fit wrote nothing there.
      s.sphere[slot].radius = 7;
      EXPECT_EQ(cert::fitSphere(s, slot, c.points, c.tip), c.fits);
      if (c.fits) {
        EXPECT_NEAR(s.sphere[slot].centre.y, 2.0, 1e-9);
        EXPECT_NEAR(s.sphere[slot].radius, 0.5, 1e-6);
        EXPECT_EQ(s.sphere[slot].points, 8u);
        EXPECT_NEAR(s.sphere[slot].formRange, 0.0, 1e-9);
        EXPECT_EQ(s.fitSlot, 1 - slot);
      } else {
        // The slot was set for this fit and stays there.
        EXPECT_EQ(s.sphere[slot].radius, 7.0f);
        EXPECT_EQ(s.fitSlot, slot);
      }
    }
  }
}

// What the scripted host is asked, and answers.
struct Digitized {
  int result;
  std::vector<Vector3> points;
};

// Answers come from the front of the queues and each call leaves a record, so a test can compare
// the order of questions with its script.
class ScriptedHost : public cert::SphereSphereHost {
 public:
  int digitizeSphere(int sphere, std::vector<Vector3>& points) override {
    asked.push_back(sphere);
    // An unscripted question fails the test but still answers 0, the same as a cancel, so that the
    // loop can end instead of asking on.
    if (digitized.empty()) {
      ADD_FAILURE() << "sphere " << sphere << " not expected";
      return 0;
    }
    Digitized next = digitized.front();
    digitized.pop_front();
    points = next.points;
    return next.result;
  }
  // Slot 1 is filled in here, during the host's call, so the loop can only judge the second sphere
  // after this returns. Once the scripted decisions are used up the answer is discard.
  int decidePair(SphereSphereStats& stats, std::span<const Vector3> points) override {
    // As the decision dialog does on opening: the fit of the second sphere.
    fitted.push_back(cert::fitSphere(stats, 1, points, kTip));
    previews.push_back(cert::previewPair(stats));
    const int d = decisions.empty() ? cert::kPairDiscard : decisions.front();
    if (!decisions.empty()) decisions.pop_front();
    return d;
  }
  int showStatistics(SphereSphereStats& stats) override {
    // Recorded before the answer is taken, so the entry is the number of pairs kept when the
    // dialog opened.
    shownWithPairs.push_back(stats.keptPairs());
    if (statistics.empty()) {
      ADD_FAILURE() << "statistics not expected";
      return cert::kStatsClose;
    }
    const int r = statistics.front();
    statistics.pop_front();
    return r;
  }
  void logPair(const QString& text) override { log += text; }
  bool printReport() override {
    const bool ok = prints.front();
    prints.pop_front();
    return ok;
  }
  double tipRadius() const override { return kTip; }

  std::deque<Digitized> digitized;
  std::deque<int> decisions, statistics;
  std::deque<bool> prints;
  // 0 stands for the first sphere of a pair and 1 for the second, in the order the loop asked.
  std::vector<int> asked;
  std::vector<bool> fitted;
  std::vector<cert::PairPreview> previews;
  std::vector<uint32_t> shownWithPairs;
  QString log;
};

const Vector3 kA{10, 20, 30};
Digitized hits(Vector3 c, int n = 8) {
  return {1, sphereHits(c, 0.5, n)};
}
// The result is 0 even when n hits are supplied, which checks that the loop goes by the result and
// not by whether points came back.
Digitized cancelled(int n = 0) {
  return {0, n ? sphereHits(kA, 0.5, n) : std::vector<Vector3>{}};
}

TEST(SphereSphereLoop, TwoKeptPairsGiveTheListedFigures) {
  ScriptedHost host;
  // Two pairs are measured along different axes, 250.0010 in x and 249.9990 in y. Their mean is
  // 250.0000 and half their range 0.0020 / 2 = 0.0010. The cancel at the third first sphere opens
  // the statistics, which close the test.
  host.digitized = {hits(kA), hits(kA + Vector3{250.0010, 0, 0}), hits(kA),
                    hits(kA + Vector3{0, 249.9990, 0}), cancelled()};
  host.decisions = {cert::kPairKeep, cert::kPairKeep};
  host.statistics = {cert::kStatsClose};
  cert::SphereSphereTest test(host);
  test.run();

  const SphereSphereStats& s = test.stats();
  EXPECT_EQ(host.asked, (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(host.shownWithPairs, std::vector<uint32_t>{2});
  EXPECT_EQ(s.keptPairs(), 2u);
  EXPECT_EQ(cert::formatted("%+10.4lf", s.mean()), " +250.0000");
  EXPECT_EQ(cert::formatted("%+10.4lf", double(s.minLength)), " +249.9990");
  EXPECT_EQ(cert::formatted("%+10.4lf", double(s.maxLength)), " +250.0010");
  EXPECT_EQ(cert::formatted("%+10.4lf", (double(s.maxLength) - s.minLength) / 2), "   +0.0010");
  // The second preview already counts its own pair.
  ASSERT_EQ(host.previews.size(), 2u);
  EXPECT_NEAR(host.previews[1].mean, 250.0, 1e-6);
  EXPECT_NEAR(host.previews[1].min, 249.999, 1e-4);
  EXPECT_NEAR(host.previews[1].halfRange, 0.001, 1e-4);
  // X2 is 10 + 250.0010 and R1 is 0.5, the radius without the tip. A blank line must part the
  // pairs, and the numbering goes on with [2].
  EXPECT_TRUE(
      host.log.startsWith("[1]\r\nX1: +0010.0000 Y1: +0020.0000 Z1: +0030.0000 R1: +0000.5000\r\n"
                          "X2: +0260.0010 Y2: +0020.0000 Z2: +0030.0000 R2: +0000.5000\r\n"
                          "Length: +0250.0010\r\n\r\n[2]\r\n"))
      << host.log.toStdString();
}

TEST(SphereSphereLoop, WhichSphereComesNextAndWhatIsKept) {
  const Vector3 b = kA + Vector3{100, 0, 0};
  // From here b is sqrt(100² + 5²) = 100.1249 away, against 100 from kA. The length thus shows
  // which first sphere a pair was made with.
  const Vector3 a2 = kA + Vector3{0, 0, 5};
  struct Case {
    const char* name;
    std::deque<Digitized> digitized;
    std::deque<int> decisions, statistics;
    std::deque<bool> prints;
    std::vector<int> asked;
    std::vector<uint32_t> statisticsShown;  // kept pairs each time
    // Lengths in the order kept. The size also gives the expected number of pairs and of "Length:"
    // entries in the log.
    std::vector<double> kept;
  };
  // In the resume row, a2 is measured and the second sphere cancelled, so the statistics open with
  // 1 pair. Resume asks for sphere 1 again, not 0, and b pairs with a2; the next cancel opens them
  // with 2. In the print row the first print returns false, so the loop goes back to sphere 0 with
  // its pair still kept; the second returns true and ends the run.
  const Case cases[] = {
      {"cancelling the first sphere ends without a dialog", {cancelled()}, {}, {}, {}, {0}, {}, {}},
      {"a cancelled sphere with hits is no sphere", {cancelled(8)}, {}, {}, {}, {0}, {}, {}},
      {"discard keeps nothing and asks for the first sphere",
       {hits(kA), hits(b), cancelled()},
       {cert::kPairDiscard},
       {},
       {},
       {0, 1, 0},
       {},
       {}},
      {"resume after a cancelled second sphere pairs with the first",
       {hits(kA), hits(b), hits(a2), cancelled(), hits(b), cancelled()},
       {cert::kPairKeep, cert::kPairKeep},
       {cert::kStatsResume, cert::kStatsClose},
       {},
       {0, 1, 0, 1, 1, 0},
       {1, 2},
       {100.0, length(b - a2)}},
      {"a first sphere that does not fit is asked for again",
       {{1, std::vector<Vector3>(6, kA)}, hits(kA), hits(b), cancelled()},
       {cert::kPairKeep},
       {cert::kStatsClose},
       {},
       {0, 0, 1, 0},
       {1},
       {100.0}},
      {"a second sphere that does not fit keeps no pair, whatever the answer",
       {hits(kA), {1, std::vector<Vector3>(6, b)}, cancelled()},
       {cert::kPairKeep},
       {},
       {},
       {0, 1, 0},
       {},
       {}},
      {"fewer than five hits go to the statistics with the same sphere",
       {hits(kA), hits(b), hits(kA), hits(b, 3), hits(b), cancelled()},
       {cert::kPairKeep, cert::kPairKeep},
       {cert::kStatsResume, cert::kStatsSave},
       {},
       {0, 1, 0, 1, 1, 0},
       {1, 2},
       {100.0, 100.0}},
      {"a print that did not happen keeps the test",
       {hits(kA), hits(b), cancelled(), cancelled()},
       {cert::kPairKeep},
       {cert::kStatsPrint, cert::kStatsPrint},
       {false, true},
       {0, 1, 0, 0},
       {1, 1},
       {100.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.digitized = c.digitized;
    host.decisions = c.decisions;
    host.statistics = c.statistics;
    host.prints = c.prints;
    cert::SphereSphereTest test(host);
    test.run();
    EXPECT_EQ(host.asked, c.asked);
    EXPECT_EQ(host.shownWithPairs, c.statisticsShown);
    // Leftover answers mean that the loop stopped early. For prints this is the only check, since
    // printReport keeps no record of its calls.
    EXPECT_TRUE(host.digitized.empty() && host.statistics.empty() && host.prints.empty());
    const SphereSphereStats& s = test.stats();
    // Must stop the test on a mismatch, because the loop below indexes s.kept by the expected
    // size.
    ASSERT_EQ(s.kept.size(), c.kept.size());
    EXPECT_EQ(s.keptPairs(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_NEAR(s.kept[i].length, c.kept[i], 1e-6);
    // Discarded and unfitted pairs must not reach the log, so its entries match the kept pairs one
    // for one.
    EXPECT_EQ(host.log.count("Length:"), qsizetype(c.kept.size()));
  }
}

TEST(SphereSphereLoop, LengthsAreSummedInDouble) {
  SphereSphereStats s;
  s.sphere[1].centre = {1234.5678, 0, 0};
  // The sum reaches about 370370, where neighbouring floats are 0.03125 apart. Rounding at each
  // addition could then show in the four decimals of the mean.
  for (int i = 0; i < 300; ++i) s.keep();
  EXPECT_EQ(cert::formatted("%+10.4lf", s.mean()), "+1234.5678");
}

// The time is fixed so that the report is the same on each run, and its single digits show the
// zero padding, 01:02:03. Tip X and Y are left at their defaults, which the report lists as
// +0.0000.
cert::ReportContext context() {
  cert::ReportContext c;
  c.unitLabel = "mm";
  c.probeName = "Point Probe";
  c.tipZ = 50.8f;
  c.armSerial = "KA-2041";
  c.controllerVersion = 470;
  c.calibrationDate = "03/04/26";
  c.temperature = 21.5f;
  c.when = QDateTime(QDate(2026, 12, 19), QTime(1, 2, 3));
  return c;
}

TEST(SphereSphereReport, AroundThePairLogWithTheStandardsFiguresLast) {
  SphereSphereStats s;
  s.sphere[0] = {{0, 0, 0}, 12.7f, 30, 0.0021};
  s.sphere[1] = {{250.0010, 0, 0}, 12.6990f, 6, 0.0004};
  s.keep();
  s.sphere[1] = {{249.9990, 0, 0}, 12.7005f, 25, 0.0015};
  // Changed after the first keep(), yet the report must still give 30 points for pair 1: a kept
  // pair holds its own figures, not those of the current spheres.
  s.sphere[0].points = 24;
  s.keep();

  files::StringBufferText buffer(QStringLiteral("[1]\r\n...\r\n"));
  QStringList footer = cert::sphereSphereFooter(s, context());
  // 250.0 is the calibrated bar length and 25.4 the sphere diameter. E_UNI is measured less
  // calibrated length, and P_Size is twice the radius less the diameter: 2 x 12.7005 - 25.4 =
  // +0.0010.
  footer << cert::sphereStandardLines(s, {250.0, 25.4}, "mm");
  ASSERT_TRUE(cert::insertReport(&buffer, cert::sphereSphereHeader(context()), footer));
  // Sphere 1 is reported from pair 1, with 30 points against 24, and sphere 2 from pair 2, with 25
  // against 6. The log's lines stay between header and footer.
  const QStringList expected = {
      "KelmARM  Serial Number:     KA-2041",
      "Software Version:           470",
      "Calibration Date:           03/04/26",
      "Arm Temperature:           +21.5000(deg C)",
      "",
      "[1]",
      "...",
      "",
      "Bar Count:                 2",
      "Mean Bar Length:           +250.0000mm",
      "Maximum Bar Length:        +250.0010mm",
      "Minimum Bar Length:        +249.9990mm",
      "Tip:Point Probe  X:+0.0000 Y:+0.0000 Z:+50.8000",
      "Tip Calibration Error: Not Availible",
      "Date of Test:12/19/26, Time:01:02:03",
      "",
      "Calibrated Bar Length:     +250.0000mm",
      "E_UNI [1]:                 +0.0010mm",
      "E_UNI [2]:                 -0.0010mm",
      "E_UNI largest:             +0.0010mm",
      "Calibrated Sphere Diameter:+25.4000mm",
      "Sphere 1 [1]: 30 points  P_Size: +0.0000mm  P_Form: 0.0021mm",
      "Sphere 2 [2]: 25 points  P_Size: +0.0010mm  P_Form: 0.0015mm",
      "",
  };
  EXPECT_EQ(buffer.text().toStdString(), expected.join('\n').toStdString());
  // Without a calibrated value the report is the listed one alone.
  EXPECT_TRUE(cert::sphereStandardLines(s, {}, "mm").isEmpty());
}

}  // namespace
