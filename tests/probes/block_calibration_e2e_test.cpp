// The probe library's "Block" method end to end: the program's windows and
// request engine against the arm emulator on its simulated port. The
// emulator's scenario touches a gauge block of known size and place with a
// probe of known tip (as flange poses); the block calibration module has to
// find the tip from them, and the controller ends up holding it.
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "link/comm_library.h"
#include "link/command_set.h"
#include "link/arm_link.h"
#include "platform/dialog_items.h"
#include "platform/message_box.h"
#include "probes/block_calibration_link.h"
#include "probes/probe_front_end.h"
#include "probes/probe_library_link.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

namespace dim = probes::block_dim;
using testsupport::waitFor;

// The scenario's block and probe (tests/data/probes/make_block_scenarios.py).
constexpr double kTrue[3] = {0.0123, -0.0345, 2.3456};
constexpr double kOld[3] = {0.0, 0.0, 2.0};
constexpr double kBlockCorner[3] = {20.0, 6.0, -4.0};
constexpr double kWidth = 2.5, kLength = 3.0;

struct BlockRun {
  const char* name;
  const char* width;  // typed into the dimension dialog
  bool sendAlignment;
  int cancelPass;   // 1-based pass cancelled by the operator, 0: none
  bool refusedBox;  // the error is over the target: the operator says No
  bool calibrated;
};

void shoot(QWidget& w, const QString& name) {
  const QString folder = testsupport::binDir() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  w.grab().save(folder + QLatin1Char('/') + name);
}

class BlockCalibrationEndToEnd : public testing::TestWithParam<BlockRun> {};

