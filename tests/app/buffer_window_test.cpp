// The buffer window: its bands, the status line, single-point capture with the
// arm buttons, the Next Index field, the digit accelerators and the
// out-of-space flow.
#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "files/buffer_text.h"
#include "platform/dialog_items.h"
#include "link/comm_library.h"
#include "tests/app/settings_sandbox.h"
#include "tests/support/scripted_responders.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class BufferWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }
  void TearDown() override { window.reset(); }
  void writeSettings(const QByteArray& text) { sandbox.writeSettingsFile(text); }
  void start() {
    window = std::make_unique<MainWindow>(state, library);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_NE(window->bufferWindow(), nullptr);
  }
  BufferWindow* buffer() { return window->bufferWindow(); }
  // One position reply with these button states and this position.
  void reply(bool front, bool back, float x = 0, float y = 0, float z = 0) {
    state.sample.front = front;
    state.sample.back = back;
    state.sample.x = x;
    state.sample.y = y;
    state.sample.z = z;
    dispatchButtons(state.buttons, state.sample, state.settings);
  }
  QString text() { return buffer()->bufferText()->text(); }

  SettingsSandbox sandbox;
  AppState state;
  CommLibrary library;  // not bound: off line
  std::unique_ptr<MainWindow> window;
};

TEST_F(BufferWindowTest, BandsFollowTheCaptureRowsAndTheCollectionMode) {
  writeSettings("CAPTURE_XYZ=1\r\nCAPTURE_IJK=1\r\nTOGGLE_DRO=0\r\n");
  start();
  EXPECT_EQ(buffer()->headerBandHeight(), 130);
  EXPECT_EQ(buffer()->toolbar()->geometry().top(), 180);
  EXPECT_EQ(buffer()->editControl()->geometry().top(), 214);
  EXPECT_EQ(buffer()->editControl()->geometry().height(), buffer()->height() - 214);

  // A pending point shows the XYZ row at y = 5 and the IJK row one step lower.
  reply(true, false, 1.0f, 2.0f, 3.0f);
  buffer()->repaint();
  const auto rows = buffer()->lastCaptureRowsY();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], 5);
  const int w = buffer()->width();
  EXPECT_EQ(rows[1], 5 + (130 / 2 - 7000 / w) + 3000 / w);

  // Stream collection hides the capture display.
  state.settings.modes.collectionMode = CollectionMode::stream;
  buffer()->applyBufferLayout();
  EXPECT_EQ(buffer()->headerBandHeight(), 0);
  EXPECT_EQ(buffer()->toolbar()->geometry().top(), 50);
}

TEST_F(BufferWindowTest, NarrowWindowShowsOnlyTheCount) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  buffer()->repaint();
  EXPECT_TRUE(buffer()->lastStatusLine().labelDrawn);
  EXPECT_GT(buffer()->lastStatusLine().numberX, 0);
  window->resize(110, 400);
  QApplication::processEvents();
  buffer()->repaint();
  EXPECT_FALSE(buffer()->lastStatusLine().labelDrawn);
  EXPECT_EQ(buffer()->lastStatusLine().numberX, 0);
}

TEST_F(BufferWindowTest, FrontTakesBackConfirmsAndTheNextIndexFieldRenumbers) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  const QString header = text();
  reply(true, false, 1.0f, 2.0f, 3.0f);
  reply(false, false);
  reply(true, false, 4.5f, -5.0f, 6.0f);  // a second FRONT replaces the point
  reply(false, true);
  EXPECT_EQ(text(), header +
                        "0001 +0004.5000 -0005.0000 +0006.0000 +0000.0000 +0000.0000 "
                        "+0000.0000\n");
  EXPECT_EQ(buffer()->nextIndexField()->text(), "2");
  EXPECT_TRUE(state.dataBuffer.dataFileModified);

  // BACK alone, and a second BACK after a confirmation, record nothing.
  reply(false, false);
  reply(false, true);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 1u);

  // FRONT and BACK in one reply take and record the point in one step; the
  // field set to 0042 gives index 0042 and then shows 43.
  buffer()->nextIndexField()->setText("0042");
  reply(false, false);
  reply(true, true, 7.0f, 8.0f, 9.0f);
  EXPECT_TRUE(
      text().endsWith("0042 +0007.0000 +0008.0000 +0009.0000 +0000.0000 +0000.0000 "
                      "+0000.0000\n"));
  EXPECT_EQ(buffer()->nextIndexField()->text(), "43");

  // A field holding 0 or a non-number is ignored (the index never wraps).
  for (const char* field : {"0", "", "ab"}) {
    buffer()->nextIndexField()->setText(field);
    reply(false, false);
    reply(true, true);
  }
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 45u);
}

