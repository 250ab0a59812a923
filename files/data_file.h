// The measurement file held in the data buffer: its state, the open, save and
// save-as flows with their questions, compaction, the point limit, the Next
// Index field's rule, remarks, deletion requests and automatic saving.
//
// The buffer window and the main window provide a DataFileHost; DataFile does
// the rest through it, through the buffer's BufferText and through platform::
// message boxes and file dialogs.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "files/buffer_text.h"
#include "files/capture_journal.h"
#include "files/data_file_lines.h"

class QWidget;
struct SettingsRecord;

namespace files {

// The state of the one open data file.
struct DataBufferState {
  uint32_t lastPointIndex = 0;  // highest point index in use; the next point gets one more
  bool dataFileModified = false;
  QString dataFileName;       // full path; empty while untitled
  uint32_t autoSaveMark = 0;  // lastPointIndex at the last automatic save
};

// What the windows around the buffer provide.
class DataFileHost {
 public:
  virtual ~DataFileHost() = default;

  // The buffer window's text, or null when no buffer window exists.
  virtual BufferText* bufferText() = 0;
  // Asks the buffer window to close as the operator would (its close request
  // asks confirmSaveChanges); false when the window stays. True when none exists.
  virtual bool closeBufferWindow() = 0;
  // Creates a new, empty buffer window; null when creation failed. The data
  // buffer state is reset by DataFile afterwards.
  virtual BufferText* createBufferWindow() = 0;

  // Owner of the message boxes and file dialogs.
  virtual QWidget* dialogOwner() { return nullptr; }
  // The buffer window's caption and the main window's title follow the file.
  virtual void setBufferCaption(const QString& /*caption*/) {}
  virtual void refreshTitle() {}
  // The Next Index field shows value ("%u").
  virtual void setNextIndexField(uint32_t /*value*/) {}
  // The arm buttons are held off the buffer around a dialog: in single-point
  // collection the buffer window leaves the button targets (only when it is
  // the current target) and comes back after; in stream and locked-plane
  // collection capture is suspended.
  virtual void holdButtonsOff() {}
  virtual void restoreButtons() {}
  // During a certification test, the running test's report goes into the buffer.
  virtual void appendTestReport() {}
  // The operator chose the unit of a file just opened: the controller changes
  // to it through the settings-apply step.
  virtual void useUnits(bool /*millimetres*/) {}
  // Every point stream or locked-plane capture has queued is put into the
  // buffer now: called before the buffer is asked about, saved, compacted or
  // written, so no point lands after the buffer was saved or closed.
  virtual void drainCapture() {}
};

// The question asked before points of one unit go into a file of the other.
inline constexpr const char* kMixUnitsQuestion = "Do you wish to mix units\nin the same file?";

// The result of recording a point.
enum class PointResult { Appended, LimitReached, OutOfSpace, NoBuffer };

class DataFile {
 public:
  DataFile(DataBufferState& state, SettingsRecord& settings, DataFileHost& host);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  DataBufferState& state() { return state_; }

  // A new buffer window starts a new, untitled file.
  void resetState();

  // Inserts text at the start of the buffer's last line. False when there is
  // no buffer or the text control is out of space.
  bool appendBufferText(const QString& text);
  // Every confirmed text goes into the buffer here: it is written to the
  // capture journal first (when journalling), then inserted as
  // insertAtLastLine does.
  bool insertConfirmed(BufferText& buffer, const QString& text);

  // The program journals its captures from here on; with offerUntitled, a
  // journal left by an untitled session is offered back.
  void startJournal(bool offerUntitled);
  // A journal of the buffer's file (or of the untitled buffer) with lines
  // the file lacks: the operator is asked to put them back. Declined, it is
  // kept aside under a new name. True when lines were restored.
  bool offerJournalRestore();
  CaptureJournal& journal() { return journal_; }

  // The open, save and close flows. Each answers whether it succeeded (for
  // confirmSaveChanges: whether the caller may go on).
  bool openDataFile(const std::optional<QString>& path = std::nullopt);
  bool confirmSaveChanges();
  bool saveDataFile();
  bool saveDataFileAs();
  bool writeDataFile();
  bool compactDataBuffer();
  // File > New: closes the buffer window (which may refuse), creates a new one
  // with its header line and sets the Next Index field to 1.
  bool newDataFile();

  // The Next Index field read at a capture: a number 1..9999 other than
  // lastPointIndex + 1 makes it the next index. True when the index changed
  // (the buffer window repaints).
  bool applyNextIndexField(const QString& fieldText);
  // Appends a point line (preceded by a remark line for the point when remark
  // is not null) with index lastPointIndex + 1. At the point limit the 9999
  // message is shown and nothing is appended.
  PointResult appendPoint(const PointValues& values, const QString& remark = QString());
  // Automatic saving after a capture appended its point; true when it saved.
  bool autoSaveIfDue();
  // The Remark dialog's OK: a remark for the index in the Next Index field
  // (9999 without a field or a number in it).
  bool appendRemark(const QString& text, const std::optional<QString>& nextIndexField);
  // The Delete Point dialog's OK: deletion lines for the entry, then compaction.
  // True when at least one line was appended.
  bool deletePoints(const QString& entry);
  // After a unit or option-port change: an untouched buffer (not modified, no
  // point) gets the header for the current settings as its first line.
  bool refreshHeaderLine();

  // The caption of the buffer window for the current file.
  QString bufferCaption() const;

 private:
  bool withButtonsHeldOff(bool (DataFile::*call)());
  void startNewBuffer(BufferText* text);
  bool refuseOpen(const QString& text, const QString& caption);
  bool askNothingChanged();
  void updateDataPath();
  bool inTest() const;
  QString journalUnit() const;
  void reportJournalFailure();

  DataBufferState& state_;
  SettingsRecord& settings_;
  DataFileHost& host_;
  bool autoSaving_ = false;
  CaptureJournal journal_;
  // The operator chose not to save the buffer's changes: a normal exit then
  // takes the journal with it.
  bool discardAgreed_ = false;
  bool journalFailureShown_ = false;
};

// The name with the extension ".VRN": from the first "." of the last path
// component on, the text becomes ".VRN" (appended when there is none). A name
// whose extension already equals ".VRN" ignoring case is kept as it is.
QString withVrnExtension(const QString& path);

// The point indexes a Delete Point entry names, in the order of the lines.
std::vector<uint32_t> deletePointIndexes(const QString& entry);

}  // namespace files
