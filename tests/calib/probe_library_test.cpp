/*
 * Checks the probe library from three sides: the stored list of probes, the module behind the
 * link, and the modal dialog that module opens. Tests prepare or inspect the list through a
 * ProbeStore saved at the default path, and the link's answers follow that file, so edits have to
 * be saved before the link call that should see them. The record passed to the link carries tip
 * data both ways, its lengths multiplied by the scale argument compared with the store. A dialog
 * test has to arm its driver before runDialog, which returns only once the dialog has closed.
 */
#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "calib/probe_library_dialog.h"
#include "calib/probe_store.h"
#include "probes/probe_library_link.h"

namespace {

using calib::ProbeStore;

// Each test gets its own per-user data folder.
class ProbeLibrary : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so no test falls back on
    // the real user folder.
    ASSERT_TRUE(home_.isValid());
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
  }
  QString storePath() const { return ProbeStore::defaultPath(); }

  QTemporaryDir home_;
};

ProbeLibraryRecord loopRecord(int tip, double scale) {
  ProbeLibraryRecord r = emptyProbeLibraryRecord();
  r.currentTip = tip;
  r.controllerVersion = 470;
  r.tipDiameter = 0.25;
  // Each tip gets its own value, so a write to the wrong slot shows: tip 1 at scale 25.4 holds 2 *
  // 1.5 * 25.4 = 76.2 on all three axes.
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 3; ++i) r.tipOffsets[t][i] = (t + 1) * 1.5 * scale;
  std::strcpy(r.statisticName, "Two Sigma");
  r.methodCount = 2;
  std::strcpy(r.methodNames[0], "Single Hole");
  std::strcpy(r.methodNames[1], "KelmArm Sphere");
  return r;
}

// Runs `drive` on the library's dialog once it is the modal window.
void whenDialogOpens(std::function<void(QDialog&)> drive) {
  // Polls from inside the dialog's own event loop, since the caller is blocked in runDialog by
  // then. The timer has no parent and frees itself after the dialog is found.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, drive] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != QLatin1String("ProbeLibrary")) return;
    // Stopped before driving, so a tick during nested event handling cannot drive the dialog
    // twice. Deletion is deferred because this slot is still running on the timer's signal.
    timer->stop();
    timer->deleteLater();
    drive(*dialog);
  });
  timer->start();
}

void click(QDialog& d, const char* name) {
  d.findChild<QPushButton*>(QLatin1String(name))->click();
}

// The probe name is expected in column 0; a name that matches no row leaves the selection as it
// was, without failing.
void selectRow(QDialog& d, const QString& probe) {
  auto* table = d.findChild<QTableWidget*>(QStringLiteral("probes"));
  for (int row = 0; row < table->rowCount(); ++row)
    if (table->item(row, 0)->text() == probe) table->selectRow(row);
}

TEST_F(ProbeLibrary, StoreKeepsProbesAcrossSavesAndRefusesBadEdits) {
  ProbeStore store;
  // Edits answer with an empty string when accepted and with a non-empty one when refused.
  EXPECT_EQ(store.add("Stylus 3 mm"), "");
  EXPECT_EQ(store.add("Long"), "");
  EXPECT_EQ(store.setDiameter("Long", 0.118), "");
  EXPECT_EQ(store.rename("Long", "Long 80"), "");
  EXPECT_TRUE(store.setCurrentCustom("Long 80"));
  for (const auto& [name, why] : std::initializer_list<std::pair<std::string, const char*>>{
           {"", "empty"},
           {"   ", "blank"},
           {"Stylus 3 mm", "taken"},
           {std::string(128, 'x'), "too long"},
           {"a\tb", "tab"}})
    EXPECT_NE(store.add(name), "") << why;
  // Bracketed names are the fixed probes. They can be neither renamed nor removed, but their
  // diameter can change, as the last test shows.
  EXPECT_NE(store.rename("[Ball Probe]", "Mine"), "");
  EXPECT_NE(store.remove("[Point Probe]"), "");
  // NaN needs its own case because it compares false with both ends of a range.
  for (double bad : {0.0, -1.0, 2.5, std::nan("")})
    EXPECT_NE(store.setDiameter("Long 80", bad), "");
  EXPECT_DOUBLE_EQ(store.find("Long 80")->diameter, 0.118);

  ASSERT_TRUE(store.save(storePath()));
  ProbeStore read;
  ASSERT_TRUE(read.load(storePath()));
  EXPECT_EQ(read.probes(), store.probes());
  EXPECT_EQ(read.currentCustom(), "Long 80");
  // Tip 3 stands for whichever custom probe is current, while tip 1 leads to the fixed ball probe.
  EXPECT_EQ(read.probeOfTip(3)->name, "Long 80");
  EXPECT_EQ(read.probeOfTip(1)->name, "[Ball Probe]");

  // Deleting the current custom probe makes the next one current.
  EXPECT_EQ(read.remove("Long 80"), "");
  EXPECT_EQ(read.currentCustom(), "Stylus 3 mm");
}