// Point 9999 is the last: the field the program sets after it stays empty
// (it holds four characters, so "10000" would read back as 1000), and the next
// point gets the limit message instead of overwriting point 1000. Reached by a
// capture and by opening a file that ends at 9999.
TEST_F(BufferWindowTest, AfterPoint9999TheFieldStaysEmptyAndTheLimitHolds) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  const QString limit = "You have reached the limit\n of 9999 points in one file.";
  buffer()->nextIndexField()->setText("9999");
  reply(false, false);
  reply(true, true, 1.0f);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 9999u);
  EXPECT_EQ(buffer()->nextIndexField()->text(), "");
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDOK, limit);
    reply(false, false);
    reply(true, true, 2.0f);
  }
  EXPECT_FALSE(text().contains("\n1000 "));
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 9999u);

  const QString path = sandbox.filePath("full.vrn");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)\r\n"
      "1000 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "9999 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n");
  file.close();
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDNO);  // the unsaved buffer is left
    window->openCommandLineFile(path);
  }
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 9999u);
  EXPECT_EQ(buffer()->nextIndexField()->text(), "");
  {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDOK, limit);
    reply(false, false);
    reply(true, true, 3.0f);
  }
  EXPECT_EQ(text().count("\n1000 "), 1);
  EXPECT_FALSE(state.dataBuffer.dataFileModified);
  // A value the operator types is still a re-measure.
  buffer()->nextIndexField()->setText("1000");
  reply(false, false);
  reply(true, true, 4.0f);
  EXPECT_TRUE(
      text().endsWith("1000 +0004.0000 +0000.0000 +0000.0000 +0000.0000 +0000.0000 "
                      "+0000.0000\n"));
}

// After FRONT the status line says which point BACK records, also with the
// capture band switched off; BACK (or a re-measure index) updates it.
TEST_F(BufferWindowTest, PendingPointIsNamedUntilBackRecordsIt) {
  writeSettings("TOGGLE_DRO=0\r\nCAPTURE_FOLLOW=0\r\nCAPTURE_XYZ=1\r\n");
  start();
  window->resize(900, 500);
  QApplication::processEvents();
  const QString shots = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
  for (const int band : {65, 0}) {
    SCOPED_TRACE(band);
    state.settings.user.captureXyz = band != 0;
    buffer()->applyBufferLayout();
    ASSERT_EQ(buffer()->headerBandHeight(), band);
    buffer()->repaint();
    EXPECT_EQ(buffer()->lastPendingNote(), "");
    const uint32_t next = state.dataBuffer.lastPointIndex + 1;
    reply(false, false);
    reply(true, false, 1.0f, 2.0f, 3.0f);
    buffer()->repaint();
    EXPECT_EQ(buffer()->lastPendingNote(), QString("Point %1 pending\nBACK records it").arg(next));
    if (!shots.isEmpty())
      buffer()->grab().save(shots + "/pending_band" + QString::number(band) + ".png");
    buffer()->nextIndexField()->setText("7");
    buffer()->repaint();
    EXPECT_EQ(buffer()->lastPendingNote(), "Point 7 pending\nBACK records it");
    reply(false, true);
    buffer()->repaint();
    EXPECT_EQ(buffer()->lastPendingNote(), "");
    EXPECT_EQ(state.dataBuffer.lastPointIndex, 7u);
  }
}

// The text control shows a horizontal scroll bar only when a line is wider.
TEST_F(BufferWindowTest, NoHorizontalScrollBarWhileEveryLineFits) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  window->resize(1100, 500);
  QApplication::processEvents();
  reply(false, false);
  reply(true, true, 1.0f);
  QApplication::processEvents();
  EXPECT_FALSE(buffer()->editControl()->horizontalScrollBar()->isVisible());
  window->resize(300, 500);
  QApplication::processEvents();
  EXPECT_TRUE(buffer()->editControl()->horizontalScrollBar()->isVisible());
}

