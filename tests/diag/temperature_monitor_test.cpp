// The temperature monitor: its clock, its samples and its five-minute verdict.
#include <gtest/gtest.h>

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diag/temperature_monitor.h"
#include "platform/dialog_items.h"
#include "tests/link/link_fixture.h"

namespace {

using diag::TemperatureMonitor;

// An "_F" reply of the full 96 characters with the temperature as its ninth number.
std::string sampleReply(float temperature) {
  // The leading 0 and the seven fixed numbers put the temperature in ninth place. A value such as
  // +21.25 makes 80 characters, which the resize below pads with 16 spaces to the 96 that
  // onSampleReply requires.
  char text[128];
  std::snprintf(text, sizeof text,
                "0 +0001.0000 +0002.0000 +0003.0000 +000.0000 +000.0000 +000.0000 +00.0000 %+.2f",
                temperature);
  std::string reply = text;
  reply.resize(96, ' ');
  return reply;
}

// The monitor runs on a clock the test controls: advance moves now and calls tick directly, so
// hours pass without waiting. Samples arrive either as completed link requests or straight through
// onSampleReply, and results are read back from the dialog's fields and from current.
class TemperatureTest : public LinkTest {
 protected:
  void open() {
    monitor = new TemperatureMonitor(*engine, link, current);
    monitor->setClock([this] { return now; });
  }
  void TearDown() override {
    // The QPointer is null if a test has already destroyed the monitor, and deleting null does
    // nothing. The monitor goes before the engine and link it refers to.
    delete monitor.data();
    LinkTest::TearDown();
  }
  // Seconds pass one by one, as the window's timer would count them.
  void advance(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      now += 1000;
      monitor->tick();
    }
  }
  QString field(int id) { return platform::itemText(monitor.data(), id); }
  int samplesSent(int from) {
    // Other commands sent in the same span are passed over; a match adds 1.
    int n = 0;
    for (int i = from; i < dbl.sentCount(); ++i) n += dbl.command(i) == "_F";
    return n;
  }

  // The monitor writes accepted temperatures here, and the variable outlives it, so a late reply
  // that still got through would show.
  float current = 20.5f;
  int64_t now = 1000000;
  QPointer<TemperatureMonitor> monitor;
};

// The limit is exclusive: 20.0 to 22.9 spans 2.9 degrees and is stable, while 20.0 to 23.0 spans
// exactly 3 and is not. A single sample spans 0.
TEST_F(TemperatureTest, VerdictOfEachFiveMinutePeriod) {
  const struct {
    const char* what;
    std::vector<float> samples;
    QString verdict;
  } cases[] = {
      {"within 3 degrees", {20.0f, 21.5f, 22.9f}, QString::fromUtf8("Stable \u00b13\u00b0C")},
      {"3 degrees apart", {20.0f, 23.0f}, QString::fromUtf8("Unstable \u00b13\u00b0C")},
      {"one sample", {25.0f}, QString::fromUtf8("Stable \u00b13\u00b0C")},
      {"no sample at all", {}, QStringLiteral("Sampling")},
  };
  for (const auto& c : cases) {
    open();
    advance(60);
    for (float t : c.samples) ASSERT_EQ(monitor->onSampleReply(sampleReply(t)), 0) << c.what;
    // 60 + 239 seconds is 299, one short of the period's end, so the verdict must not be out yet;
    // the next second completes 300.
    advance(4 * 60 - 1);
    EXPECT_EQ(field(TemperatureMonitor::kVerdict), QStringLiteral("Sampling")) << c.what;
    advance(1);
    EXPECT_EQ(field(TemperatureMonitor::kTime), QStringLiteral("00:05:00"));
    EXPECT_EQ(field(TemperatureMonitor::kVerdict), c.verdict) << c.what;
    // The next period starts empty: a single sample in it is stable.
    EXPECT_EQ(monitor->periodVerdict(), diag::TemperatureVerdict::none) << c.what;
    delete monitor.data();
  }
}

