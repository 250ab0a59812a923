// Stream and locked-plane collection into a buffer: passes, the Next Index
// field, automatic saving on release, the point limit, draining before a save.
#include "capture/continuous_capture.h"
#include "capture/stream_questions.h"

#include "config/settings_record.h"
#include "files/buffer_text.h"
#include "files/data_file.h"
#include "tests/support/scripted_responders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace capture;

// Hands out one in-memory buffer for both the existing and a newly created window, so text already
// collected survives whichever call is made.
struct Host : files::DataFileHost {
  files::StringBufferText buffer;
  files::BufferText* bufferText() override { return &buffer; }
  bool closeBufferWindow() override { return true; }
  files::BufferText* createBufferWindow() override { return &buffer; }
};

struct Site : CaptureSite {
  files::BufferText* text = nullptr;
  QString field;
  int redraws = 0, sounds = 0, limits = 0, fieldShows = 0;
  files::BufferText* bufferText() override { return text; }
  QString nextIndexText() override { return field; }
  void showNextIndex() override { ++fieldShows; }
  void redrawCount() override { ++redraws; }
  void playPointSound() override { ++sounds; }
  bool confirmManySteps(long) override { return true; }
  void showPointLimit() override { ++limits; }
};

// Members are built in the order they are declared. file takes state, settings and host, and
// capture takes file and site, so each must stay below what it is given.
struct Rig {
  SettingsRecord settings;
  files::DataBufferState state;
  Host host;
  files::DataFile file{state, settings, host};
  Site site;
  ContinuousCapture capture{file, site};

  // A unit factor of 1 makes the written figures equal the x values passed in. EXPECT is used
  // because ASSERT returns and cannot stand in a constructor.
  Rig() {
    settings.controller.unitFactor = 1.0;
    settings.controller.unitLabel = "\" ";
    site.text = &host.buffer;
    EXPECT_TRUE(capture.startWriter());
  }
  // Each call is one arm reading with a sampling distance of 1. Moving from 0 to 3.5 yields points
  // at 0, 1, 2 and 3, and the remaining half unit writes nothing. front = false ends the pass.
  void stream(double x, bool front = true) {
    PositionSample s;
    s.x = float(x);
    s.front = front;
    capture.streamStep(s, 1.0f, {});
  }
  QStringList lines() const { return host.buffer.text().split('\n', Qt::SkipEmptyParts); }
};

TEST(ContinuousCapture, PassTakesTheNextIndexFieldAndEndsWithItsPointsInTheBuffer) {
  Rig rig;
  rig.state.lastPointIndex = 7;
  // The field wins over lastPointIndex: numbering starts at 42 instead of 8, and four points end
  // at 45.
  rig.site.field = "0042";
  rig.stream(0);
  rig.stream(3.5);
  rig.stream(3.5, false);
  const QStringList lines = rig.lines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith("0042 +0000.0000"));
  EXPECT_TRUE(lines[3].startsWith("0045 +0003.0000"));
  EXPECT_EQ(rig.state.lastPointIndex, 45u);
  EXPECT_TRUE(rig.state.dataFileModified);
  EXPECT_GE(rig.site.sounds, 1);
  EXPECT_GE(rig.site.fieldShows, 1);
  EXPECT_EQ(rig.site.limits, 0);
}

TEST(ContinuousCapture, ReleaseAfterTheTenthPointSavesTheFile) {
  QTemporaryDir dir;
  for (bool titled : {true, false}) {
    SCOPED_TRACE(titled);
    Rig rig;
    rig.settings.user.autoSave = 10;
    // Both rounds share one directory, so the names must differ or the second round would find the
    // first round's file.
    const QString path = dir.filePath(titled ? "named.vrn" : "chosen.vrn");
    testsupport::ScriptedFileDialogs dialogs;
    if (titled)
      rig.state.dataFileName = path;
    else
      dialogs.answer(path);  // untitled: the Save As dialog opens
    rig.stream(0);
    rig.stream(8);  // 9 points: nothing yet
    rig.stream(8, false);
    EXPECT_FALSE(QFile::exists(path));
    // Going from 20 to 20.5 is less than one step, so this pass adds a single point: 9 + 1 = 10.
    rig.stream(20);
    rig.stream(20.5);                   // the 10th point
    EXPECT_FALSE(QFile::exists(path));  // saved on release, not while the button is held
    rig.stream(20.5, false);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count("\r\n"), 10);
    EXPECT_EQ(rig.state.autoSaveMark, 10u);
  }
}

