// The Build dialog on screen: loading a file through the open dialog, the
// setup dialog, the large figures, and the arm buttons it takes and gives back.
#include "build/build_mode_dialog.h"
#include "capture/button_targets.h"
#include "link/position_sample.h"
#include "config/settings_record.h"
#include "link/link_state.h"
#include "link/position_tasks.h"
#include "platform/dialog_items.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/wait_until.h"

#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace ctl = build::ctl;

// Stands for the buffer window: counts the button events it gets.
class CountingTarget : public QObject, public ButtonTarget {
 public:
  void onArmButtons(PositionSample&) override { ++events; }
  int events = 0;
};

// The link's readers, as far as a task asks for them.
class RecordingReaders : public PositionReaders {
 public:
  ReplyHandler positionReader(PositionCommand command) override {
    asked.push_back(command);
    return {};
  }
  ReplyHandler anglesTakenReader(PositionCommand) override { return {}; }
  ReplyHandler certificationReader(std::function<std::optional<float>()>) override { return {}; }
  ReplyHandler ballBarReader() override { return {}; }
  std::vector<PositionCommand> asked;
};

class BuildDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settings.user.buildModeXyz = 0.01f;
    settings.user.buildModeIjk = 0.02f;
    settings.user.buildModePlane = build::planeXY;
    settings.user.dataPath = std::string_view("/data/parts");
    link.online = true;
    pushButtonTarget(buttons, &buffer);
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  build::BuildModeContext context() { return {settings, sample, link, buttons, tasks, readers}; }

  // The arm's buttons as the link timer sees them.
  void buttonState(bool front, bool back) {
    sample.front = front;
    sample.back = back;
    dispatchButtons(buttons, sample, settings);
  }

  QTemporaryDir dir;
  SettingsRecord settings;
  PositionSample sample;
  LinkState link;
  ButtonTargetRegistry buttons;
  PositionTasks tasks;
  RecordingReaders readers;
  CountingTarget buffer;
};

TEST_F(BuildDialogTest, LoadingAsksAgainForAMissingFileThenShowsItsLines) {
  const QString path = writeFile("part.acl", "PARTNO P7\r\nGOTO/1,2,3,0,0,-1\r\nEND\r\nFINI\r\n");
  build::BuildModeDialog dialog(nullptr, context());
  ASSERT_TRUE(dialog.started());
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "TEXT");
  EXPECT_EQ(platform::itemText(&dialog, ctl::lineNumber), "0");
  EXPECT_EQ(platform::itemText(&dialog, ctl::toleranceXyz), "0.010000");

  const QString missing = dir.filePath("gone.acl");
  {
    testsupport::ScriptedFileDialogs files;
    testsupport::ScriptedMessageBoxes boxes;
    files.answer(missing);
    boxes.answer(platform::IDOK, missing + "\nThis file does not exists.");
    files.answer(path);
    dialog.loadFile();
    ASSERT_EQ(files.records().size(), 2u);
    const platform::FileRequest& request = files.records()[0].request;
    EXPECT_FALSE(files.records()[0].save);
    EXPECT_EQ(request.title, "ACL File");
    EXPECT_EQ(request.filters, QStringList{"Acl Files(*.acl)"});
    EXPECT_EQ(request.defaultExtension, "ACL");
    EXPECT_EQ(request.initialFolder, "/data/parts");
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].caption, "Input File");
    EXPECT_EQ(boxes.records()[0].flags, platform::MB_ICONEXCLAMATION);
  }
  auto* list = qobject_cast<QListWidget*>(platform::item(&dialog, ctl::lineList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->item(1)->text(), "GOTO/1,2,3,0,0,-1");
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(dialog.windowTitle(), "Build - " + path);
  EXPECT_EQ(platform::itemText(&dialog, ctl::lineNumber), "1");
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "TEXT");

  // The operator picks the GOTO line in the list.
  list->setCurrentRow(1);
  EXPECT_EQ(platform::itemText(&dialog, ctl::lineNumber), "2");
  EXPECT_TRUE(dialog.buildState().targetValid);
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "OFF");
  sample.x = 1, sample.y = 2, sample.z = 3, sample.k = 1;
  dialog.tick();
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "ON");

  // Cancel in the open dialog keeps the file.
  {
    testsupport::ScriptedFileDialogs files;
    files.answer(std::nullopt);
    dialog.loadFile();
  }
  EXPECT_EQ(list->count(), 4);
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "ON");

  // An empty file: no lines, line number 1, "TEXT".
  {
    testsupport::ScriptedFileDialogs files;
    files.answer(writeFile("empty.acl", ""));
    dialog.loadFile();
  }
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(platform::itemText(&dialog, ctl::lineNumber), "1");
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "TEXT");
}

