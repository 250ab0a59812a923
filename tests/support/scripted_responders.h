// Scripted answers for the platform's message boxes, modal dialogs and file
// dialogs. Each script installs its responder for its lifetime, records what
// the program showed and answers from a queue; anything shown that the script
// did not expect fails the running test (and is answered so the test goes on).
//
//   testsupport::ScriptedMessageBoxes boxes;
//   boxes.answer(platform::IDYES);                  // next box: Yes
//   boxes.answer(platform::IDNO, "Reset?");         // and the text it must show
//   runTheProcedure();
//   EXPECT_EQ(boxes.records()[0].caption, "KelmArm");
#pragma once

#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;

namespace testsupport {

class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes();
  // Fails the test when scripted answers are left over (a box that was
  // expected never came).
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // Queues the answer to the next box; a non-null expectedText must equal the
  // box's text exactly.
  void answer(int answer, const QString& expectedText = QString());

  const std::vector<platform::MessageBoxRecord>& records() const { return records_; }
  QStringList texts() const;
  std::size_t pending() const { return answers_.size(); }
  // Leftover answers are not an error after this.
  void allowUnused() { allowUnused_ = true; }

 private:
  int respond(const platform::MessageBoxRecord& record);

  struct Answer {
    int answer;
    QString expectedText;
  };
  std::deque<Answer> answers_;
  std::vector<platform::MessageBoxRecord> records_;
  bool allowUnused_ = false;
};

class ScriptedDialogs {
 public:
  using Step = std::function<void(QDialog&)>;

  ScriptedDialogs();
  // Fails the test when steps are left over.
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // Queues the step for the next dialog shown through platform::runDialog.
  // A step acts on the live dialog and usually ends it; one that leaves the
  // dialog open is given watchdogMs to finish (the dialog may be waiting for
  // replies), after which the test fails and the dialog ends with Cancel (2).
  void then(Step step);

  // Steps for the common cases.
  static Step endWith(int result);
  static Step click(int controlId);

  // The windowTitle() of every dialog shown, in order.
  const QStringList& titles() const { return titles_; }
  std::size_t pending() const { return steps_.size(); }
  void setWatchdog(int milliseconds) { watchdogMs_ = milliseconds; }

 private:
  void respond(QDialog& dialog);

  std::deque<Step> steps_;
  QStringList titles_;
  int watchdogMs_ = 30000;
};

class ScriptedFileDialogs {
 public:
  ScriptedFileDialogs();
  // Fails the test when answers are left over.
  ~ScriptedFileDialogs();
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  // Queues the path chosen in the next dialog; std::nullopt is Cancel.
  void answer(std::optional<QString> path);

  const std::vector<platform::FileDialogRecord>& records() const { return records_; }

 private:
  std::optional<QString> respond(const platform::FileDialogRecord& record);

  std::deque<std::optional<QString>> answers_;
  std::vector<platform::FileDialogRecord> records_;
};

}  // namespace testsupport