TEST(ContinuousCapture, OneIndexLeftWritesOneLineThenTheLimitMessageOnce) {
  Rig rig;
  // Index 9999 is the last one given out, which leaves room for the point at x = 0 and refuses
  // those after it.
  rig.state.lastPointIndex = 9998;
  rig.stream(0);
  rig.stream(2);  // two more points: refused
  rig.stream(5);
  rig.stream(5, false);
  const QStringList lines = rig.lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("9999 "));
  EXPECT_EQ(rig.state.lastPointIndex, 9999u);
  EXPECT_EQ(rig.site.limits, 1);
  // The next pass is told again; nothing is written.
  rig.stream(6);
  EXPECT_EQ(rig.site.limits, 2);
  EXPECT_EQ(rig.lines().size(), 1);
}

TEST(ContinuousCapture, DrainPutsEveryQueuedPointInTheBuffer) {
  Rig rig;
  rig.stream(0);
  // Positions 0 to 500 inclusive make 501 points. lastPointIndex moves when a batch goes into the
  // buffer, not when points are queued.
  rig.stream(500);
  EXPECT_EQ(rig.state.lastPointIndex, 0u);  // queued, not yet taken
  rig.capture.drainIntoBuffer();
  EXPECT_EQ(rig.state.lastPointIndex, 501u);
  EXPECT_EQ(rig.lines().size(), 501);
  EXPECT_TRUE(rig.lines().last().startsWith("0501 +0500.0000"));
  EXPECT_EQ(rig.site.sounds, 1);  // one insertion, one sound
}

TEST(ContinuousCapture, LockedPlanePassNumbersItsCrossings) {
  Rig rig;
  PlaneRange range;
  range.begin = 0;
  range.increment = 1;
  range.count = 5;
  PositionSample s;
  s.front = true;
  // From -0.5 to 2.3 the planes at 0, 1 and 2 are crossed. Going back to 1.5 crosses 2 again, and
  // that counts as a fourth line.
  for (float z : {-0.5f, 2.3f, 1.5f}) {
    s.z = z;
    rig.capture.lockedPlaneStep(s, range, {});
  }
  s.front = false;
  rig.capture.lockedPlaneStep(s, range, {});
  const QStringList lines = rig.lines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith("0001 +0000.0000 +0000.0000 +0000.0000"));
  EXPECT_TRUE(lines[3].startsWith("0004 +0000.0000 +0000.0000 +0002.0000"));
}

TEST(ContinuousCapture, OutOfSpaceLosesTheBatchAndTouchesNothingElse) {
  Rig rig;
  // Four numbered lines cannot fit in this limit. A failed insertion must leave the index, the
  // modified flag and the sound alone, so the numbers of the lost points are free again.
  rig.host.buffer.setLimit(10);
  int reports = 0;
  rig.host.buffer.setOutOfSpaceHandler([&] { ++reports; });
  rig.stream(0);
  rig.stream(3);
  rig.capture.drainIntoBuffer();
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(rig.state.lastPointIndex, 0u);
  EXPECT_FALSE(rig.state.dataFileModified);
  EXPECT_EQ(rig.site.sounds, 0);
}

TEST(StreamQuestions, BothAnswersMustAgreeToRecord) {
  const QString first =
      "You are moving much too quickly. 1500 points taken.\n\nDo you really wish to add them all?";
  const QString second = "Release the front button, this may take awhile.";
  // A No ends the matter, so that case scripts one answer. The record count checked below shows
  // that no second box appeared.
  struct Case {
    std::vector<int> answers;
    bool record;
  } cases[] = {{{platform::IDNO}, false},
               {{platform::IDYES, platform::IDCANCEL}, false},
               {{platform::IDYES, platform::IDOK}, true}};
  for (const Case& c : cases) {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(c.answers[0], first);
    if (c.answers.size() > 1) boxes.answer(c.answers[1], second);
    EXPECT_EQ(askToRecordManyPoints(nullptr, 1500), c.record);
    ASSERT_EQ(boxes.records().size(), c.answers.size());
    EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
    // MB_DEFBUTTON2 makes No the default, and Cancel in the second box, so a stray Enter does not
    // record 1500 points.
    EXPECT_EQ(boxes.records()[0].flags, unsigned(platform::MB_YESNO | platform::MB_ICONEXCLAMATION |
                                                 platform::MB_DEFBUTTON2));
    if (c.answers.size() > 1) {
      EXPECT_EQ(boxes.records()[1].flags,
                unsigned(platform::MB_OKCANCEL | platform::MB_DEFBUTTON2));
    }
  }
}

}  // namespace