TEST_F(BufferWindowTest, AutomaticSaveEveryFivePoints) {
  writeSettings("TOGGLE_DRO=0\r\nAUTOSAVE=5\r\n");
  start();
  const QString path = sandbox.filePath("auto.vrn");
  testsupport::ScriptedFileDialogs files;
  files.answer(path);  // the untitled file asks for its name once
  for (int n = 1; n <= 7; ++n) {
    reply(false, false);
    reply(true, true, static_cast<float>(n));
  }
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_TRUE(bytes.contains("0005 +0005.0000"));
  EXPECT_FALSE(bytes.contains("0006 "));
  EXPECT_EQ(state.dataBuffer.autoSaveMark, 5u);
  EXPECT_TRUE(state.dataBuffer.dataFileModified);  // points 6 and 7 are not saved yet
}

TEST_F(BufferWindowTest, DigitTypedElsewhereGoesToTheNextIndexField) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  QApplication::setActiveWindow(window.get());
  buffer()->editControl()->setFocus();
  buffer()->nextIndexField()->clear();
  QTest::keyClick(buffer()->editControl(), Qt::Key_5);
  EXPECT_TRUE(buffer()->nextIndexField()->hasFocus());
  EXPECT_EQ(buffer()->nextIndexField()->text(), "5");
  QTest::keyClick(buffer()->nextIndexField(), Qt::Key_7);
  EXPECT_EQ(buffer()->nextIndexField()->text(), "57");
}

TEST_F(BufferWindowTest, OutOfSpaceStopsCaptureAndClosesTheBuffer) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK,
               "Due to memory limits, only a\nlimited number of lines\ncan be "
               "displayed.");
  boxes.answer(platform::IDNO);  // the save question as the window closes
  BufferWindow* full = buffer();
  full->bufferText()->setLimit(full->bufferText()->length() + 100);
  reply(false, false);
  reply(true, true);  // one line fits
  reply(false, false);
  reply(true, true);  // the second does not
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 1u);
  ASSERT_EQ(boxes.records().size(), 2u);
  EXPECT_EQ(boxes.records()[0].caption, "ERROR");
  EXPECT_EQ(window->bufferWindow(), nullptr);
  EXPECT_EQ(state.buttons.currentButtonTarget, nullptr);
}

TEST_F(BufferWindowTest, RightClickTogglesTheReadout) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  EXPECT_EQ(window->readoutWindow(), nullptr);
  window->runCommand(res::MenuCommand::readoutOn);
  EXPECT_NE(window->readoutWindow(), nullptr);
  EXPECT_EQ(state.settings.user.readoutOn, 1);
  window->runCommand(res::MenuCommand::readoutOn);
  EXPECT_EQ(window->readoutWindow(), nullptr);
  EXPECT_EQ(state.settings.user.readoutOn, 0);

  // Without a buffer window the main window's area is free: a right click there
  // shows the readout, a second one hides it.
  ASSERT_TRUE(buffer()->requestClose());
  const QPoint free = window->rect().center();
  QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, free);
  EXPECT_NE(window->readoutWindow(), nullptr);
  QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, free);
  EXPECT_EQ(window->readoutWindow(), nullptr);
}

}  // namespace

namespace {

TEST_F(BufferWindowTest, TransButtonOpensTheTranslationDialogAfterTheSaveQuestion) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  reply(false, false);
  reply(true, true);  // a point: the buffer is modified
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDCANCEL);  // the save question refused: no dialog
  platform::clickItem(buffer()->toolbar(), 4097);
  EXPECT_EQ(boxes.records().size(), 1u);

  boxes.answer(platform::IDNO);
  testsupport::ScriptedDialogs dialogs;
  dialogs.then(testsupport::ScriptedDialogs::endWith(2));
  platform::clickItem(buffer()->toolbar(), 4097);
  EXPECT_EQ(dialogs.titles(), QStringList{"File Translation"});
}

}  // namespace