TEST_F(TemperatureTest, SamplesEveryTenSecondsOnLineAndCountsOnOffLine) {
  goOnline();
  // Taken before open(), because opening already sends the first sample request.
  int before = dbl.sentCount();
  open();
  EXPECT_EQ(samplesSent(before), 1);  // at once
  const ArmRequest first = dbl.sent(-1);
  EXPECT_EQ(first.replyLength, 96u);
  EXPECT_EQ(first.timeoutMs, 550u);
  EXPECT_EQ(first.retries, 1u);
  dbl.complete(dbl.sentCount() - 1, sampleReply(21.25f));
  EXPECT_FLOAT_EQ(current, 21.25f);
  EXPECT_EQ(field(TemperatureMonitor::kCurrent), QString::fromUtf8("+21.25\u00b0C"));
  EXPECT_EQ(field(TemperatureMonitor::kMaximum), QString::fromUtf8("+21.25\u00b0C"));
  before = dbl.sentCount();
  // None of these requests is answered, so an outstanding sample must not hold back the next one.
  advance(35);
  EXPECT_EQ(samplesSent(before), 3);  // at 10, 20 and 30 s

  engine->session().goOffline();
  before = dbl.sentCount();
  advance(65 * 60);
  EXPECT_EQ(samplesSent(before), 0);
  // The clock keeps running off line: 35 + 3900 seconds make 3935, or 01:05:35.
  EXPECT_EQ(field(TemperatureMonitor::kTime), QStringLiteral("01:05:35"));
}

TEST_F(TemperatureTest, ShortRepliesAreRefusedAndLateOnesChangeNothing) {
  goOnline();
  open();
  EXPECT_EQ(monitor->onSampleReply(sampleReply(30.0f).substr(0, 95)), -1);
  EXPECT_FLOAT_EQ(current, 20.5f);
  // The index is kept so that the request can still be answered after the monitor that sent it is
  // gone.
  const int index = dbl.sentCount() - 1;  // the opening sample request
  delete monitor.data();
  dbl.complete(index, sampleReply(30.0f));
  EXPECT_FLOAT_EQ(current, 20.5f);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TemperatureTest, RestartBeginsAgain) {
  open();
  advance(7 * 60);
  monitor->onSampleReply(sampleReply(22.0f));
  // Restart clears the time, the verdict and the extremes but keeps the current reading. The
  // sample taken just before it must not count in the new period, or the verdict five minutes
  // later would be stable instead of still sampling.
  platform::clickItem(monitor.data(), TemperatureMonitor::kRestart);
  EXPECT_EQ(field(TemperatureMonitor::kTime), QStringLiteral("00:00:00"));
  EXPECT_EQ(field(TemperatureMonitor::kVerdict), QStringLiteral("Sampling"));
  EXPECT_EQ(field(TemperatureMonitor::kMinimum), QString::fromUtf8("+00.00\u00b0C"));
  EXPECT_EQ(field(TemperatureMonitor::kCurrent), QString::fromUtf8("+22.00\u00b0C"));
  EXPECT_EQ(monitor->periodVerdict(), diag::TemperatureVerdict::none);
  advance(5 * 60);
  EXPECT_EQ(field(TemperatureMonitor::kVerdict), QStringLiteral("Sampling"));
}

TEST_F(TemperatureTest, EveryWayOfClosingStopsTheTimerAndRemovesTheWindow) {
  const struct {
    const char* what;
    std::function<void(TemperatureMonitor&)> close;
  } cases[] = {
      {"Close", [](TemperatureMonitor& m) { platform::clickItem(&m, TemperatureMonitor::kClose); }},
      {"Escape", [](TemperatureMonitor& m) { m.reject(); }},
      {"the frame's close button", [](TemperatureMonitor& m) { m.close(); }},
  };
  for (const auto& c : cases) {
    open();
    monitor->show();
    EXPECT_TRUE(monitor->timerRunning());
    int closed = 0;
    // Counts the signal, as a route that passes through more than one closing handler must still
    // announce itself once.
    QObject::connect(monitor.data(), &TemperatureMonitor::closed, [&] { ++closed; });
    c.close(*monitor);
    EXPECT_FALSE(monitor->isVisible()) << c.what;
    EXPECT_FALSE(monitor->timerRunning()) << c.what;
    // Delivers the pending deletion, without which the QPointer would not yet be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, 1) << c.what;
    EXPECT_TRUE(monitor.isNull()) << c.what;
  }
}

}  // namespace
