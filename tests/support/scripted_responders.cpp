/*
 * Plays the person at the screen during a test. Each constructor hands the platform a callback
 * bound to the object, and the matching destructor takes it away again and reports what was queued
 * but not used. The test queues answers first; when the program then opens a box or dialog, the
 * callback records it and consumes the front of the queue, so answers are given strictly in the
 * order they were queued. With an empty queue the callback records a failure and still answers,
 * which lets the program run on instead of waiting.
 */
#include "tests/support/scripted_responders.h"

#include "platform/dialog_items.h"
#include "platform/run_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// The answer a person closing the box would give: Cancel where there is one,
// otherwise the first button.
int closeAnswer(unsigned flags) {
  // Only the low four bits choose the case; flags combined above them are masked off first.
  switch (flags & 0xFu) {
    case platform::MB_OKCANCEL:
    case platform::MB_YESNOCANCEL:
    case platform::MB_RETRYCANCEL:
      return platform::IDCANCEL;
    case platform::MB_ABORTRETRYIGNORE:
      return platform::IDABORT;
    // A yes/no box has no Cancel, so it gets the refusal.
    case platform::MB_YESNO:
      return platform::IDNO;
    default:
      return platform::IDOK;
  }
}

}  // namespace

ScriptedMessageBoxes::ScriptedMessageBoxes() {
  platform::setMessageBoxResponder(
      [this](const platform::MessageBoxRecord& record) { return respond(record); });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
  platform::setMessageBoxResponder({});
  if (!allowUnused_ && !answers_.empty()) {
    ADD_FAILURE() << answers_.size() << " scripted message box answer(s) unused; next expected: \""
                  << answers_.front().expectedText.toStdString() << "\"";
  }
}

void ScriptedMessageBoxes::answer(int answer, const QString& expectedText) {
  answers_.push_back({answer, expectedText});
}

QStringList ScriptedMessageBoxes::texts() const {
  QStringList out;
  for (const auto& record : records_) out << record.text;
  return out;
}

int ScriptedMessageBoxes::respond(const platform::MessageBoxRecord& record) {
  records_.push_back(record);
  if (answers_.empty()) {
    ADD_FAILURE() << "unscripted message box: \"" << record.text.toStdString() << "\" caption \""
                  << record.caption.toStdString() << "\" flags 0x" << std::hex << record.flags;
    return closeAnswer(record.flags);
  }
  // Copied out before the pop destroys the front element.
  const Answer next = answers_.front();
  answers_.pop_front();
  // A null text skips the check, while an empty but non-null one demands an empty box text. The
  // mismatch is only recorded, so the scripted answer is given either way.
  if (!next.expectedText.isNull()) {
    EXPECT_EQ(record.text.toStdString(), next.expectedText.toStdString());
  }
  return next.answer;
}

ScriptedDialogs::ScriptedDialogs() {
  platform::setDialogResponder([this](QDialog& dialog) { respond(dialog); });
}

ScriptedDialogs::~ScriptedDialogs() {
  platform::setDialogResponder({});
  if (!steps_.empty()) ADD_FAILURE() << steps_.size() << " scripted dialog step(s) unused";
}

void ScriptedDialogs::then(Step step) {
  steps_.push_back(std::move(step));
}

ScriptedDialogs::Step ScriptedDialogs::endWith(int result) {
  return [result](QDialog& dialog) { platform::endDialog(dialog, result); };
}

ScriptedDialogs::Step ScriptedDialogs::click(int controlId) {
  return [controlId](QDialog& dialog) {
    EXPECT_NE(platform::item(&dialog, controlId), nullptr) << "no control " << controlId;
    platform::clickItem(&dialog, controlId);
  };
}

void ScriptedDialogs::respond(QDialog& dialog) {
  titles_ << dialog.windowTitle();
  // Becomes null if the step destroys the dialog, so the checks below do not touch a dead object.
  QPointer<QDialog> guard(&dialog);
  if (steps_.empty()) {
    ADD_FAILURE() << "unscripted dialog \"" << dialog.windowTitle().toStdString() << "\"";
    platform::endDialog(dialog, 2);
    return;
  }
  // Taken off the queue before it runs: a step that opens another dialog re-enters this method,
  // which must then find the following step in front.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  step(dialog);
  if (guard && guard->isVisible()) {
    const QString title = guard->windowTitle();
    const int limit = watchdogMs_;
    // With the dialog as context object, Qt drops the call if the dialog is destroyed first. The
    // lambda copies the title and the limit and does not use this, so it does not need the script
    // to be alive, and a later setWatchdog leaves it unchanged.
    QTimer::singleShot(limit, guard.data(), [guard, title, limit] {
      if (!guard || !guard->isVisible()) return;
      ADD_FAILURE() << "dialog \"" << title.toStdString() << "\" still open " << limit
                    << " ms after its step";
      platform::endDialog(*guard, 2);
    });
  }
}

ScriptedFileDialogs::ScriptedFileDialogs() {
  platform::setFileDialogResponder(
      [this](const platform::FileDialogRecord& record) { return respond(record); });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
  platform::setFileDialogResponder({});
  if (!answers_.empty())
    ADD_FAILURE() << answers_.size() << " scripted file dialog answer(s) unused";
}

void ScriptedFileDialogs::answer(std::optional<QString> path) {
  answers_.push_back(std::move(path));
}

std::optional<QString> ScriptedFileDialogs::respond(const platform::FileDialogRecord& record) {
  records_.push_back(record);
  if (answers_.empty()) {
    ADD_FAILURE() << "unscripted " << (record.save ? "save" : "open") << " dialog \""
                  << record.request.title.toStdString() << "\"";
    return std::nullopt;
  }
  // Both values are read before the pop, and the path only when there is one.
  const bool cancelled = !answers_.front().has_value();
  const QString path = cancelled ? QString() : *answers_.front();
  answers_.pop_front();
  if (cancelled) return std::nullopt;
  return path;
}

}  // namespace testsupport