namespace {

// The file named on the command line is opened at start; a name in quotes
// keeps its quotes and names no file.
TEST_F(BufferWindowTest, CommandLineFile) {
  writeSettings("TOGGLE_DRO=0\r\n");
  start();
  const QString path = sandbox.filePath("with blank.vrn");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)\r\n"
      "0003 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "0010 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n"
      "0007 +0001.0000 +0002.0000 +0003.0000 +0000.0000 +0000.0000 +0000.0000\r\n");
  file.close();

  window->openCommandLineFile(path);
  EXPECT_TRUE(text().contains("0010 +0001.0000"));
  QLineEdit* field = buffer()->nextIndexField();
  EXPECT_EQ(field->text(), "11");
  EXPECT_EQ(field->selectedText(), "11");

  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK, "Invalid file!");
  window->openCommandLineFile("\"" + path + "\"");
  ASSERT_EQ(boxes.records().size(), 1u);
  EXPECT_EQ(boxes.records()[0].caption, "Open File");
  // The file that is open stays open.
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 10u);
  EXPECT_TRUE(text().contains("0010 +0001.0000"));
}

}  // namespace

namespace {

// A button event that arrives while a box opened by the previous event is up
// (the position requests go on meanwhile) is dropped; it must not lock the
// program up or record a point behind the box.
TEST_F(BufferWindowTest, ButtonEventDuringABoxOfTheLastOneIsDropped) {
  writeSettings("TOGGLE_DRO=0\r\nAUTOSAVE=1\r\n");
  start();
  state.dataBuffer.dataFileName = sandbox.filePath("vanished/folder/points.vrn");
  QStringList boxes;
  platform::setMessageBoxResponder([&](const platform::MessageBoxRecord& box) {
    boxes << box.text;
    reply(false, false);
    reply(true, true, 5.0f);
    return platform::IDOK;
  });
  reply(false, false);
  reply(true, true, 1.0f);  // the automatic save cannot write
  platform::setMessageBoxResponder({});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Cannot write to ")) << boxes[0].toStdString();
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 1u);
  EXPECT_FALSE(text().contains("+0005.0000"));

  // The next event after the box is taken as usual.
  state.settings.user.autoSave = 0;
  reply(false, false);
  reply(true, true, 2.0f);
  EXPECT_EQ(state.dataBuffer.lastPointIndex, 2u);
}

}  // namespace

namespace {

// A buffer window made in stream collection takes the buttons with the Single
// Point command and gives them back when it goes, like one made in single
// point: nothing stale is left in the button targets.
TEST_F(BufferWindowTest, SinglePointCommandRegistersTheBufferUntilItGoes) {
  writeSettings("TOGGLE_DRO=0\r\nDATA_COLLECTION_MODE=1\r\n");
  start();
  EXPECT_EQ(state.buttons.currentButtonTarget, nullptr);
  window->runCommand(res::MenuCommand::singlePoint);
  EXPECT_TRUE(state.buttons.isCurrent(buffer()));

  window->runCommand(res::MenuCommand::newFile);  // New
  ASSERT_NE(buffer(), nullptr);
  EXPECT_TRUE(state.buttons.isCurrent(buffer()));
  EXPECT_TRUE(state.buttons.buttonTargetStack.empty());

  EXPECT_TRUE(buffer()->requestClose());
  EXPECT_EQ(state.buttons.currentButtonTarget, nullptr);
  EXPECT_FALSE(state.buttons.captureSuspended);
}

}  // namespace

namespace {

// The digit keys work from the readout as from the main window; an open menu
// keeps its keys.
TEST_F(BufferWindowTest, DigitKeysFromTheReadoutButNotFromAnOpenMenu) {
  writeSettings("TOGGLE_DRO=1\r\n");
  start();
  ReadoutWindow* readout = window->readoutWindow();
  ASSERT_NE(readout, nullptr);
  QLineEdit* field = buffer()->nextIndexField();
  field->clear();
  readout->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == readout; }));
  QTest::keyClick(readout, Qt::Key_4);
  EXPECT_EQ(field->text(), "4");
  EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));

  QApplication::setActiveWindow(window.get());
  buffer()->editControl()->setFocus();
  field->clear();
  QMenu* fileMenu = window->menuBar()->actions().first()->menu();
  ASSERT_NE(fileMenu, nullptr);
  fileMenu->popup(window->mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fileMenu));
  QTest::keyClick(fileMenu, Qt::Key_3);
  EXPECT_EQ(field->text(), "");
  fileMenu->close();
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