TEST_F(ProbeLibrary, DamagedFileLeavesTheStoreAsItWas) {
  ProbeStore store;
  // Never saved, so it can only be found after a failed load if that load left the list in memory
  // alone.
  store.add("Kept");
  for (const char* text :
       {"something else\n", "MORAVEL PROBE LIBRARY 1\nPROBE\tX\t9\t0\t0\t0\t0\t0\t\n",
        "MORAVEL PROBE LIBRARY 1\nPROBE\tX\t3\tnan\t0\t0\t0\t0\t\n",
        "MORAVEL PROBE LIBRARY 1\nPROBE\tX\t3\t0\t0\n"}) {
    QFile f(storePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QString error;
    EXPECT_FALSE(store.load(storePath(), &error)) << text;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(store.find("Kept"), nullptr);
  }
  // No file at all: the fixed probes.
  QFile::remove(storePath());
  EXPECT_TRUE(store.load(storePath()));
  // Three and not four: Kept is gone, so a missing file replaces the list where a damaged one
  // leaves it.
  EXPECT_EQ(store.probes().size(), 3u);
}

TEST_F(ProbeLibrary, LinkToAMissingModuleIsNotAvailable) {
  ProbeLibraryLink link(QStringLiteral("NoSuchProbeLibrary"));
  EXPECT_FALSE(link.available());
  ProbeLibraryRecord r = loopRecord(0, 1.0);
  // Without the module each call still gives a plain answer: cancel, 0 or no name.
  EXPECT_EQ(link.runDialog(1.0, r), PROBE_LIBRARY_CANCEL);
  EXPECT_EQ(link.currentProbe(1.0, r), 0);
  EXPECT_EQ(link.currentProbeName(3, 1.0), std::nullopt);
}

TEST_F(ProbeLibrary, ModuleAnswersForTheProbeOnTheArm) {
  ProbeLibraryLink link;
  ASSERT_TRUE(link.available());
  ASSERT_TRUE(link.hasProbeQuery() && link.hasCurrentProbeQuery());
  // No custom probe yet: tip 3 has no library name.
  EXPECT_EQ(link.currentProbeName(3, 1.0), std::nullopt);
  EXPECT_EQ(link.currentProbeName(1, 1.0), "[Ball Probe]");

  ProbeStore store;
  const std::string forty(40, 'N');
  store.add(forty);
  store.find(forty)->error = 0.0011;
  store.find(forty)->calibrated = "2026-12-18";
  store.find("[Ball Probe]")->error = 0.002;
  store.find("[Ball Probe]")->calibrated = "2026-12-17";
  ASSERT_TRUE(store.save(storePath()));
  // The same link answered nullopt for tip 3 before the save, so the module has to notice a
  // changed file between queries.
  EXPECT_EQ(link.currentProbeName(3, 25.4), forty);
  EXPECT_EQ(link.currentProbeName(4, 25.4), std::nullopt);

  // The named query puts the probe's error into the slot of the record's tip.
  ProbeLibraryRecord r = loopRecord(2, 25.4);
  std::strcpy(r.probeName, "[Ball Probe]");
  EXPECT_EQ(link.probe(25.4, r), 1);
  // The slot comes from currentTip, 2 here, not from the named probe, which belongs to tip 1;
  // 0.002 * 25.4 = 0.0508.
  EXPECT_NEAR(r.tipErrors[2], 0.002 * 25.4, 1e-12);
  std::strcpy(r.probeName, "[Point Probe]");  // never calibrated
  EXPECT_EQ(link.probe(25.4, r), 0);

  // A record of another form is refused.
  r.size = 312;
  EXPECT_EQ(link.probe(25.4, r), 0);
  EXPECT_EQ(link.runDialog(25.4, r), PROBE_LIBRARY_CANCEL);
}

TEST_F(ProbeLibrary, DialogChoosesAProbeAndAMethod) {
  ProbeStore store;
  store.add("Stylus");
  auto& stylus = *store.find("Stylus");
  stylus.offset = {0.1, 0.2, 6.0};
  stylus.error = 0.0004;
  stylus.diameter = 0.125;
  stylus.calibrated = "2026-12-01";
  ASSERT_TRUE(store.save(storePath()));

  ProbeLibraryLink link;
  ASSERT_TRUE(link.available());
  ProbeLibraryRecord r = loopRecord(1, 25.4);
  whenDialogOpens([](QDialog& d) {
    selectRow(d, "Stylus");
    const QString shots =
        qEnvironmentVariable("MORAVEL_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(shots);
    d.grab().save(shots + QStringLiteral("/probe_library_dialog.png"));
    d.findChild<QComboBox*>(QStringLiteral("method"))->setCurrentIndex(1);
    click(d, "calibrate");
  });
  // The chosen method comes back as an offset from the base: index 1 in the box, so base + 1.
  EXPECT_EQ(link.runDialog(25.4, r), PROBE_LIBRARY_METHOD_BASE + 1);
  EXPECT_EQ(r.currentTip, 3);
  EXPECT_STREQ(r.probeName, "Stylus");
  EXPECT_NEAR(r.tipDiameter, 0.125 * 25.4, 1e-12);  // display units on the way back
  EXPECT_NEAR(r.tipOffsets[3][2], 6.0 * 25.4, 1e-9);
  EXPECT_NEAR(r.tipErrors[3], 0.0004 * 25.4, 1e-12);
  EXPECT_NEAR(r.tipOffsets[1][0], 2 * 1.5 * 25.4, 1e-12);  // other tips untouched

  // A calibration reported by the loop is kept with the probe on the arm.
  r.flags |= PROBE_LIBRARY_FLAG_CALIBRATED;
  r.tipOffsets[3][0] = 0.5 * 25.4;
  r.tipErrors[3] = 0.0002 * 25.4;
  whenDialogOpens([](QDialog& d) { click(d, "ok"); });
  EXPECT_EQ(link.runDialog(25.4, r), PROBE_LIBRARY_OK);
  ProbeStore read;
  ASSERT_TRUE(read.load(storePath()));
  EXPECT_NEAR(read.find("Stylus")->offset[0], 0.5, 1e-12);
  EXPECT_NEAR(read.find("Stylus")->error, 0.0002, 1e-12);
  // The new date depends on the day of the run, so only the change is checked.
  EXPECT_NE(read.find("Stylus")->calibrated, "2026-12-01");
  EXPECT_EQ(read.currentCustom(), "Stylus");
}

TEST_F(ProbeLibrary, CancelPutsRecordAndStoreBack) {
  ProbeLibraryLink link;
  ProbeLibraryRecord r = loopRecord(0, 1.0);
  const ProbeLibraryRecord before = r;
  whenDialogOpens([](QDialog& d) {
    d.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("New one"));
    click(d, "add");
    click(d, "cancel");
  });
  EXPECT_EQ(link.runDialog(1.0, r), PROBE_LIBRARY_CANCEL);
  // Comparing all bytes also covers the fields that no other check names.
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(ProbeLibrary, RefusedDiameterKeepsTheOldValueAndTheDialogOpen) {
  ProbeLibraryLink link;
  ProbeLibraryRecord r = loopRecord(1, 1.0);
  QString shown;
  whenDialogOpens([&shown](QDialog& d) {
    auto* diameter = d.findChild<QLineEdit*>(QStringLiteral("diameter"));
    for (const char* bad : {"", "-1", "nan", "5"}) {
      diameter->setText(QLatin1String(bad));
      click(d, "ok");  // refused: the dialog stays
    }
    // Read after the last refusal: the field is back at the record's 0.25, shown with four
    // decimals, instead of the rejected 5.
    shown = diameter->text();
    diameter->setText(QStringLiteral("0.1875"));
    click(d, "ok");
  });
  EXPECT_EQ(link.runDialog(1.0, r), PROBE_LIBRARY_OK);
  EXPECT_EQ(shown, "0.2500");
  EXPECT_DOUBLE_EQ(r.tipDiameter, 0.1875);
  ProbeStore read;
  ASSERT_TRUE(read.load(storePath()));
  // The record was on tip 1, so the accepted diameter belongs to the ball probe.
  EXPECT_DOUBLE_EQ(read.find("[Ball Probe]")->diameter, 0.1875);
}

}  // namespace
