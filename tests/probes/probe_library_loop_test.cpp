#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "calib/probe_store.h"
#include "capture/button_targets.h"
#include "probes/probe_front_end.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"

namespace {

// The probe library loop with our library module, on the scripted double of
// the communications library.
class ProbeLoopTest : public SettingsDialogsTest {
 protected:
  void SetUp() override {
    SettingsDialogsTest::SetUp();
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    TipTable& t = settings.controller.tipTable;
    t.tipOffsets = {{{0, 0, 2}, {0, 0, 2.5f}, {0.1f, -0.2f, 3}, {0, 1, 3}}};
    t.tipErrors = {0.0004f, 0.0006f, 0.0008f, 0.001f};
    t.tipDiameters = {0.0f, 0.25f, 0.125f, 0.5f};
    t.currentTip = 1;
    t.currentTipError = 0.0006f;
    settings.controller.controllerVersion = 470;
    front = std::make_unique<probes::ProbeFrontEnd>(
        probes::ProbeContext{settings, link, *engine, buttons, [this] { return context(); }, {}},
        &libraryLink);
  }
  void TearDown() override {
    front.reset();
    SettingsDialogsTest::TearDown();
  }

  // Answers every request the double holds, as a 4.70 controller would, until
  // the loop has ended. The bound is in time, not in rounds: on a loaded
  // machine the preparation's waits take longer.
  void runLoop(std::function<void(QDialog&)> drive) {
    bool opened = false;
    // Owned by this call, so that a loop which never opened its dialog leaves
    // no timer behind to drive the next test's dialog.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&opened, &timer, drive] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != QLatin1String("ProbeLibrary")) return;
      timer.stop();
      opened = true;
      drive(*dialog);
    });
    timer.start();
    front->openProbes(nullptr);
    EXPECT_EQ(front->busy(), link.online);
    // The connection start's requests too. Position requests get real replies:
    // garbled ones end in the time-out question, which closes the link and
    // drops the preparation's requests (it then waits its 10 s out).
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    while ((front->busy() || !opened) && clock.elapsed() < 30000) {
      // Only what is outstanding now: an answered position request sends the
      // next one at once, which waits for the next round, as on a line.
      for (const int upTo = dbl.sentCount(); answered < upTo;) {
        const std::string c = dbl.command(answered);
        if (c == "_G")
          dbl.complete(answered, statusText);
        else if (c == "_P")
          dbl.complete(answered, positionReply(0, 1, 2, 3, 0, 0, 0));
        else if (c.rfind("_a", 0) == 0)
          dbl.complete(answered, std::string(c.substr(2, 1)) + " 0 0 2.5 0.0006\r\n");
        else if (c.rfind("_L", 0) == 0)
          dbl.complete(answered, "0 0 50\r\n");
        else
          dbl.complete(answered, "0\r\n");
        ++answered;
      }
      QTest::qWait(10);
    }
    timer.stop();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(front->busy());
  }

  std::vector<std::string> sentSince(int from) const {
    std::vector<std::string> all;
    for (int i = from; i < dbl.sentCount(); ++i) all.push_back(dbl.command(i));
    return all;
  }

  // The controller's answer to every status request.
  std::string statusText = statusReply("4.70", 1.0, "KA1234", 1);
  QTemporaryDir home;
  ProbeLibraryLink libraryLink;
  ButtonTargetRegistry buttons;
  std::unique_ptr<probes::ProbeFrontEnd> front;
};

void click(QDialog& d, const char* name) {
  d.findChild<QPushButton*>(QLatin1String(name))->click();
}

// Selects the library's probe of that name and ends the dialog with OK.
std::function<void(QDialog&)> chooseAndOk(const char* probe) {
  return [probe](QDialog& d) {
    auto* table = d.findChild<QTableWidget*>(QStringLiteral("probes"));
    for (int row = 0; row < table->rowCount(); ++row)
      if (table->item(row, 0)->text() == QLatin1String(probe)) table->selectRow(row);
    click(d, "ok");
  };
}

