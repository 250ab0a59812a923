// The alignment dialogs driven as the operator would, without an arm: arm
// events go through the real button registry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "align/dialogs/alignment_dialogs.h"
#include "link/position_sample.h"
#include "config/settings_file.h"
#include "config/settings_record.h"
#include "digitize/digitize_dialog.h"
#include "digitize/feature_dialog.h"
#include "link/link_state.h"
#include "platform/dialog_items.h"
#include "platform/run_dialog.h"
#include "tests/support/scripted_responders.h"

namespace {

using testsupport::ScriptedDialogs;
using testsupport::ScriptedFileDialogs;
using testsupport::ScriptedMessageBoxes;

// Does nothing unless MORAVEL_SCREENSHOT_DIR is set, so an ordinary run writes no pictures. The
// result of save() is not looked at: a folder that cannot be written loses the picture but does
// not fail the test.
void saveShot(QWidget& w, const char* name) {
  const QString shots = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) w.grab().save(shots + "/" + name);
}

// Stands in for the main program: the host points at settings, link and button registry held by
// the fixture, and press() plays the arm by changing the sample and dispatching it. No engine is
// set and the link keeps its initial state, so these tests run off line. Dialog scripts are queued
// first, and the procedure under test then runs them as its dialogs open.
class AlignmentDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    config::setDefaultSettings(settings);
    // Factor 1 goes with the inch label. Tests that need millimetres overwrite both fields
    // together, since factor and label must agree.
    settings.controller.unitFactor = 1.0;
    settings.controller.unitLabel = "\" ";
    // The key-in test expects the save dialog to open in this folder.
    settings.user.dataPath = folder.path().toStdString();
    host.settings = &settings;
    host.link = &link;
    host.buttons = &buttons;
    host.digitize.buttons = &buttons;
  }

  // FRONT or BACK on the arm with the probe at p.
  void press(bool front, const Vector3& p = {}) {
    // A press without a point uses the default p, so press(false) also moves the probe to the
    // origin. That does no harm where BACK only ends a step.
    sample.x = float(p.x);
    sample.y = float(p.y);
    sample.z = float(p.z);
    (front ? sample.front : sample.back) = true;
    // One press is two deliveries, button down and then button up. The tests rely on this to make
    // two press(false) calls arrive as a double BACK and not as one long press.
    dispatchButtons(buttons, sample, settings);
    (front ? sample.front : sample.back) = false;
    dispatchButtons(buttons, sample, settings);
  }
  // FRONT and BACK at the same point make one hit. The BACK here belongs to the hit, so the tests
  // send two more to finish a step.
  void hit(const Vector3& p) {
    press(true, p);
    press(false, p);
  }

  QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

  QTemporaryDir folder;
  SettingsRecord settings;
  LinkState link;
  PositionSample sample;
  ButtonTargetRegistry buttons;
  AlignmentHost host;
};