TEST_F(BuildDialogTest, AFullListSaysSoAndKeepsTheLinesRead) {
  QByteArray bytes;
  for (int i = 0; i < build::kMaxListEntries + 10; ++i) bytes += "GOTO/1,2,3,0,0,-1\r\n";
  const QString path = writeFile("long.acl", bytes);
  build::BuildModeDialog dialog(nullptr, context());
  testsupport::ScriptedFileDialogs files;
  testsupport::ScriptedMessageBoxes boxes;
  files.answer(path);
  boxes.answer(platform::IDOK,
               "Due to memory limits, only a\nlimited number of lines\ncan be displayed.");
  dialog.loadFile();
  ASSERT_EQ(boxes.records().size(), 1u);
  EXPECT_EQ(boxes.records()[0].caption, "Error");  // no caption of its own
  EXPECT_EQ(boxes.records()[0].flags, platform::MB_ICONEXCLAMATION);
  auto* list = qobject_cast<QListWidget*>(platform::item(&dialog, ctl::lineList));
  EXPECT_EQ(list->count(), build::kMaxListEntries);
  EXPECT_EQ(platform::itemText(&dialog, ctl::status), "OFF");
  EXPECT_EQ(dialog.windowTitle(), "Build - " + path);
}

TEST_F(BuildDialogTest, FiguresUseTheLargeFont) {
  build::BuildModeDialog dialog(nullptr, context());
  const QFont large = dialog.largeFont();
  EXPECT_EQ(large.pixelSize(), 24);
  EXPECT_EQ(large.weight(), QFont::ExtraBold);
  for (int id :
       {ctl::axisLetter[0], ctl::sign[5], ctl::integerPart[3], ctl::fractionPart[2],
        ctl::decimalPoint[4], ctl::lineNumber, ctl::lineList, ctl::status, ctl::depthIndicator})
    EXPECT_EQ(platform::item(&dialog, id)->font(), large) << id;
  EXPECT_NE(platform::item(&dialog, ctl::toleranceXyz)->font(), large);
}

TEST_F(BuildDialogTest, SetupTakesTheAbsoluteToleranceAndKeepsAnUnreadableOne) {
  build::BuildModeDialog dialog(nullptr, context());
  testsupport::ScriptedDialogs dialogs;
  QString shownXyz, shownIjk;
  bool xyChecked = false;
  dialogs.then([&](QDialog& setup) {
    EXPECT_EQ(setup.windowTitle(), "Build Setup");
    shownXyz = platform::itemText(&setup, 1267);
    shownIjk = platform::itemText(&setup, 1268);
    xyChecked = platform::isChecked(&setup, 1276);
    platform::setItemText(&setup, 1267, "-0.05");
    platform::setItemText(&setup, 1268, "tight");
    platform::clickItem(&setup, 1282);  // AUTO
    platform::clickItem(&setup, 1);
  });
  dialog.setupCommand();
  EXPECT_EQ(shownXyz, "0.0100");
  EXPECT_EQ(shownIjk, "0.0200");
  EXPECT_TRUE(xyChecked);
  EXPECT_FLOAT_EQ(settings.user.buildModeXyz, 0.05f);
  EXPECT_FLOAT_EQ(settings.user.buildModeIjk, 0.02f);
  EXPECT_EQ(settings.user.buildModePlane, build::planeAuto);
  EXPECT_EQ(platform::itemText(&dialog, ctl::toleranceXyz), "0.0500");
  EXPECT_EQ(platform::itemText(&dialog, ctl::toleranceIjk), "0.0200");
  // AUTO without a target is YZ.
  EXPECT_EQ(platform::itemText(&dialog, ctl::labelTipHorizontal), "(-)     Y     (+)");

  // Cancel changes nothing.
  dialogs.then([](QDialog& setup) {
    platform::setItemText(&setup, 1267, "3");
    platform::clickItem(&setup, 1276);
    platform::clickItem(&setup, 2);
  });
  dialog.setupCommand();
  EXPECT_FLOAT_EQ(settings.user.buildModeXyz, 0.05f);
  EXPECT_EQ(settings.user.buildModePlane, build::planeAuto);
}

