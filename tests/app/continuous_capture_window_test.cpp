// Stream and locked-plane collection in the program's windows (off line): the
// Digitize menu's collection commands, the questions the main window asks for
// a fast probe, and the point limit.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "files/buffer_text.h"
#include "link/comm_library.h"
#include "resources/menu_commands.h"
#include "platform/file_dialog.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using res::MenuCommand;

class ContinuousWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.isValid());
    sandbox.writeSettingsFile("CAPTURE_FOLLOW=1\r\nDRO_XYZ=1\r\nDRO_ABC=1\r\nTOGGLE_DRO=0\r\n");
    window = std::make_unique<MainWindow>(state, library);
  }

  PositionSample at(double x, bool front = true) {
    PositionSample s;
    s.x = float(x);
    s.front = front;
    return s;
  }
  void stream(double x, float resolution, bool front = true) {
    window->continuousCapture().streamStep(at(x, front), resolution, {});
  }
  int pointLines() const {
    return int(window->bufferWindow()->bufferText()->text().count('\n')) - 1;  // less the header
  }

  SettingsSandbox sandbox;
  CommLibrary library;  // not bound: off line
  AppState state;
  std::unique_ptr<MainWindow> window;
};

TEST_F(ContinuousWindowTest, CollectionCommandsMoveTheButtonsAndTheCaptureDisplay) {
  BufferWindow* buffer = window->bufferWindow();
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(state.buttons.isCurrent(buffer));
  EXPECT_EQ(buffer->headerBandHeight(), 130);  // XYZ and ABC follow the readout
  for (MenuCommand command : {MenuCommand::stream, MenuCommand::lockedPlane}) {
    window->runCommand(command);
    SCOPED_TRACE(int(command));
    EXPECT_EQ(state.settings.modes.collectionMode, command == MenuCommand::stream
                                                       ? CollectionMode::stream
                                                       : CollectionMode::lockedPlane);
    // FRONT no longer takes single points; no capture rows are shown.
    EXPECT_EQ(state.buttons.currentButtonTarget, nullptr);
    EXPECT_FALSE(state.buttons.captureSuspended);
    EXPECT_EQ(buffer->headerBandHeight(), 0);
    EXPECT_EQ(state.settings.user.captureXyz + state.settings.user.captureAbc, 0);
    EXPECT_EQ(buffer->toolbar()->y(), 50);
  }
  window->runCommand(MenuCommand::singlePoint);
  EXPECT_TRUE(state.buttons.isCurrent(buffer));
  EXPECT_EQ(buffer->headerBandHeight(), 130);
}

TEST_F(ContinuousWindowTest, TooQuicklyQuestionsSuspendCaptureAndAreCheckedAgainAfter) {
  window->runCommand(MenuCommand::stream);
  stream(0, 0.001f);
  window->continuousCapture().drainIntoBuffer();
  ASSERT_EQ(pointLines(), 1);

  // Declined: nothing; the carry stays at 0, so the next sample asks again.
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDNO);
    stream(1.5, 0.001f);
    EXPECT_FALSE(state.buttons.captureSuspended);  // given back after the question
    window->continuousCapture().drainIntoBuffer();
    EXPECT_EQ(pointLines(), 1);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_TRUE(boxes.records()[0].text.startsWith("You are moving much too quickly. 1499 points"))
        << boxes.records()[0].text.toStdString();
  }
  // Agreed to, but the buffer window closed while the questions were open:
  // nothing is recorded into the next buffer.
  {
    testsupport::ScriptedMessageBoxes boxes;
    platform::setMessageBoxResponder([&](const platform::MessageBoxRecord& box) {
      EXPECT_TRUE(state.buttons.captureSuspended) << box.text.toStdString();
      if (box.text.startsWith("Release")) {
        window->bufferWindow()->destroyBuffer();
        return int(platform::IDOK);
      }
      return int(platform::IDYES);
    });
    stream(1.6, 0.001f);
    platform::setMessageBoxResponder({});
    boxes.allowUnused();
  }
  EXPECT_FALSE(window->continuousCapture().writer().running());
  EXPECT_EQ(window->continuousCapture().writer().pointsQueued(), 0u);
}

TEST_F(ContinuousWindowTest, PointLimitIsShownOnceAndTheNextIndexFieldStaysEmpty) {
  window->runCommand(MenuCommand::stream);
  state.dataBuffer.lastPointIndex = 9998;
  window->bufferWindow()->setNextIndex(9999);
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK, "You have reached the limit\n of 9999 points in one file.");
  stream(0, 1.0f);
  stream(3, 1.0f);  // three more: refused
  stream(4, 1.0f);
  stream(4, 1.0f, false);
  EXPECT_EQ(pointLines(), 1);
  EXPECT_TRUE(window->bufferWindow()->bufferText()->text().contains("\n9999 +0000.0000"));
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 9999u);
  EXPECT_EQ(window->bufferWindow()->nextIndexField()->text(), "");
  ASSERT_EQ(boxes.records().size(), 1u);
  EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
  EXPECT_FALSE(state.buttons.captureSuspended);
}

TEST_F(ContinuousWindowTest, AutomaticSaveOnReleaseSuspendsCaptureUnderItsFileDialog) {
  window->runCommand(MenuCommand::stream);
  state.settings.user.autoSave = 3;
  const QString path = sandbox.filePath("pass.vrn");
  bool suspendedInDialog = false;
  platform::setFileDialogResponder(
      [&](const platform::FileDialogRecord&) -> std::optional<QString> {
        suspendedInDialog = state.buttons.captureSuspended;
        return path;
      });
  stream(0, 1.0f);
  stream(2, 1.0f);
  stream(2, 1.0f, false);  // released after the third point: Save As for the untitled file
  platform::setFileDialogResponder({});
  EXPECT_TRUE(suspendedInDialog);
  EXPECT_FALSE(state.buttons.captureSuspended);
  EXPECT_EQ(state.dataBuffer.dataFileName, path);
  EXPECT_EQ(state.dataBuffer.autoSaveMark, 3u);
  EXPECT_FALSE(state.dataBuffer.dataFileModified);
}

}  // namespace