// The script runs inside alignKeyIn, which comes back only when the dialog is done. Every answer
// must therefore be queued before the click that asks for it, or the click finds none waiting.
TEST_F(AlignmentDialogs, KeyInShowsTheControllerNumbersAndSavesThemAsTyped) {
  setAlignmentPose(settings.controller.alignment, {1.5f, -2, 0, 90, 12.5f, -180});
  // An empty file under the chosen name is enough to bring up the replace question.
  QFile existing(path("part.alg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  ScriptedDialogs dialogs;
  ScriptedFileDialogs files;
  ScriptedMessageBoxes boxes;
  dialogs.then([&](QDialog& dialog) {
    const QStringList shown = {"+1.5000",  "-2.0000",  "+0.0000",
                               "+90.0000", "+12.5000", "-180.0000"};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(platform::itemText(&dialog, keyin_box::kFirstField + i), shown[i]);
    // Only the first field is retyped. The other five keep the text the dialog put there, which is
    // why the saved file has signs and four decimals in those lines.
    platform::setItemText(&dialog, keyin_box::kFirstField, "-1234.5679");
    // The file exists: No brings the save dialog back, Yes replaces it.
    files.answer(path("part.alg"));
    boxes.answer(platform::IDNO,
                 path("part.alg") + "\nThis file already exists.\n\nReplace existing file?");
    files.answer(path("part.alg"));
    boxes.answer(platform::IDYES);
    platform::clickItem(&dialog, keyin_box::kSave);
    // Both picks name the existing file, so each one asks. The count is asserted first because the
    // lines below index into the records.
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_EQ(boxes.records()[0].caption, "Save File");
    // With MB_DEFBUTTON2 the default button is No, so a stray Enter does not overwrite the file.
    EXPECT_EQ(boxes.records()[0].flags,
              platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
    EXPECT_EQ(files.records()[0].request.title, "Save Alignment File");
    EXPECT_EQ(files.records()[0].request.initialFolder, folder.path());

    // Offset 4 is the fifth field, which the message calls B. The bad text is typed after the
    // save, so the file still holds +12.5000 and loading it repairs the field.
    platform::setItemText(&dialog, keyin_box::kFirstField + 4, "abc");
    boxes.answer(platform::IDOK, "B does not hold a number.");
    platform::clickItem(&dialog, keyin_box::kOk);  // stays open
    files.answer(path("part.alg"));
    platform::clickItem(&dialog, keyin_box::kLoad);
    EXPECT_EQ(platform::itemText(&dialog, keyin_box::kFirstField), "-1234.5679");
    EXPECT_EQ(platform::itemText(&dialog, keyin_box::kFirstField + 4), "+12.5000");
    // Off line nothing is sent, and the operator hears of it.
    boxes.answer(platform::IDOK, "The arm is off line.\nThe alignment was not sent.");
    // All six fields hold numbers again after the load, so OK passes the number check this time
    // and gets as far as the link.
    platform::clickItem(&dialog, keyin_box::kOk);
  });
  alignKeyIn(host, nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
  QFile saved(path("part.alg"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The file is the text of the fields, each ended by CR LF. Neither the rejected "abc" nor the
  // later OK has changed it.
  EXPECT_EQ(saved.readAll(),
            "-1234.5679\r\n-2.0000\r\n+0.0000\r\n+90.0000\r\n+12.5000\r\n-180.0000\r\n");
}

TEST_F(AlignmentDialogs, DatumFileNamesEndInDtmAndFailedSavesAreReported) {
  // The dot in the folder name checks that only the file name is cut at its first dot:
  // v1.2/fixture.a.b becomes v1.2/fixture.DTM, not v1.DTM.
  ASSERT_TRUE(QDir(folder.path()).mkdir("v1.2"));
  ScriptedDialogs dialogs;
  ScriptedFileDialogs files;
  ScriptedMessageBoxes boxes;
  dialogs.then([&](QDialog& dialog) {
    // The third coordinate of the second datum and the third kind of the third datum: one value of
    // each sort, to be found again after the load.
    platform::setItemText(&dialog, datum_box::field(1, 2), "-1234.5");
    platform::clickItem(&dialog, datum_box::kind(2, 2));
    files.answer(path("v1.2/fixture.a.b"));
    platform::clickItem(&dialog, datum_box::kSave);
    EXPECT_TRUE(QFile::exists(path("v1.2/fixture.DTM")));
    // A folder that is not there: the save is refused with the path.
    files.answer(path("gone/x.dtm"));
    // The message has .DTM although .dtm was chosen, because the name is changed before the file
    // is opened.
    boxes.answer(platform::IDOK, "Cannot write to " + path("gone/x.DTM") + ".");
    platform::clickItem(&dialog, datum_box::kSave);

    // Both values are changed away from what was saved, so the checks after the load can pass only
    // with data from the file.
    platform::setItemText(&dialog, datum_box::field(1, 2), "0");
    platform::clickItem(&dialog, datum_box::kind(2, 0));
    files.answer(path("v1.2/fixture.DTM"));
    platform::clickItem(&dialog, datum_box::kLoad);
    // Typed as -1234.5, the value comes back with the six decimals the file is written with.
    EXPECT_EQ(platform::itemText(&dialog, datum_box::field(1, 2)), "-1234.500000");
    EXPECT_TRUE(platform::isChecked(&dialog, datum_box::kind(2, 2)));
    // Index 2 is the load, the third file dialog of this script that the responder recorded; 0 and
    // 1 are the two successful picks for saving.
    EXPECT_EQ(files.records()[2].request.filters, QStringList{"Dtm Files(*.dtm)"});
    saveShot(dialog, "datum_dialog.png");
    platform::clickItem(&dialog, datum_box::kClose);
  });
  alignDatumPoint(host, nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(AlignmentDialogs, DigitizeXyzFillsOnlyTheDatumsTaken) {
  // The X offset of 10 separates reported from machine coordinates. A dialog that converted the
  // point back to the machine system would not show +1.0000 for a probe reported at 1.
  setAlignmentPose(settings.controller.alignment, {10, 0, 0, 0, 0, 0});
  ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dialog) {
    // Datum 1 is left out on purpose, so its field can show that untaken datums keep their "0.0".
    for (int focus : {0, 2}) {
      // Touching datum `focus` makes it the one the digitize job starts on.
      auto* field = static_cast<QLineEdit*>(platform::item(&dialog, datum_box::field(focus, 1)));
      field->setText("7");
      // QLineEdit::setText does not emit textEdited, which is meant for typing by the user, so the
      // signal is emitted by hand. The 7 itself must be gone afterwards, replaced by -2.5000.
      emit field->textEdited("7");
      // The digitize dialog opens inside this click and uses up the next queued script. When the
      // click returns that dialog has closed and its points are in the fields.
      platform::clickItem(&dialog, datum_box::kDigitize);
      // Shown as reported, in the current alignment.
      EXPECT_EQ(platform::itemText(&dialog, datum_box::field(focus, 0)),
                focus == 0 ? "+1.0000" : "+3.0000");
      EXPECT_EQ(platform::itemText(&dialog, datum_box::field(focus, 1)), "-2.5000");
      EXPECT_EQ(platform::itemText(&dialog, datum_box::field(1, 0)), "0.0");
    }
    // The second job, on datum 2, must not have disturbed what the first one put into datum 0.
    EXPECT_EQ(platform::itemText(&dialog, datum_box::field(0, 0)), "+1.0000");
    EXPECT_EQ(buttons.currentButtonTarget.data(), nullptr);
    saveShot(dialog, "datum_dialog_digitized.png");
    platform::clickItem(&dialog, datum_box::kClose);
  });
  // These scripts are queued behind the outer one and in the same order as its loop, one for each
  // nested dialog. They run after this loop has ended, so focus is captured by value.
  for (int focus : {0, 2}) {
    dialogs.then([&, focus](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Datum Point Alignment");
      EXPECT_EQ(platform::itemText(&dialog, digitize_box::kOk), "OK");
      // One point in the focus step and a double BACK; then a double BACK on
      // the next, empty step finishes the job.
      hit({focus == 0 ? 1.0 : 3.0, -2.5, 0});
      for (int i = 0; i < 4; ++i) press(false);
    });
  }
  alignDatumPoint(host, nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
}

// The path followed is Yes to the first question, No to the second, then a fresh digitize dialog
// that is closed without hits. It runs once in inches and once in millimetres, and both runs must
// produce the same message.
TEST_F(AlignmentDialogs, DatumSideErrorIsAskedTwiceAndNoTakesNewHits) {
  struct Case {
    double unitFactor;
    const char* label;
  };
  for (const Case c : {Case{1.0, "\" "}, Case{25.4, "mm"}}) {
    settings.controller.unitFactor = c.unitFactor;
    settings.controller.unitLabel = c.label;
    const double u = c.unitFactor;
    ScriptedDialogs dialogs;
    ScriptedMessageBoxes boxes;
    dialogs.then([&](QDialog& dialog) {
      // The nominal sides are 4, 3 and 5 inches. With the second point at 4.11 the first side is
      // off by 0.110 and the slanting one, now about 5.088, by 0.088; the message gives the
      // larger. In millimetres the first side is 104.394 against 101.6, which is 2.794 mm and
      // again 0.110 inch.
      const double nominal[3][3] = {{0, 0, 0}, {4 * u, 0, 0}, {0, 3 * u, 0}};
      for (int d = 0; d < 3; ++d)
        for (int j = 0; j < 3; ++j)
          platform::setItemText(&dialog, datum_box::field(d, j), QString::number(nominal[d][j]));
      // The dialog starts on best fit, so the absolute mode has to be chosen.
      platform::clickItem(&dialog, datum_box::kAbsolute);
      platform::clickItem(&dialog, datum_box::kOk);
    });
    // Measured 0.11 inch longer on the first side: asked, and shown in inches
    // and millimetres whatever the unit.
    dialogs.then([&](QDialog&) {
      const Vector3 measured[3] = {{0, 0, 0}, {(4 + 0.11) * u, 0, 0}, {0, 3 * u, 0}};
      for (const Vector3& p : measured) {
        hit(p);
        press(false);
        press(false);
      }
    });
    boxes.answer(platform::IDYES, "System error of: 0.110\"(2.794mm).\r\n\nIgnore and continue?");
    boxes.answer(platform::IDNO, "Are you sure?");
    // No brings the digitize dialog back for new hits.
    dialogs.then(ScriptedDialogs::endWith(2));
    alignDatumPoint(host, nullptr);
    EXPECT_EQ(dialogs.pending(), 0u);
    // Exactly two questions: the reopened dialog ended without hits, so there was nothing new to
    // compare.
    ASSERT_EQ(boxes.records().size(), 2u);
    EXPECT_EQ(boxes.records()[0].caption, "Alignment Error");
    EXPECT_EQ(boxes.records()[1].flags,
              platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
    // Leaving the procedure through a closed dialog must also give up the buttons, or the next
    // pass would start with a stale target.
    EXPECT_EQ(buttons.currentButtonTarget.data(), nullptr);
  }
}

// The window that had the buttons before a procedure (the buffer window).
class CountingTarget : public QObject, public ButtonTarget {
 public:
  // Every delivery counts, releases included, so a single leaked click would already show.
  void onArmButtons(PositionSample&) override { ++events; }
  int events = 0;
};

TEST_F(AlignmentDialogs, ButtonsPressedDuringAProcedureQuestionReachNoOtherWindow) {
  CountingTarget buffer;
  // The buffer is on the registry before the procedure starts, so it is the target that buttons
  // would fall back to if the procedure let go of them too early.
  pushButtonTarget(buttons, &buffer);
  ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dialog) {
    const double nominal[3][3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    for (int d = 0; d < 3; ++d)
      for (int j = 0; j < 3; ++j)
        platform::setItemText(&dialog, datum_box::field(d, j), QString::number(nominal[d][j]));
    platform::clickItem(&dialog, datum_box::kAbsolute);
    platform::clickItem(&dialog, datum_box::kOk);
  });
  dialogs.then([&](QDialog&) {
    // 4.5 against a nominal 4 is half an inch off, well past the 0.11 that already raises the
    // question.
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{4.5, 0, 0}, Vector3{0, 3, 0}}) {
      hit(p);
      press(false);
      press(false);
    }
  });
  // For the digitize dialog that comes back after No; ending it with 2 lets the procedure return.
  dialogs.then(ScriptedDialogs::endWith(2));
  int asked = 0;
  // A responder of its own is needed because the arm must be worked while the question is open.
  // The No comes at the first question, so "Are you sure?" is not reached and asked stays at 1.
  platform::setMessageBoxResponder([&](const platform::MessageBoxRecord&) {
    // The operator presses the arm's buttons while the question is open.
    hit({1, 1, 1});
    ++asked;
    return int(platform::IDNO);
  });
  alignDatumPoint(host, nullptr);
  // The responder refers to locals of this test, so it must be removed before they go out of
  // scope.
  platform::setMessageBoxResponder({});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(buffer.events, 0);
  // The procedure has to leave the registry as it found it, with the buffer on top again.
  EXPECT_EQ(buttons.currentButtonTarget.data(), &buffer);
  // The buffer is a local and the registry belongs to the fixture, so it is taken off before it is
  // destroyed.
  popButtonTarget(buttons);
}

TEST_F(AlignmentDialogs, PlaneButtonsFollowThePlane) {
  ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dialog) {
    const char* labels[3][2] = {{"X", "Y"}, {"X", "Z"}, {"Y", "Z"}};
    // No plane follows itself in this order, so the second and third clicks are real changes and
    // the labels cannot be left over from the click before.
    for (int p : {1, 2, 0}) {
      platform::clickItem(&dialog, plane_box::kPlane + p);
      EXPECT_EQ(platform::itemText(&dialog, plane_box::kLine), labels[p][0]);
      EXPECT_EQ(platform::itemText(&dialog, plane_box::kLine + 1), labels[p][1]);
      // Each change of plane puts the choice back on the first line button.
      EXPECT_TRUE(platform::isChecked(&dialog, plane_box::kLine));
    }
    platform::clickItem(&dialog, plane_box::kPlane + 2);
    platform::clickItem(&dialog, plane_box::kLine + 1);
    platform::setItemText(&dialog, plane_box::kOffsetY, "2.5");
    saveShot(dialog, "plane_line_point_dialog.png");
    platform::clickItem(&dialog, plane_box::kCancel);
  });
  dialogs.then([&](QDialog& dialog) {
    // For the three planes the buttons offer the two planes not chosen as the first: with XY they
    // are XZ and YZ.
    const char* second[3][2] = {{"XZ", "YZ"}, {"XY", "YZ"}, {"XY", "XZ"}};
    for (int p : {2, 1, 0}) {
      platform::clickItem(&dialog, plane_box::kPlane + p);
      EXPECT_EQ(platform::itemText(&dialog, plane_box::kLine), second[p][0]);
      EXPECT_EQ(platform::itemText(&dialog, plane_box::kLine + 1), second[p][1]);
    }
    ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDOK, "The offset Z does not hold a number.");
    platform::setItemText(&dialog, plane_box::kOffsetZ, "z");
    // OK is refused because of the "z" and the dialog stays open, so Cancel is needed to leave it.
    platform::clickItem(&dialog, plane_box::kOk);
    platform::clickItem(&dialog, plane_box::kCancel);
  });
  // The scripts are used in the order queued, so these two calls must keep this order.
  alignPlaneLinePoint(host, nullptr);
  alignThreePlane(host, nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(AlignmentDialogs, FeatureDialogShowsMillimetresAndSavesWithTheButtons) {
  // The results below are already in the current unit. A radius of 6.35 is shown as +6.350, so the
  // factor must not be applied again.
  settings.controller.unitFactor = 25.4;
  settings.controller.unitLabel = "mm";
  std::vector<std::string> remarks;
  FeatureHost fh;
  fh.settings = &settings;
  fh.digitize.buttons = &buttons;
  // Captured by reference, so setting it to false further down closes the buffer for the second
  // dialog.
  bool open = true;
  fh.bufferOpen = [&] { return open; };
  fh.record = [&](const std::string& remark, const std::array<float, 8>&) {
    remarks.push_back(remark);
  };
  FeatureResult r;
  r.kind = ResultKind::circle;
  r.feature.center = {12.34567, -4, 250.5};
  r.feature.radius = 6.35;
  r.feature.deviation = 0.0123;
  r.quality = {10, 0.031};
  ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Feature: CIRCLE");
    // Numbers are padded to nine characters with three decimals: 12.34567 becomes two blanks and
    // +12.346.
    EXPECT_EQ(platform::itemText(&dialog, feature_box::kX), "  +12.346");
    EXPECT_EQ(platform::itemText(&dialog, feature_box::kR), "   +6.350");
    EXPECT_EQ(platform::itemText(&dialog, feature_box::kForm), "   +0.031");
    EXPECT_EQ(platform::itemText(&dialog, feature_box::kHits), "10");
    EXPECT_EQ(buttons.currentButtonTarget.data(), &dialog);
    saveShot(dialog, "feature_dialog.png");
    // FRONT and BACK in one delivery: FRONT saves and closes.
    sample.front = sample.back = true;
    dispatchButtons(buttons, sample, settings);
    sample.front = sample.back = false;
  });
  {
    FeatureDialog dialog(nullptr, fh, r, measure_help::kCircle);
    EXPECT_EQ(platform::runDialog(dialog), 0);
    // Checked while the dialog object still exists, so it is the closing that gives the buttons
    // back and not the destructor.
    EXPECT_EQ(buttons.currentButtonTarget.data(), nullptr);
  }
  ASSERT_EQ(remarks.size(), 1u);
  // The remark has four decimals where the dialog has three, and its error is the deviation of
  // 0.0123, not the 0.031 shown as form.
  EXPECT_EQ(remarks[0], "CIRCLE, radius:+6.3500mm, error:+0.0123mm");

  // Without a measurement buffer nothing can be saved, and the arm's buttons
  // are not taken.
  open = false;
  // This dialog is never run. The disabled button and the untouched registry are the work of the
  // constructor alone, which has to ask bufferOpen before it takes the buttons.
  FeatureDialog closed(nullptr, fh, r, measure_help::kCircle);
  EXPECT_FALSE(platform::item(&closed, feature_box::kSaveNext)->isEnabled());
  EXPECT_EQ(buttons.currentButtonTarget.data(), nullptr);
}

}  // namespace
