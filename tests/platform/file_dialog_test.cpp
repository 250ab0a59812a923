/*
 * Tests the open and save dialogs in two ways: with a scripted responder that answers in place of
 * a dialog, and on the real QFileDialog. The real one blocks its caller in an event loop, so
 * whenShown() must be called first to queue the steps that run inside that loop. Those steps find
 * the dialog among the top-level windows, work its inner widgets by their object names and close
 * it, after which the call returns the chosen path or nothing.
 */
#include "platform/file_dialog.h"
#include "tests/support/scripted_responders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

FileRequest dataFileRequest(const QString& folder) {
  FileRequest request;
  request.title = "Open Data File";
  request.filters = {"Data Files (*.vrn)", "All Files (*.*)"};
  request.initialFolder = folder;
  request.defaultExtension = "vrn";
  return request;
}

QFileDialog* shownFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// The names the dialog lists, once it has read the folder.
QSet<QString> listedNames(QFileDialog& dialog, int expectedCount) {
  // "listView" and "fileNameEdit" are object names inside Qt's own widget dialog; a native desktop
  // dialog would have no such children.
  auto* view = dialog.findChild<QListView*>("listView");
  if (!view) return {};
  // Qt's file system model reads the folder in the background, so the rows are collected afresh at
  // every poll, below the view's current root.
  const auto names = [view] {
    QSet<QString> out;
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      out << model->index(row, 0, view->rootIndex()).data().toString();
    }
    return out;
  };
  (void)QTest::qWaitFor([&] { return names().size() == expectedCount; }, 5000);
  // A timeout is not reported here: whatever is listed goes back, and the caller's comparison then
  // shows the names that differ.
  return names();
}

// Types into the focused file name field as the operator does (selectFile()
// leaves a focused field alone; a typed name replaces the listed selection).
void typeName(QFileDialog& dialog, const QString& name) {
  // A failed assertion leaves only this helper; the caller's steps go on.
  auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  QApplication::setActiveWindow(&dialog);
  field->setFocus();
  field->setText(name);
}

// Runs `drive` on the real dialog once it is shown; a dialog still open after
// it (for instance one asking its own question) is closed and fails the test.
void whenShown(std::function<void(QFileDialog&)> drive) {
  // The function is copied into the timer because whenShown() returns before the timer fires. What
  // it captures by reference must live until the dialog call has returned.
  QTimer::singleShot(0, [drive] {
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    drive(*dialog);
    // The two seconds count from the end of the steps, and the timer looks at whatever modal
    // widget is active by then.
    QTimer::singleShot(2000, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "still open: " << modal->metaObject()->className();
        modal->close();
        // Closing a question on top leaves the file dialog below it open; rejecting that too lets
        // the blocked call return.
        if (QFileDialog* d = shownFileDialog()) d->reject();
      }
    });
  });
}

}  // namespace

TEST(FileDialog, ResponderSeesTheWholeRequestAndAnswers) {
  testsupport::ScriptedFileDialogs files;
  files.answer(QString("/data/part.vrn"));
  // An empty answer stands for a cancelled dialog.
  files.answer(std::nullopt);
  FileRequest request = dataFileRequest("/data");
  request.initialName = "part.vrn";
  EXPECT_EQ(openFile(nullptr, request), std::optional<QString>("/data/part.vrn"));
  request.title = "Save Data File";
  EXPECT_EQ(saveFile(nullptr, request), std::nullopt);
  ASSERT_EQ(files.records().size(), 2u);
  EXPECT_FALSE(files.records()[0].save);
  EXPECT_TRUE(files.records()[1].save);
  EXPECT_EQ(files.records()[1].request.title, "Save Data File");
  EXPECT_EQ(files.records()[0].request.filters, request.filters);
  EXPECT_EQ(files.records()[0].request.initialName, "part.vrn");
  EXPECT_EQ(files.records()[0].request.defaultExtension, "vrn");
}

TEST(FileDialog, OpenListsDataFilesInAnyCaseAndAllFilesIncludesNamesWithoutADot) {
  QTemporaryDir dir;
  for (const char* name : {"part.vrn", "OLD.VRN", "notes.txt", "README"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  FileRequest request = dataFileRequest(dir.path());
  whenShown([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Open Data File");
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // "OLD.VRN" must match *.vrn although file names on Linux are case sensitive.
    EXPECT_EQ(listedNames(dialog, 2), QSet<QString>({"part.vrn", "OLD.VRN"}));
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    // Taken as a plain glob, *.* would drop "README", which has no dot; all four files have to
    // appear.
    EXPECT_EQ(listedNames(dialog, 4),
              QSet<QString>({"part.vrn", "OLD.VRN", "notes.txt", "README"}));
    typeName(dialog, "OLD.VRN");
    // QFileDialog declares accept() protected while QDialog has it public; the cast gives access
    // and the virtual call still runs the file dialog's version.
    static_cast<QDialog&>(dialog).accept();
  });
  const auto chosen = openFile(nullptr, request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QFileInfo(*chosen).fileName(), "OLD.VRN");

  whenShown([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(openFile(nullptr, request), std::nullopt);
}

TEST(FileDialog, SaveNeverAsksItsOwnOverwriteQuestionAndAddsTheDefaultExtension) {
  QTemporaryDir dir;
  {
    QFile existing(dir.filePath("part.vrn"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  FileRequest request = dataFileRequest(dir.path());
  request.title = "Save Data File";
  request.initialName = "part.vrn";
  // Without this the request would be for an existing file, and the new name "second" further down
  // could not be accepted.
  request.mustExist = false;

  whenShown([](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "part.vrn");
    static_cast<QDialog&>(dialog).accept();  // the file exists: no question, the path comes back
  });
  auto chosen = saveFile(nullptr, request);
  ASSERT_TRUE(chosen.has_value());
  // Canonical paths are compared so that a link in the temporary folder's own path makes no
  // difference.
  EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(),
            QFileInfo(dir.filePath("part.vrn")).canonicalFilePath());

  whenShown([](QFileDialog& dialog) {
    typeName(dialog, "second");
    static_cast<QDialog&>(dialog).accept();
  });
  chosen = saveFile(nullptr, request);
  ASSERT_TRUE(chosen.has_value());
  // The typed "second" has no suffix, so the request's "vrn" is added; "part.vrn" above came back
  // unchanged.
  EXPECT_EQ(QFileInfo(*chosen).fileName(), "second.vrn");
}
