/*
 * Operates the file translation dialog as an operator would and checks its fields, its questions,
 * its result and the files it leaves. Each case queues its reactions to the dialogs, file dialogs
 * and message boxes first and then calls run(), which opens the dialog and returns its result: 1
 * after a finished translation, 2 after Cancel or a failure. The recorded requests are examined
 * afterwards. The fixture gives each case its own folder, settings file and registry store, so
 * that cases do not influence one another.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <ostream>

#include "config/settings_file.h"
#include "config/settings_record.h"
#include "files/translate_dialog.h"
#include "platform/dialog_items.h"
#include "platform/paths.h"
#include "platform/registry_key.h"
#include "platform/run_dialog.h"
#include "tests/support/scripted_responders.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

namespace box = files::translate_box;
using platform::MB_DEFBUTTON2;
using platform::MB_ICONEXCLAMATION;
using platform::MB_YESNO;
using testsupport::ScriptedDialogs;
using testsupport::ScriptedFileDialogs;
using testsupport::ScriptedMessageBoxes;

// The box shows this text followed directly by the full path, so the tests append the path to get
// the expected message.
const QString kReplace = QStringLiteral("This file already exists.\n\nReplace existing file?\n");

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because the ASSERT macros need a void function. A failure here marks the test as
// failed but leaves only this helper; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A measurement file in inches with n points.
QByteArray measurementFile(unsigned n) {
  // A and B are 90 for every point and only X changes. Up to 9999 points the index keeps four
  // digits.
  QByteArray text = "Index     X\"         Y\"         Z\"      A(deg)     B(deg)     C(deg)\r\n";
  char line[128];
  for (unsigned i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line,
                  "%04u %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f\r\n", i, i * 0.5,
                  -1.25, 3.0, 90.0, 90.0, 0.0);
    text += line;
  }
  return text;
}

// The field sends its notification as when the operator clicks into it.
void notify(QDialog& dialog, int id) {
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(platform::item(&dialog, id), &focus);
}

// Changing the row lets the dialog react as to a click in the list, which includes adapting the
// output's extension. The format must be the row number, 0 to 7.
void selectFormat(QDialog& dialog, int format) {
  qobject_cast<QListWidget*>(platform::item(&dialog, box::kFormatList))->setCurrentRow(format);
}

// Every case gets its own folder, settings file and registry store.
class TranslateDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program folder must exist before it is set, as the settings file is to be written during
    // the tests.
    ASSERT_TRUE(QDir().mkpath(programDir()));
    platform::setProgramFolderForTests(programDir());
    platform::RegistryKey::useStoreForTests(dir_.path() + "/registry.ini");
    qunsetenv("DOZAVIVI");
    // The path of the settings file is remembered once it is found. It has to be forgotten after
    // the folder, registry and environment have changed, or a case would use the path of the one
    // before.
    config::forgetSettingsFilePath();
    config::setDefaultSettings(settings_);
    // Set after the defaults, which would otherwise replace these two values. The data path is the
    // folder where Browse is expected to start.
    settings_.controller.unitFactor = 1.0;
    settings_.user.dataPath = dir_.path().toStdString();
  }
  // These overrides lie outside the fixture and would outlast it, so they are taken back here. The
  // temporary folder itself goes with dir_, which is destroyed after this.
  void TearDown() override {
    platform::setProgramFolderForTests(QString());
    platform::RegistryKey::useStoreForTests(QString());
    config::forgetSettingsFilePath();
  }

  QString programDir() const { return dir_.path() + "/program"; }
  QString path(const QString& name) const { return dir_.path() + "/" + name; }
  // The settings are passed as the fixture's own record, so a test can see afterwards, or from
  // within its reaction, what the dialog stored.
  int run(const QString& dataFileName = QString()) {
    return files::runTranslateDialog(nullptr, settings_, dataFileName);
  }

  QTemporaryDir dir_;
  SettingsRecord settings_;
};

TEST(TranslateExtension, ReplacesFromTheFirstDotOfTheLastComponentAndKeepsAnEqualOne) {
  // Dots in folder names do not count, with either kind of slash. Everything from the first dot of
  // the file name goes, so part.old.vrn becomes part.ACL. An extension equal but for its case
  // stays as typed, which matters where file names are case-sensitive.
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/data/part", ".DXF", "/data/part.DXF"},
      {"/data/part.txt", ".IGS", "/data/part.IGS"},
      {"/data/part.old.vrn", ".ACL", "/data/part.ACL"},
      {"/data/part.vrn", ".VRN", "/data/part.vrn"},  // not a part.VRN that does not exist
      {"/data/part.Dxf", ".DXF", "/data/part.Dxf"},
      {"/data/part.vrn", "", "/data/part"},
      {"/da.ta/part", ".ACL", "/da.ta/part.ACL"},
      {"C:\\da.ta\\part.vrn", ".txt", "C:\\da.ta\\part.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::withTranslateExtension(c.path, c.extension), c.expected) << c.path;
  }
  EXPECT_EQ(files::extensionOf("/da.ta/out.text"), ".text");
  EXPECT_EQ(files::extensionOf("/da.ta/out"), "");
}

TEST_F(TranslateDialogTest, OpeningTakesTheDataFileAndPreselectsTheStoredFormat) {
  struct Case {
    int format;
    const char* output;
  } cases[] = {{4, "part"}, {6, "part.IGS"}, {12, "part"}};
  // Format 4 has no extension, so the output is the bare name. The stored value 12 lies outside
  // the list and falls back to row 0. The input need not exist for the dialog to open with it.
  for (const Case& c : cases) {
    settings_.user.format = c.format;
    ScriptedDialogs dialogs;
    dialogs.then([&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "File Translation");
      auto* list = qobject_cast<QListWidget*>(platform::item(&dialog, box::kFormatList));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 8);
      EXPECT_EQ(list->item(0)->text(), "XYZ ABC");
      EXPECT_EQ(list->item(2)->text(), "XYZ IJK(out of part)");
      EXPECT_EQ(list->item(7)->text(), "ACL");
      EXPECT_EQ(list->currentRow(), c.format < 8 ? c.format : 0);
      if (c.format == 4) {
        EXPECT_EQ(list->currentItem()->text(), "SPECIAL");
      }
      EXPECT_EQ(platform::itemText(&dialog, box::kInput), path("part.vrn"));
      EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path(c.output));
      // The activity display belongs to a running translation and must not be visible before one
      // starts.
      EXPECT_FALSE(platform::item(&dialog, box::kActivity)->isVisible());
      // Each reaction has to close the dialog in the end, since run() returns only after that.
      platform::clickItem(&dialog, box::kCancel);
    });
    EXPECT_EQ(run(path("part.vrn")), 2) << c.format;
  }
}

TEST_F(TranslateDialogTest, OpensCentredOnTheMainWindow) {
  QWidget mainWindow;
  mainWindow.setGeometry(250, 300, 500, 300);
  mainWindow.show();
  // The dialog is constructed but not shown, so its place must already be set by the constructor.
  // Two pixels of difference are allowed for the rounding of the two centres.
  files::TranslateDialog dialog(&mainWindow, settings_, QString());
  const QPoint offset = dialog.frameGeometry().center() - mainWindow.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

TEST_F(TranslateDialogTest, BrowseForTheInputForcesVrnAndAsksAgainForAMissingFile) {
  writeAll(path("part.vrn"), measurementFile(2));
  writeAll(path("other.VRN"), measurementFile(2));
  settings_.user.format = 5;
  ScriptedDialogs dialogs;
  ScriptedFileDialogs files;
  ScriptedMessageBoxes boxes;
  // The answers are used in order. The missing file leads to the message and then straight to
  // another file dialog, so the first click on Browse uses two file answers and the second click
  // one, three records in all.
  files.answer(path("missing.vrn"));
  boxes.answer(platform::IDOK, path("missing.vrn") + "\nThis file does not exists.");
  files.answer(path("part.vrn"));
  files.answer(path("other"));  // the second browse: "other" becomes "other.VRN"
  dialogs.then([&](QDialog& dialog) {
    notify(dialog, box::kInput);
    platform::clickItem(&dialog, box::kBrowse);
    // The chosen part.vrn is not turned into part.VRN, as the extension differs only in case.
    EXPECT_EQ(platform::itemText(&dialog, box::kInput), path("part.vrn"));
    // The output was empty, so it is derived from the input with the extension of format 5.
    EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path("part.DXF"));
    platform::clickItem(&dialog, box::kBrowse);
    EXPECT_EQ(platform::itemText(&dialog, box::kInput), path("other.VRN"));
    EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path("part.DXF"));  // not empty: kept
    platform::clickItem(&dialog, box::kCancel);
  });
  EXPECT_EQ(run(), 2);
  ASSERT_EQ(files.records().size(), 3u);
  const platform::FileDialogRecord& record = files.records()[0];
  EXPECT_FALSE(record.save);
  EXPECT_EQ(record.request.title, "Translate");
  EXPECT_EQ(record.request.filters, QStringList{"Vrn Files(*.vrn)"});
  EXPECT_EQ(record.request.defaultExtension, "VRN");
  EXPECT_EQ(record.request.initialFolder, dir_.path());
  ASSERT_EQ(boxes.records().size(), 1u);
  EXPECT_EQ(boxes.records()[0].caption, "Input File");
  EXPECT_EQ(boxes.records()[0].flags, MB_ICONEXCLAMATION);
}

TEST_F(TranslateDialogTest, BrowseForTheOutputOffersTheFormatsFilterAndKeepsItsExtension) {
  struct Case {
    int format;
    int filterIndex;
    const char* defaultExtension;
  } cases[] = {{0, 5, ""}, {4, 5, ""}, {5, 2, "DXF"}, {6, 3, "IGS"}, {7, 4, "ACL"}};
  for (const Case& c : cases) {
    settings_.user.format = c.format;
    ScriptedDialogs dialogs;
    ScriptedFileDialogs files;
    files.answer(path("out.txt"));
    dialogs.then([&](QDialog& dialog) {
      notify(dialog, box::kOutput);
      platform::clickItem(&dialog, box::kBrowse);
      // The name the operator chose is kept as it is, even where the format has another extension,
      // such as .DXF.
      EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path("out.txt"));
      // The kept extension follows formats 0 to 4; 5 to 7 bring their own.
      selectFormat(dialog, 3);
      EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path("out.txt"));
      selectFormat(dialog, 7);
      EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path("out.ACL"));
      selectFormat(dialog, 1);
      // The extension .txt was remembered while format 7 put .ACL in its place, and it comes back
      // with a format below 5.
      EXPECT_EQ(platform::itemText(&dialog, box::kOutput), path("out.txt"));
      platform::clickItem(&dialog, box::kCancel);
    });
    EXPECT_EQ(run(), 2);
    ASSERT_EQ(files.records().size(), 1u);
    const platform::FileRequest& request = files.records()[0].request;
    EXPECT_TRUE(files.records()[0].save);
    EXPECT_EQ(request.title, "Translate");
    EXPECT_EQ(request.filters,
              (QStringList{"All Files(*.*)", "Vrn Files(*.vrn)", "Dxf Files(*.dxf)",
                           "Iges Files(*.igs)", "Acl Files(*.acl)", "Files(*.)"}));
    EXPECT_EQ(request.filterIndex, c.filterIndex) << c.format;
    EXPECT_EQ(request.defaultExtension, c.defaultExtension) << c.format;
  }
}

// Replacing is asked once: in Browse, or at OK when Browse did not ask it.
TEST_F(TranslateDialogTest, ReplacingTheOutputIsAskedOnce) {
  writeAll(path("part.vrn"), measurementFile(3));
  writeAll(path("old.DXF"), "old");
  settings_.user.format = 5;
  ScriptedDialogs dialogs;
  ScriptedFileDialogs files;
  ScriptedMessageBoxes boxes;
  // The same file is offered twice: after No the save dialog opens again, and this time the
  // replacement is accepted. The second file answer is therefore used within the same click on
  // Browse.
  files.answer(path("old.DXF"));
  boxes.answer(platform::IDNO, kReplace + path("old.DXF"));  // No: the save dialog again
  files.answer(path("old.DXF"));
  boxes.answer(platform::IDYES, kReplace + path("old.DXF"));
  dialogs.then([&](QDialog& dialog) {
    platform::setItemText(&dialog, box::kInput, path("part.vrn"));
    notify(dialog, box::kOutput);
    platform::clickItem(&dialog, box::kBrowse);
    platform::clickItem(&dialog, box::kOk);  // confirmed in Browse: no further question
  });
  EXPECT_EQ(run(), 1);
  // Two boxes, both from Browse; a question at OK would make a third.
  ASSERT_EQ(boxes.records().size(), 2u);
  EXPECT_EQ(boxes.records()[0].caption, "Output File");
  // The second button, No, is the default, so pressing Enter by accident does not replace a file.
  EXPECT_EQ(boxes.records()[0].flags, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
  EXPECT_TRUE(readAll(path("old.DXF")).startsWith("  0\r\nSECTION\r\n"));

  // A change of format resets the answer; so does a name typed by hand.
  writeAll(path("old.IGS"), "old");
  writeAll(path("typed.IGS"), "typed");
  files.answer(path("old.DXF"));
  boxes.answer(platform::IDYES, kReplace + path("old.DXF"));
  // The new format turns old.DXF into old.IGS, a different file that also exists. The Yes given
  // for old.DXF must not count for it.
  boxes.answer(platform::IDNO, kReplace + path("old.IGS"));
  boxes.answer(platform::IDNO, kReplace + path("typed.IGS"));
  dialogs.then([&](QDialog& dialog) {
    platform::setItemText(&dialog, box::kInput, path("part.vrn"));
    notify(dialog, box::kOutput);
    platform::clickItem(&dialog, box::kBrowse);
    selectFormat(dialog, 6);
    platform::clickItem(&dialog, box::kOk);
    EXPECT_TRUE(dialog.isVisible());  // No returns to the dialog
    platform::setItemText(&dialog, box::kOutput, path("typed.IGS"));
    platform::clickItem(&dialog, box::kOk);
    EXPECT_TRUE(dialog.isVisible());
    platform::clickItem(&dialog, box::kCancel);
  });
  EXPECT_EQ(run(), 2);
  // Records 0 and 1 are from the first run and 2 is the question in Browse, so 3 is the first
  // question at OK. It has another caption and no icon.
  EXPECT_EQ(boxes.records()[3].caption, "Save File");
  EXPECT_EQ(boxes.records()[3].flags, MB_YESNO | MB_DEFBUTTON2);
  EXPECT_EQ(readAll(path("old.IGS")), "old");
  EXPECT_EQ(readAll(path("typed.IGS")), "typed");
}

TEST_F(TranslateDialogTest, OkStoresTheFormatWritesTheSettingsAndUsesLongPathsWhole) {
  // Folders deep enough that both paths pass 127 characters.
  const QString folder = path(QString(60, 'a') + "/" + QString(60, 'b'));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString input = folder + "/part.vrn";
  ASSERT_GT(input.size(), 127);
  writeAll(input, measurementFile(3));
  settings_.user.format = 0;
  ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dialog) {
    platform::setItemText(&dialog, box::kOutput, QString());
    platform::clickItem(&dialog, box::kOk);  // an empty field: nothing happens
    EXPECT_TRUE(dialog.isVisible());
    // OK with an empty output must not store anything either; the format changes only when a
    // translation is really started.
    EXPECT_EQ(settings_.user.format, 0);
    selectFormat(dialog, 6);
    platform::setItemText(&dialog, box::kOutput, folder + "/part.IGS");
    platform::clickItem(&dialog, box::kOk);
  });
  EXPECT_EQ(run(input), 1);
  EXPECT_EQ(settings_.user.format, 6);
  // The chosen format is expected in the record and in the settings file, so that the next start
  // of the program can preselect it.
  EXPECT_TRUE(readAll(config::settingsFilePath()).contains("FORMAT=6\r\n"));
  const QByteArray iges = readAll(folder + "/part.IGS");
  EXPECT_TRUE(iges.startsWith("IGES file generated by MORAVEL 3D")) << iges.left(80).data();
  EXPECT_TRUE(iges.contains("116,"));
}

// Cancel, Escape and the close box stop a running translation; the dialog
// stays until the translation has stopped, then closes, and no output is left.
TEST_F(TranslateDialogTest, ARunningTranslationStopsOnCancelEscapeOrClose) {
  const QString input = path("large.vrn");
  // The file is large so that the translation is still running when the display reaches 200 and
  // the stop is made.
  writeAll(input, measurementFile(9999));
  const std::function<void(QDialog&)> stops[] = {
      [](QDialog& d) { platform::clickItem(&d, box::kCancel); },
      [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
      [](QDialog& d) { d.close(); },
  };
  int which = 0;
  for (const auto& stop : stops) {
    // The counter is raised here, so the number in the failure messages below is one higher than
    // the one in the file name.
    const QString output = path(QString("out%1.txt").arg(which++));
    ScriptedDialogs dialogs;
    ScriptedMessageBoxes boxes;  // a run stopped by the operator shows nothing
    unsigned stoppedAt = 0;
    bool openAfterStop = false, okDisabled = false;
    dialogs.then([&](QDialog& dialog) {
      platform::setItemText(&dialog, box::kOutput, output);
      QDialog* live = &dialog;
      auto* watch = new QTimer(live);
      auto* progress = qobject_cast<QLabel*>(platform::item(live, box::kProgress));
      // The pointers are copied because they are locals of the reaction; the rest is captured by
      // reference and lives in the loop body until run() has returned. The timer is a child of the
      // dialog and cannot outlast it.
      QObject::connect(watch, &QTimer::timeout, live, [&, live, watch, progress] {
        const unsigned shown = progress->text().toUInt();
        // An interval of zero makes the timer fire whenever events are processed. The test of
        // stoppedAt makes sure that the stop is made only once.
        if (stoppedAt || shown < 200) return;
        stoppedAt = shown;
        okDisabled = !platform::item(live, box::kOk)->isEnabled();
        stop(*live);
        // Read directly after the stop: the translation has not ended yet, so the dialog must
        // still be visible.
        openAfterStop = live->isVisible();
        watch->stop();
      });
      // Started before OK is clicked, since it has to be active while the points are being
      // translated.
      watch->start(0);
      platform::clickItem(&dialog, box::kOk);
    });
    EXPECT_EQ(run(input), 2) << which;
    EXPECT_GE(stoppedAt, 200u) << which;
    EXPECT_TRUE(okDisabled);
    EXPECT_TRUE(openAfterStop) << which;
    EXPECT_LT(stoppedAt, 9999u) << which;
    EXPECT_FALSE(QFile::exists(output)) << which;
    EXPECT_TRUE(boxes.records().empty());
  }
  // Not running, Escape is Cancel.
  ScriptedDialogs dialogs;
  dialogs.then([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_EQ(run(input), 2);
}

TEST_F(TranslateDialogTest, AclAsksThePartNumber) {
  writeAll(path("part.vrn"), measurementFile(2));
  settings_.user.format = 7;
  struct Case {
    bool entered;
    const char* start;
  } cases[] = {{true, "PARTNO P-100\r\nGOTO/"}, {false, "GOTO/"}};
  for (const Case& c : cases) {
    // The output of the case before is deleted; otherwise OK would ask whether to replace it.
    QFile::remove(path("part.ACL"));
    ScriptedDialogs dialogs;
    int maxLength = 0;
    // The first reaction starts the translation, the second serves the part number dialog that it
    // opens.
    dialogs.then(ScriptedDialogs::click(box::kOk));
    dialogs.then([&](QDialog& dialog) {
      auto* field = qobject_cast<QLineEdit*>(platform::item(&dialog, 1140));
      ASSERT_NE(field, nullptr);
      maxLength = field->maxLength();
      field->setText("P-100");
      // Item 1 confirms the part number and 2 cancels it. Cancelling does not stop the
      // translation: the result is still 1, and only the PARTNO line is left out.
      platform::clickItem(&dialog, c.entered ? 1 : 2);
    });
    EXPECT_EQ(run(path("part.vrn")), 1);
    EXPECT_EQ(dialogs.titles(), (QStringList{"File Translation", "Part Number"}));
    EXPECT_EQ(maxLength, 63);
    const QByteArray acl = readAll(path("part.ACL"));
    EXPECT_TRUE(acl.startsWith(c.start)) << acl.left(40).data();
    EXPECT_TRUE(acl.endsWith("END\r\nFINI\r\n"));
  }
}

TEST_F(TranslateDialogTest, AFailedTranslationShowsItsMessageAndCloses) {
  writeAll(path("part.vrn"), measurementFile(2));
  struct Case {
    // A missing input typed by hand is noticed only when the translation starts, unlike one chosen
    // in Browse. The other case has a good input but an output folder that does not exist.
    QString input, output, text, caption;
  } cases[] = {
      {path("missing.vrn"), path("out.txt"), "Error reading " + path("missing.vrn") + ".",
       "KelmArm"},
      {path("part.vrn"), path("no/such/out.txt"),
       "Cannot write to " + path("no/such/out.txt") + ".", "KelmArm"},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDOK, c.text);
    dialogs.then([&](QDialog& dialog) {
      platform::setItemText(&dialog, box::kInput, c.input);
      platform::setItemText(&dialog, box::kOutput, c.output);
      platform::clickItem(&dialog, box::kOk);
    });
    // After the message is acknowledged the dialog closes by itself with the same result as
    // Cancel; the reaction makes no further click.
    EXPECT_EQ(run(), 2);
    ASSERT_EQ(boxes.records().size(), 1u);
    EXPECT_EQ(boxes.records()[0].caption, c.caption);
    // Only the bits for the icon are compared, so the choice of buttons is left open.
    EXPECT_EQ(boxes.records()[0].flags & 0xF0u, MB_ICONEXCLAMATION);
    EXPECT_FALSE(QFile::exists(c.output));
  }
}

}  // namespace