TEST_F(ProbeLoopTest, CancelWithoutChangesWritesNoTipBack) {
  ASSERT_TRUE(libraryLink.available());
  online(470);
  runLoop([](QDialog& d) { click(d, "cancel"); });
  const auto sent = sentSince(mark);
  ASSERT_GE(sent.size(), 3u);
  // The preparation: status, then the switch settings; the loop's last word is a status.
  const auto period = std::find(sent.begin(), sent.end(), "_L0 PERIOD\r\n");
  ASSERT_NE(period, sent.end());
  EXPECT_NE(std::find(sent.begin(), period, "_G"), period);
  // The loop ends with a status request; the only commands that may follow it
  // are the tip queries its reply asks for (version 470), which arrive sooner
  // or later depending on the machine's speed.
  const auto lastStatus = std::find(sent.rbegin(), sent.rend(), "_G");
  ASSERT_NE(lastStatus, sent.rend());
  for (auto it = sent.rbegin(); it != lastStatus; ++it) {
    EXPECT_EQ(it->rfind("_a", 0), 0u) << *it;
    EXPECT_EQ(it->find(' '), std::string::npos) << *it;
  }
  for (const std::string& c : sent) EXPECT_EQ(c.find("_a1 "), std::string::npos) << c;
}

TEST_F(ProbeLoopTest, ChoosingACalibratedProbeWritesOnlyItsTipAndTakesItsName) {
  calib::ProbeStore store;
  store.add("Stylus 80");
  calib::LibraryProbe& p = *store.find("Stylus 80");
  p.offset = {0.5, -0.25, 3.125};
  p.error = 0.0003;
  p.diameter = 0.0625;
  p.calibrated = "2026-12-01";
  ASSERT_TRUE(store.save(calib::ProbeStore::defaultPath()));
  online(470);
  runLoop(chooseAndOk("Stylus 80"));
  const auto sent = sentSince(mark);
  std::vector<std::string> tipWrites;
  for (const std::string& c : sent)
    if (c.rfind("_a", 0) == 0 && c.size() > 5) tipWrites.push_back(c);
  EXPECT_EQ(tipWrites,
            (std::vector<std::string>{"_a3 +000.5000 -000.2500 +003.1250 +00.00030\r\n"}));
  EXPECT_NE(std::find(sent.begin(), sent.end(), "_H3"), sent.end());
  EXPECT_STREQ(settings.controller.tipTable.probeName.data(), "Stylus 80");
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipDiameters[3], 0.0625f);
}

// A 3.50 controller's tips are shown rounded; a tip the library changed in
// part goes back with the values it left alone as the controller holds them.
TEST_F(ProbeLoopTest, ValuesTheLibraryLeftAloneGoBackUnrounded) {
  statusText =
      "0 w1 w2 w3 w4 w5 3.50 w6 w7 KA1234 w8 w9 03-02-2001 32768 1.0 21.5\r\n"
      "1.1 1.2 1.3 2.1 2.2 2.3 3.1 3.2 3.3 0.12345 1.5 3.0004 2 0.00123\r\n"
      "0.0 0.0 0.0 0.0 0.0 0.0\r\n";
  calib::ProbeStore store;
  store.add("Stylus 80");
  calib::LibraryProbe& p = *store.find("Stylus 80");
  // X and Z as the rounded tip shows them, Y and the error new.
  p.offset = {double(0.123f), -0.5, double(3.0f)};
  p.error = 0.0003;
  p.calibrated = "2026-12-01";
  ASSERT_TRUE(store.save(calib::ProbeStore::defaultPath()));
  online(350);
  runLoop(chooseAndOk("Stylus 80"));
  EXPECT_FLOAT_EQ(settings.controller.tipTable.tipOffsets[3][0], 0.123f);  // as shown
  std::vector<std::string> tipWrites;
  for (const std::string& c : sentSince(mark))
    if (c.rfind("_a", 0) == 0 && c.size() > 5) tipWrites.push_back(c);
  EXPECT_EQ(tipWrites,
            (std::vector<std::string>{"_a3 +000.1235 -000.5000 +003.0004 +00.00030\r\n"}));
}

TEST_F(ProbeLoopTest, OffLineTheLoopRunsAtOnceAndSendsNothing) {
  runLoop([](QDialog& d) { click(d, "ok"); });
  EXPECT_EQ(dbl.sentCount(), mark);
}

}  // namespace