TEST_P(BlockCalibrationEndToEnd, TheModuleFindsTheTipFromTheBlockTouches) {
  const BlockRun& run = GetParam();
  SettingsSandbox sandbox;
  ASSERT_TRUE(sandbox.isValid());
  qputenv("KELMCOMM_PORT1", "sim");
  qputenv("ARMSIM_SCENARIO",
          testsupport::dataPath(QStringLiteral("probes/block.scn")).toLocal8Bit());
  sandbox.writeSettingsFile("BAUD=115200\r\n");
  AppState state;
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(testsupport::binDir() + "/libkelmcomm.so"));
  auto window = std::make_unique<MainWindow>(state, library);
  window->show();
  ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("[Point Probe]"); }, 10000));
  TipTable& tips = state.settings.controller.tipTable;
  ASSERT_TRUE(waitFor([&] { return std::fabs(tips.tipOffsets[0][2] - 2.0f) < 1e-6; }, 5000));
  const PoseRecord alignmentBefore = state.settings.controller.alignment.pose;

  probes::ProbeFrontEnd& front = window->probes();
  ProbeLibraryLink probeLibrary;
  probeLibrary.makeReplyEvent();
  front.setLibrary(&probeLibrary);
  ASSERT_TRUE(front.blockLibraryAvailable());

  testsupport::ScriptedMessageBoxes boxes;
  if (run.refusedBox) boxes.answer(platform::IDNO);
  testsupport::ScriptedDialogs dialogs;
  dialogs.setWatchdog(30000);
  dialogs.then([&](QDialog& d) {
    EXPECT_EQ(d.objectName(), "IDD_DIALOG_BLOCK_DIM");
    qobject_cast<QLineEdit*>(platform::item(&d, dim::kWidth))->setText(run.width);
    qobject_cast<QLineEdit*>(platform::item(&d, dim::kLength))->setText("3");
    platform::checkItem(&d, dim::kSendAlignment, run.sendAlignment);
    shoot(d, QStringLiteral("block_dimensions.png"));
    platform::clickItem(&d, dim::kOk);
  });
  const int passes = run.cancelPass ? run.cancelPass : 5;
  for (int pass = 1; pass <= passes; ++pass) {
    dialogs.then([&, pass](QDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Block Calibration");
      EXPECT_EQ(state.buttons.currentButtonTarget.data(), &d);
      if (pass == run.cancelPass) {
        platform::clickItem(&d, 2);
        return;
      }
      // Left to the arm; a picture of the first pass.
      if (pass == 1 && std::string(run.name) == "exact_width") {
        waitFor([&] { return platform::itemText(&d, 1069) == "1"; }, 10000);
        shoot(d, QStringLiteral("block_pass_1.png"));
      }
    });
  }
  dialogs.then([](QDialog& d) { EXPECT_EQ(d.objectName(), "IDD_DIALOG_WAIT_FOR_PROBE"); });

  ProbeLibraryRecord record = emptyProbeLibraryRecord();
  record.currentTip = 0;
  record.tipDiameter = 0.25;  // inches on screen
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 3; ++i) record.tipOffsets[t][i] = tips.tipOffsets[t][i];
  record.tipErrors[0] = tips.tipErrors[0];
  const int result = front.libraryMethod(window.get(), probes::ProcedureKind::block, record);
  EXPECT_EQ(result, run.calibrated ? 1 : 0);
  if (run.refusedBox) {
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.contains("target accuracy"))
        << boxes.records()[0].text.toStdString();
  }

  // What the controller holds now: a fresh tip query says the same.
  const double* expected = run.calibrated ? kTrue : kOld;
  ArmLink& engine = window->armLink();
  tips.tipOffsets[0] = {9, 9, 9};
  engine.requests().sendRequest(nullptr, cmd::tipQuery(0), [&](CompletedRequest& r) {
    float v[4] = {};
    int n = 0;
    const std::string reply(r.reply());
    if (std::sscanf(reply.c_str(), "%d %f %f %f %f", &n, &v[0], &v[1], &v[2], &v[3]) == 5)
      tips.tipOffsets[0] = {v[0], v[1], v[2]};
    return 0;
  });
  ASSERT_TRUE(waitFor([&] { return tips.tipOffsets[0][0] != 9.0f; }, 5000));
  // Well inside the target accuracy of this arm (0.005 in).
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(tips.tipOffsets[0][i], expected[i], 0.0005) << i;
  if (run.calibrated) {
    EXPECT_GT(record.tipErrors[0], 0.0);
    EXPECT_LT(record.tipErrors[0], 0.001);
  }

  // With "send alignment" the block's corner is the origin of the controller's
  // frame, its edges the axes; otherwise the alignment is as it was.
  if (run.sendAlignment && run.calibrated) {
    ASSERT_TRUE(waitFor(
        [&] { return !(state.settings.controller.alignment.pose == alignmentBefore); }, 5000));
    const CoordSystem& frame = state.settings.controller.alignment.system;
    const Vector3 corner{kBlockCorner[0], kBlockCorner[1], kBlockCorner[2]};
    EXPECT_NEAR(length(toSystem(frame, corner)), 0.0, 0.002);
    const Matrix3 q = poseToSystem(DoublePose{0, 0, 0, 25.0, 1.5, 0}).rotation;
    const Vector3 far = toSystem(frame, corner + q * Vector3{kWidth, kLength, -1.0});
    EXPECT_NEAR(far.x, kWidth, 0.002);
    EXPECT_NEAR(far.y, kLength, 0.002);
    EXPECT_NEAR(far.z, -1.0, 0.002);
  } else {
    QTest::qWait(300);
    EXPECT_EQ(state.settings.controller.alignment.pose, alignmentBefore);
  }
  front.setLibrary(nullptr);
  window.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BlockCalibrationEndToEnd,
    testing::Values(BlockRun{"exact_width", "2.5", false, 0, false, true},
                    BlockRun{"send_alignment", "2.5", true, 0, false, true},
                    // A block taken for wider than it is: over the target, refused.
                    BlockRun{"wrong_width", "2.6", true, 0, true, false},
                    BlockRun{"third_pass_cancelled", "2.5", true, 3, false, false}),
    [](const testing::TestParamInfo<BlockRun>& info) { return std::string(info.param.name); });

}  // namespace
