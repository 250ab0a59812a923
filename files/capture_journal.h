// The capture journal: every text confirmed into the data buffer (points,
// stream and locked-plane batches, remarks, deletion lines) is written to a
// plain-text file and flushed to the disk before the buffer shows it, so a
// program that is killed or loses power keeps the points the operator saw.
// A save that succeeds clears it; the next start (untitled buffer) or the next
// Open of the file offers what it holds back. The format is in
// docs/capture-journal.md.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace files {

// The journal of a measurement file: "<file>.journal" beside it; for an
// untitled buffer "untitled.journal" in the program's writable folder.
QString journalPathFor(const QString& dataFileName);

// What the file looked like when a journal was begun: a file changed since
// (a save that landed just before the journal could be cleared) already holds
// the journal's lines.
struct JournalBase {
  qint64 size = -1;      // -1: no file (untitled, or not yet written)
  qint64 modified = -1;  // milliseconds since the epoch
  bool operator==(const JournalBase&) const = default;
};
JournalBase journalBaseOf(const QString& dataFileName);

// A journal read back.
struct JournalContents {
  QString dataFileName;  // empty for an untitled buffer
  QString unit;          // "mm" or "inch"
  JournalBase base;
  QString text;                 // the confirmed text, '\n' line ends, whole lines only
  int points = 0;               // point lines in text
  uint32_t lastPointIndex = 0;  // index of the last point line (0: none)
};

// Reads a journal; nothing when there is none or it is not one of ours.
std::optional<JournalContents> readJournal(const QString& path);

// True for a journal cut while its header was being written (a kill between
// creating the file and its first flush): it cannot hold a point yet.
bool isCutJournalHeader(const QString& path);

class CaptureJournal {
 public:
  CaptureJournal() = default;
  ~CaptureJournal();
  CaptureJournal(const CaptureJournal&) = delete;
  CaptureJournal& operator=(const CaptureJournal&) = delete;

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

  // The buffer now holds dataFileName (empty: untitled) as it is on the disk.
  // This session's journal of the buffer before goes (it was saved or the
  // operator discarded it); the new one is written at the first record.
  void begin(const QString& dataFileName, const QString& unit);
  // Takes over the journal file as it is (its lines were restored into the
  // buffer): records are appended to it.
  void adopt(const QString& dataFileName, const QString& unit);
  // Appends text and flushes it to the disk. False when it could not be
  // written.
  bool record(const QString& text);
  // The buffer was saved or discarded: this session's journal file goes.
  void discard();

  // The journal file in use (or to be used at the first record).
  QString path() const { return path_; }
  // A record failed since the last begin.
  bool failed() const { return failed_; }

 private:
  bool openFile();
  void closeFile();

  bool enabled_ = false;
  QString path_;
  QString dataFileName_;
  QString unit_;
  JournalBase base_;
  int fd_ = -1;
  bool failed_ = false;
};

// Moves a journal out of the way under a new name beside it; the new name,
// or an empty string when it could not be moved.
QString setJournalAside(const QString& path, const QString& why);

}  // namespace files
