#include <QFile>

#include "align/dialogs/alignment_commands.h"
#include "align/dialogs/alignment_dialogs.h"
#include "align/dialogs/alignment_procedures.h"
#include "align/leap_frog_file.h"
#include "digitize/digitize_dialog.h"
#include "platform/dialog_items.h"
#include "tests/align/alignment_arm_fixture.h"
#include "tests/support/scripted_responders.h"

namespace {

using testsupport::ScriptedDialogs;
using testsupport::ScriptedMessageBoxes;

// Where a point given in part coordinates lies on the machine, for a part
// placed at `part` (machine -> part).
Vector3 onMachine(const CoordSystem& part, const Vector3& q) {
  return fromSystem(part, q);
}

class AlignmentEndToEnd : public AlignmentArmTest {
 protected:
  // One guided job: each step's positions are taken in turn, one hit each,
  // and a double BACK finishes the step.
  ScriptedDialogs::Step digitizeSteps(std::vector<Vector3> machinePositions) {
    return [this, machinePositions](QDialog& dialog) {
      EXPECT_EQ(buttons.currentButtonTarget.data(), &dialog);
      for (const Vector3& p : machinePositions) {
        hit(p);
        nextStep();
      }
    };
  }

  // The part's points must now be reported in part coordinates.
  void expectReportedInPart(const CoordSystem& part) {
    for (const Vector3 q : {Vector3{0, 0, 0}, Vector3{3, -2, 1}, Vector3{-4, 5, 2.5}}) {
      moveProbe(onMachine(part, q));
      EXPECT_LT(length(reported() - q), 2e-3) << q.x << " " << q.y << " " << q.z;
    }
  }