TEST_F(BuildDialogTest, OnePressStepsOnceAndTheButtonsGoBackOnClose) {
  const QString path = writeFile("steps.acl", "GOTO/1,0,0,0,0,-1\nREM\nGOTO/2,0,0,0,0,-1\n");
  {
    build::BuildModeDialog dialog(nullptr, context());
    EXPECT_TRUE(buttons.isCurrent(&dialog));
    testsupport::ScriptedFileDialogs files;
    files.answer(path);
    dialog.loadFile();
    ASSERT_EQ(dialog.buildState().currentLine, 0);

    // FRONT goes down: one step; the refresh ticks that follow while it is
    // held, and the next dispatch, step no further.
    buttonState(true, false);
    EXPECT_EQ(dialog.buildState().currentLine, 1);
    dialog.tick();
    dialog.tick();
    buttonState(true, false);
    dialog.tick();
    EXPECT_EQ(dialog.buildState().currentLine, 1);
    EXPECT_EQ(platform::itemText(&dialog, ctl::lineNumber), "2");
    buttonState(false, false);
    buttonState(true, false);
    EXPECT_EQ(dialog.buildState().currentLine, 2);
    // BACK goes back one line; the buffer window got none of it.
    buttonState(false, true);
    EXPECT_EQ(dialog.buildState().currentLine, 1);
    EXPECT_EQ(buffer.events, 0);

    dialog.reject();  // Escape, or the close box
    EXPECT_TRUE(buttons.isCurrent(&buffer));
  }
  // Closed and gone: the buffer window still has the buttons.
  EXPECT_TRUE(buttons.isCurrent(&buffer));
  buttonState(false, false);
  buttonState(true, false);
  EXPECT_EQ(buffer.events, 1);
}

// Whoever shows the targets (the 3D view) is told the file's targets and the
// current one as the line changes, once per change, and none at the end.
TEST_F(BuildDialogTest, TheTargetsAreToldAsTheLineChanges) {
  const QString path = writeFile("targets.acl", "GOTO/1,0,0,0,0,-1\nREM\nGOTO/2,3,4,0,1,0\n");
  using Six = build::Six;
  std::vector<std::pair<std::vector<Six>, int>> told;
  build::BuildModeContext withView = context();
  withView.targetsShown = [&](const std::vector<Six>& targets, int current) {
    told.push_back({targets, current});
  };
  const std::vector<Six> both = {Six{1, 0, 0, 0, 0, -1}, Six{2, 3, 4, 0, 1, 0}};
  {
    build::BuildModeDialog dialog(nullptr, withView);
    testsupport::ScriptedFileDialogs files;
    files.answer(path);
    dialog.loadFile();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(both, 0));
    const std::size_t count = told.size();
    dialog.tick();
    EXPECT_EQ(told.size(), count) << "nothing changed";
    buttonState(true, false);  // to the REM line: no current target
    dialog.tick();
    EXPECT_EQ(told.back(), std::make_pair(both, -1));
    buttonState(false, false);
    buttonState(true, false);
    dialog.tick();
    EXPECT_EQ(told.back(), std::make_pair(both, 1));
    dialog.reject();
    EXPECT_EQ(told.back(), std::make_pair(std::vector<Six>{}, -1));
  }
}

// While the dialog is open the link polls for build mode, whatever the
// collection mode; build mode asks for the trigger mode's plain position.
TEST_F(BuildDialogTest, TheLinkPollsForBuildModeWhileTheDialogIsOpen) {
  SessionModes modes;
  modes.collectionMode = CollectionMode::stream;
  {
    build::BuildModeDialog dialog(nullptr, context());
    EXPECT_EQ(tasks.current(modes), &dialog.task());
    modes.collectionMode = CollectionMode::singlePoint;
    EXPECT_EQ(tasks.current(modes), &dialog.task());
    const PositionRequest request = dialog.task().positionRequest(TriggerMode::K);
    EXPECT_EQ(request.command, &cmd::positionK);
    ASSERT_EQ(readers.asked.size(), 1u);
    EXPECT_EQ(readers.asked[0], PositionCommand::K);
    dialog.reject();
    EXPECT_EQ(tasks.at(TaskSlot::buildMode), nullptr);
    // Closed: a press reaches no step and no refresh.
    sample.frontPressed = true;
    dialog.task().onArmButtons(sample);
    EXPECT_TRUE(sample.frontPressed);
  }
  EXPECT_EQ(tasks.current(modes), nullptr);
}

TEST_F(BuildDialogTest, ClosingLeavesAnotherWindowsRegistrationAlone) {
  CountingTarget other;
  auto dialog = std::make_unique<build::BuildModeDialog>(nullptr, context());
  // Something else took the buttons over the dialog and still holds them.
  pushButtonTarget(buttons, &other);
  dialog.reset();
  EXPECT_TRUE(buttons.isCurrent(&other));
}

}  // namespace