  const CoordSystem part = poseToSystem(DoublePose{-6, 12, -3, 35, 20, -70});
};

TEST_F(AlignmentEndToEnd, ThreePointAlignmentReportsLaterPointsInPartCoordinates) {
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(30000);
  QObject* before = buttons.currentButtonTarget.data();
  // Origin, a position on +X, a position on the +Y side of the XY plane.
  dialogs.then(digitizeSteps(
      {onMachine(part, {0, 0, 0}), onMachine(part, {6, 0, 0}), onMachine(part, {2, 5, 0})}));
  runThreePointAlignment(host, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(buttons.currentButtonTarget.data(), before);
  ASSERT_TRUE(alignmentBecomes(part, 1e-3));
  expectReportedInPart(part);

  // Clear Alignment gives the machine system back.
  ASSERT_TRUE(clearAlignment(host, &owner));
  ASSERT_TRUE(alignmentBecomes(CoordSystem{}, 1e-9));
  EXPECT_EQ(arm().alignment().a, 0.0);
}

TEST_F(AlignmentEndToEnd, LeapFrogKeepsThePartCoordinatesAfterTheBaseMoves) {
  // Start aligned to the part.
  ASSERT_TRUE(sendAlignment(host, &owner, part));
  ASSERT_TRUE(alignmentBecomes(part, 1e-3));

  // Three positions on the part; the base then moves, so the same positions
  // lie elsewhere on the machine.
  const Vector3 q[3] = {{1, 1, 0}, {8, 2, 1}, {3, 7, -1}};
  const CoordSystem move = poseToSystem(DoublePose{5, -4, 1, 0, 0, 30});  // old -> new machine
  const CoordSystem moved{
      part.translation - part.rotation * transpose(move.rotation) * move.translation,
      part.rotation * transpose(move.rotation)};  // new machine -> part
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(30000);
  dialogs.then(
      digitizeSteps({onMachine(part, q[0]), onMachine(part, q[1]), onMachine(part, q[2])}));
  dialogs.then([&](QDialog& dialog) {
    // The recovery file is there before the operator moves the arm.
    EXPECT_TRUE(QFile::exists(host.recoveryFolder + kRecoveryFileName));
    EXPECT_EQ(dialog.windowTitle(), "Leap Frog Recover");
    digitizeSteps({onMachine(moved, q[0]), onMachine(moved, q[1]), onMachine(moved, q[2])})(dialog);
  });
  runLeapFrog(host, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_TRUE(alignmentBecomes(moved, 1e-3));
  expectReportedInPart(moved);
  const auto recovery = readRecoveryFile(host.recoveryFolder + kRecoveryFileName);
  ASSERT_TRUE(recovery);
  EXPECT_EQ(recovery->kind, (std::array<int32_t, 3>{0, 0, 0}));
}

TEST_F(AlignmentEndToEnd, LeapFrogRecoverNeedsAValidRecoveryFile) {
  ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK, "Could not find recovery file!");
  runLeapFrogRecover(host, &owner);
  ASSERT_EQ(boxes.records().size(), 1u);
  EXPECT_EQ(boxes.records()[0].caption, "ERROR");
}

TEST_F(AlignmentEndToEnd, LeapFrogStopsOnAFirstSetThatGivesNoFrame) {
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(30000);
  // Three positions on one line.
  dialogs.then(digitizeSteps({{1, 1, 1}, {2, 2, 2}, {4, 4, 4}}));
  ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK);
  runLeapFrog(host, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(boxes.texts().join("").contains("do not define a frame"));
  EXPECT_FALSE(QFile::exists(host.recoveryFolder + kRecoveryFileName));
}

TEST_F(AlignmentEndToEnd, DatumBestFitFromTheDatumDialog) {
  // The part's three datums as typed in the dialog (part coordinates).
  const Vector3 datum[3] = {{0, 0, 0}, {7, 0, 0}, {1, 6, 0.5}};
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(30000);
  dialogs.then([&](QDialog& dialog) {
    for (int d = 0; d < 3; ++d)
      for (int j = 0; j < 3; ++j)
        platform::setItemText(&dialog, datum_box::field(d, j), QString::number(datum[d][j]));
    EXPECT_TRUE(platform::isChecked(&dialog, datum_box::kBestFit));
    platform::clickItem(&dialog, datum_box::kOk);
  });
  dialogs.then(digitizeSteps(
      {onMachine(part, datum[0]), onMachine(part, datum[1]), onMachine(part, datum[2])}));
  alignDatumPoint(host, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  ASSERT_TRUE(alignmentBecomes(part, 1e-3));
  expectReportedInPart(part);
}

TEST_F(AlignmentEndToEnd, PlaneLinePointWithAnOffset) {
  ScriptedDialogs dialogs;
  dialogs.setWatchdog(30000);
  dialogs.then([&](QDialog& dialog) {
    platform::clickItem(&dialog, plane_box::kPlane + 1);  // XZ
    EXPECT_EQ(platform::itemText(&dialog, plane_box::kLine + 1), "Z");
    platform::setItemText(&dialog, plane_box::kOffsetX, "1.5");
    platform::clickItem(&dialog, plane_box::kOk);
  });
  // XZ plane at y = 2: first, along +X, then on the -Z side; the line along
  // +X; the origin at (2, 2, 1).
  dialogs.then(digitizeSteps(
      {onMachine(part, {0, 2, 0}), onMachine(part, {5, 2, 0}), onMachine(part, {1, 2, -4})}));
  dialogs.then(digitizeSteps({onMachine(part, {-1, 2, 3}), onMachine(part, {6, 2, 3})}));
  dialogs.then(digitizeSteps({onMachine(part, {2, 2, 1})}));
  alignPlaneLinePoint(host, &owner);
  EXPECT_EQ(dialogs.pending(), 0u);
  CoordSystem expected = part;
  expected.translation = part.translation - Vector3{2, 2, 1} - Vector3{1.5, 0, 0};
  ASSERT_TRUE(alignmentBecomes(expected, 1e-3));
}

TEST_F(AlignmentEndToEnd, KeyInAndClearOffLineSayNothingWasSent) {
  link.online = false;
  ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK, "The arm is off line.\nThe alignment was not sent.");
  boxes.answer(platform::IDOK, "The arm is off line.\nThe alignment was not sent.");
  EXPECT_FALSE(clearAlignment(host, &owner));
  EXPECT_FALSE(sendKeyInAlignment(host, &owner, {1, 2, 3, 0, 0, 0}));
  link.online = true;
}

}  // namespace
