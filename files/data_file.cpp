/*
 * Runs the life of the measurement file held in the data buffer, from creating or opening it
 * through capturing points to compacting and saving. The flows share state_, which holds the name,
 * the highest point index and the modified flag, and they reach the windows through host_.
 * Captured text passes through insertConfirmed, which writes the journal before the buffer, so a
 * killed session can be offered back later. Saves end in writeDataFile, which compacts, writes,
 * and then clears the modified flag and begins the journal again. The saving and closing flows
 * drain queued captures first, so that the modified flag counts them.
 */
#include "files/data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <new>

#include "config/settings_file.h"
#include "config/settings_record.h"
#include "files/data_compaction.h"
#include "files/data_file_reader.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "resources/string_table.h"

namespace files {

using namespace platform;

namespace {

const QString kOpenCaption = QStringLiteral("Open File");
const QString kSaveCaption = QStringLiteral("Save File");
const QString kVrnFilter = QStringLiteral("Vrn Files(*.vrn)");
const QString kAllFilter = QStringLiteral("All Files(*.*)");
constexpr qsizetype kNextIndexFieldChars = 10;
constexpr qsizetype kRemarkChars = 75;
constexpr qsizetype kDeleteEntryChars = 64;

QString latin1(const char* text) {
  return QString::fromLatin1(text);
}

// Where the open and save dialogs start: the folder of the last saved file,
// or the user's documents folder before any was saved (the program's current
// folder means nothing to the operator).
QString dialogFolder(const SettingsRecord& settings) {
  const QString dataPath = latin1(settings.user.dataPath.c_str());
  if (!dataPath.isEmpty()) return dataPath;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The unit a header line names in its X column: `X"` for inch, "Xmm" for
// millimetres; nothing for a header of another form.
std::optional<bool> headerMillimetres(QStringView text) {
  // Without a line break indexOf gives -1, and left(-1) takes the whole view, so a bare line from
  // headerLineFor is read as well as a full file text.
  const QStringView header = text.left(text.indexOf(u'\n'));
  if (!header.startsWith(u"Index ")) return std::nullopt;
  // The search is case-sensitive, so the small x in "Index" is not taken for the column name.
  const qsizetype x = header.indexOf(u'X');
  if (x < 0) return std::nullopt;
  if (header.mid(x, 3) == u"Xmm") return true;
  if (header.mid(x, 2) == u"X\"") return false;
  return std::nullopt;
}

}  // namespace

DataFile::DataFile(DataBufferState& state, SettingsRecord& settings, DataFileHost& host)
    : state_(state), settings_(settings), host_(host) {}

DataFile::~DataFile() {
  // A normal end with points the operator did not decide about (a forced
  // session end) keeps the journal for the next start; killed, nothing runs.
  if (state_.dataFileModified && !discardAgreed_) return;
  journal_.discard();
}

QString DataFile::journalUnit() const {
  return isMillimetres(settings_.controller.unitFactor) ? QStringLiteral("mm")
                                                        : QStringLiteral("inch");
}

// Replacing the whole state also puts autoSaveMark back to 0, together with the name, the modified
// flag and the point index.
void DataFile::resetState() {
  state_ = DataBufferState{};
}

bool DataFile::inTest() const {
  return settings_.modes.certificationMode != CertificationMode::none;
}

QString DataFile::bufferCaption() const {
  if (state_.dataFileName.isEmpty()) return res::loadText(res::text::untitledBufferTitle);
  return QStringLiteral("Data File - ") + state_.dataFileName;
}

bool DataFile::appendBufferText(const QString& text) {
  BufferText* buffer = host_.bufferText();
  return buffer && insertConfirmed(*buffer, text);
}

// The size test, the journal and the buffer all use the same normalised text, so what is
// journalled is what gets inserted. Journalling comes first so that a program killed between the
// two steps still has the point on disk. A journal failure is reported, but the insertion goes on.
bool DataFile::insertConfirmed(BufferText& buffer, const QString& text) {
  const QString normalised = withNewlines(text);
  // Text that will not fit is not shown, so it is not journalled either.
  if (buffer.length() + normalised.size() <= buffer.limit() && !journal_.record(normalised))
    reportJournalFailure();
  // New text cancels an earlier agreement to drop the changes; otherwise the destructor would
  // discard the journal of points the operator was not asked about.
  discardAgreed_ = false;
  return buffer.insertAtLastLine(normalised);
}

void DataFile::reportJournalFailure() {
  if (journalFailureShown_) return;
  // Set before the box opens, so another failed record while it is showing returns above instead
  // of opening a second box.
  journalFailureShown_ = true;
  host_.holdButtonsOff();
  messageBox(host_.dialogOwner(),
             QStringLiteral("The capture journal cannot be written:\n") + journal_.path() +
                 QStringLiteral("\n\nPoints are still taken; save the file to keep them."),
             res::caption(), MB_OK | MB_ICONEXCLAMATION);
  host_.restoreButtons();
}

void DataFile::startJournal(bool offerUntitled) {
  // Enabling comes first because offerJournalRestore returns at once while the journal is not
  // enabled.
  journal_.setEnabled(true);
  journal_.begin(state_.dataFileName, journalUnit());
  if (offerUntitled) offerJournalRestore();
}

// Looks for a journal under the current file name, and asks the operator only when it is readable,
// holds text, and was begun on the file as it now stands. It relies on state_.dataFileName being
// set already, so openDataFile calls it last.
bool DataFile::offerJournalRestore() {
  BufferText* buffer = host_.bufferText();
  if (!journal_.enabled() || !buffer) return false;
  const QString path = journalPathFor(state_.dataFileName);
  const std::optional<JournalContents> contents = readJournal(path);
  if (!contents) {
    // Killed before its header was flushed: nothing was captured under it.
    if (isCutJournalHeader(path)) QFile::remove(path);
    return false;
  }
  if (contents->text.isEmpty()) {
    // Only the header: nothing was captured under it.
    QFile::remove(path);
    return false;
  }
  if (contents->base != journalBaseOf(state_.dataFileName)) {
    // The file was written after the journal was begun (a save that landed
    // just before its journal could be cleared): its lines are in the file.
    setJournalAside(path, QStringLiteral("superseded"));
    return false;
  }
  const QString name = state_.dataFileName.isEmpty() ? res::loadText(res::text::untitledBufferTitle)
                                                     : state_.dataFileName;
  host_.holdButtonsOff();
  const int answer =
      messageBox(host_.dialogOwner(),
                 name + QStringLiteral(":\nrecovered %1 points from an unsaved session.\n\n"
                                       "Put them back into the buffer?")
                            .arg(contents->points),
                 res::caption(), MB_YESNO | MB_ICONQUESTION);
  bool restored = false;
  // The text goes straight to insertAtLastLine, not through insertConfirmed, because these lines
  // come from the journal and would be recorded twice. When the insertion fails, the else branch
  // keeps the journal aside just as after a No.
  if (answer == IDYES && buffer->insertAtLastLine(contents->text)) {
    // A journal without a point index, such as one holding remarks, leaves the index already in
    // the state.
    if (contents->lastPointIndex > 0) state_.lastPointIndex = contents->lastPointIndex;
    state_.dataFileModified = true;
    journal_.adopt(state_.dataFileName, journalUnit());
    // The field stops at one past the limit: after point 9999 it shows 10000, which
    // applyNextIndexField refuses and which appendPoint answers with LimitReached.
    host_.setNextIndexField(std::min(state_.lastPointIndex + 1, kMaxPointIndex + 1));
    host_.refreshTitle();
    restored = true;
  } else {
    const QString aside = setJournalAside(path, QStringLiteral("declined"));
    messageBox(host_.dialogOwner(),
               QStringLiteral("The unsaved points were kept in\n") +
                   (aside.isEmpty() ? path : aside) + QLatin1Char('.'),
               res::caption(), MB_OK | MB_ICONINFORMATION);
  }
  host_.restoreButtons();
  return restored;
}

// The state is reset first because bufferCaption reads the name from it. The header is inserted
// directly, so it is not journalled and the buffer still counts as unmodified, which lets
// refreshHeaderLine replace it after a unit change. A null header leaves the buffer without a
// first line.
void DataFile::startNewBuffer(BufferText* text) {
  resetState();
  journal_.begin(QString(), journalUnit());
  const QString header = headerLineFor(settings_);
  if (!header.isNull()) text->insertAtLastLine(header + QStringLiteral("\r\n"));
  host_.setNextIndexField(1);
  host_.setBufferCaption(bufferCaption());
  host_.refreshTitle();
}

// The state is reset in startNewBuffer, after the old window has closed and the new one exists, so
// a refused close does not lose the current name and index.
bool DataFile::newDataFile() {
  if (!host_.closeBufferWindow()) return false;
  BufferText* text = host_.createBufferWindow();
  if (!text) return false;
  startNewBuffer(text);
  return true;
}

bool DataFile::refuseOpen(const QString& text, const QString& caption) {
  // The file was read and checked before anything changed: the buffer, its
  // name and its points stay as they were.
  messageBox(host_.dialogOwner(), text, caption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Works in three stages: settle the old buffer's changes, read and check the new file into local
// variables, then swap windows and state. A return before the swap leaves the buffer's text in
// place. A given path skips the file dialog; a cancelled dialog returns false.
bool DataFile::openDataFile(const std::optional<QString>& path) {
  if (state_.dataFileModified && !confirmSaveChanges()) return false;
  QString chosen;
  if (path) {
    chosen = *path;
  } else {
    FileRequest request;
    request.title = kOpenCaption;
    request.filters = QStringList{kVrnFilter};
    request.initialFolder = dialogFolder(settings_);
    request.mustExist = true;
    const std::optional<QString> answer = openFile(host_.dialogOwner(), request);
    if (!answer) return false;
    chosen = *answer;
  }
  // The file is read and checked before the buffer changes: a file that cannot
  // be opened leaves the current buffer as it is, and what opening it would do
  // to its lines is said while the operator can still keep the current one.
  QByteArray bytes;
  ReadFailure failure = readDataFileBytes(chosen, kBufferTextLimit, bytes);
  DataFileText parsed;
  if (failure == ReadFailure::None) {
    // Parsing needs memory beyond the bytes already read; running out is reported like a file that
    // is too large, while the current buffer is still there.
    try {
      parsed = parseDataFileBytes(bytes);
    } catch (const std::bad_alloc&) {
      failure = ReadFailure::TooLarge;
    }
  }
  if (failure == ReadFailure::CannotOpen) return refuseOpen(latin1("Invalid file!"), kOpenCaption);
  if (failure == ReadFailure::TooLarge)
    return refuseOpen(res::loadText(res::text::memoryError), kOpenCaption);
  if (failure == ReadFailure::ReadError)
    return refuseOpen(
        res::loadText(res::text::errorReading) + QLatin1Char(' ') + chosen + QLatin1Char('.'),
        res::loadText(res::text::errorCaption));
  if (!parsed.hasHeader) return refuseOpen(latin1("Invalid file!"), kOpenCaption);
  // The first limit was applied to the bytes of the file; the text made from them is measured
  // again before it goes into the buffer.
  if (parsed.text.size() > kBufferTextLimit)
    return refuseOpen(res::loadText(res::text::memoryError), kOpenCaption);
  const QString warning = readingWarning(parsed);
  if (!warning.isEmpty() &&
      messageBox(host_.dialogOwner(),
                 chosen + QStringLiteral(":\n") + warning + QStringLiteral("\n\nOpen it anyway?"),
                 kOpenCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return false;

  // A file whose header names the other unit: points taken now would stand
  // under the wrong header. Mixing is the operator's choice; otherwise the
  // controller changes to the file's unit before any point is taken.
  const std::optional<bool> fileMillimetres = headerMillimetres(parsed.text);
  const std::optional<bool> ourMillimetres = headerMillimetres(headerLineFor(settings_));
  // The question comes up when both headers name a unit and the two differ. With an "Xmm" file and
  // a controller set to inch, Yes keeps inch and mixes the units, while No sets switchUnits, and
  // useUnits(true) follows once the file is in the buffer.
  const bool switchUnits = fileMillimetres && ourMillimetres &&
                           *fileMillimetres != *ourMillimetres &&
                           messageBox(host_.dialogOwner(), QLatin1String(kMixUnitsQuestion),
                                      res::caption(), MB_YESNO | MB_ICONQUESTION) != IDYES;

  // The question was answered: the old buffer closes without asking again.
  state_.dataFileModified = false;
  if (!host_.closeBufferWindow()) return false;
  BufferText* text = host_.createBufferWindow();
  if (!text) return false;
  resetState();
  state_.dataFileName = chosen;
  state_.lastPointIndex = parsed.lastPointIndex;
  text->setText(parsed.text);
  // Fewer bytes taken than read means the parser stopped early. The part it took stays open, and
  // the message tells the operator that the rest is absent.
  if (parsed.bytesTaken < bytes.size())
    messageBox(
        host_.dialogOwner(),
        res::loadText(res::text::errorReading) + QLatin1Char(' ') + chosen + QLatin1Char('.'),
        res::loadText(res::text::errorCaption), MB_OK | MB_ICONEXCLAMATION);
  host_.setBufferCaption(bufferCaption());
  host_.refreshTitle();
  host_.setNextIndexField(state_.lastPointIndex + 1);
  // The unit changes before the journal begins because journalUnit takes the unit from the
  // settings.
  if (switchUnits) host_.useUnits(*fileMillimetres);
  journal_.begin(state_.dataFileName, journalUnit());
  offerJournalRestore();
  return true;
}

// Keeps the hold and the restore paired around a flow with several returns, such as
// saveDataFileAs, which leaves early on a cancelled dialog or a failed write.
bool DataFile::withButtonsHeldOff(bool (DataFile::*call)()) {
  host_.holdButtonsOff();
  const bool result = (this->*call)();
  host_.restoreButtons();
  return result;
}

// Draining comes before the test because a queued point can turn an unmodified buffer into a
// modified one. Yes answers with the result of the save, No lets the caller go on, and Cancel
// stops it.
bool DataFile::confirmSaveChanges() {
  host_.drainCapture();
  if (!state_.dataFileModified) return true;
  const int answer = messageBox(host_.dialogOwner(),
                                QStringLiteral("Save current changes? ") + state_.dataFileName,
                                res::caption(), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) {
    // Only a file that was really written lets the caller discard the buffer.
    if (!state_.dataFileName.isEmpty()) return writeDataFile();
    return withButtonsHeldOff(&DataFile::saveDataFileAs);
  }
  // Remembered for the destructor, which would otherwise keep the journal because the buffer is
  // still marked as modified.
  if (answer == IDNO) discardAgreed_ = true;
  return answer == IDNO;
}

bool DataFile::askNothingChanged() {
  return messageBox(host_.dialogOwner(),
                    QStringLiteral("Nothing has changed in the file.  Do you still wish to save "
                                   "it? \n") +
                        state_.dataFileName,
                    res::caption(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) == IDYES;
}

bool DataFile::saveDataFile() {
  host_.drainCapture();
  if (state_.dataFileName.isEmpty()) return withButtonsHeldOff(&DataFile::saveDataFileAs);
  if (!state_.dataFileModified && !askNothingChanged()) return false;
  return writeDataFile();
}

bool DataFile::saveDataFileAs() {
  host_.drainCapture();
  // Asks about a buffer that is unmodified and has no points. An unmodified file with points goes
  // straight to the dialog, since saving it under another name makes a copy.
  if (host_.bufferText() && !state_.dataFileModified && state_.lastPointIndex == 0 &&
      !askNothingChanged())
    return false;
  QString initial = state_.dataFileName;
  QString chosen;
  for (;;) {
    FileRequest request;
    request.title = kSaveCaption;
    request.filters = QStringList{inTest() ? kAllFilter : kVrnFilter};
    request.initialFolder = dialogFolder(settings_);
    request.initialName = initial;
    request.mustExist = false;
    const std::optional<QString> answer = saveFile(host_.dialogOwner(), request);
    if (!answer) return false;
    // The extension is settled before the existence test, so the replace question is about the
    // file that will be written: "part.txt" is tested as "part.VRN". During a test the name stays
    // as typed.
    chosen = inTest() ? *answer : withVrnExtension(*answer);
    if (!QFileInfo::exists(chosen)) break;
    const int replace =
        messageBox(host_.dialogOwner(),
                   QStringLiteral("This file already exists.\n\nReplace existing file?\n") + chosen,
                   kSaveCaption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
    if (replace == IDYES) break;
    // Refusing to replace shows the dialog again with the refused name filled in, ready to be
    // altered.
    initial = chosen;
  }
  const QString previous = state_.dataFileName;
  state_.dataFileName = chosen;
  // The report is added after the name is settled, so a cancelled dialog leaves no report in the
  // buffer.
  if (inTest()) host_.appendTestReport();
  if (!writeDataFile()) {
    // The file keeps the name it had; the buffer stays modified.
    state_.dataFileName = previous;
    return false;
  }
  host_.setBufferCaption(bufferCaption());
  host_.refreshTitle();
  return true;
}

// The common end of the save flows. The modified flag is cleared and the journal begun again after
// the write has succeeded; done earlier, a failed write would leave points that neither the file
// nor the journal holds. During a test the lines and the name are written as they stand.
bool DataFile::writeDataFile() {
  host_.drainCapture();
  BufferText* buffer = host_.bufferText();
  if (!buffer) return false;
  const QString nameBefore = state_.dataFileName;
  if (!inTest()) {
    compactDataBuffer();  // a failure is reported and the buffer is written as it stands
    state_.dataFileName = withVrnExtension(state_.dataFileName);
  }
  if (!writeFileAtomically(state_.dataFileName, dataFileBytes(buffer->text()))) {
    messageBox(host_.dialogOwner(),
               QStringLiteral("Cannot write to ") + state_.dataFileName + QLatin1Char('.'),
               QString(), MB_OK | MB_ICONEXCLAMATION);
    state_.dataFileName = nameBefore;
    return false;
  }
  state_.dataFileModified = false;
  // Everything journalled is in the file now.
  journal_.begin(state_.dataFileName, journalUnit());
  updateDataPath();
  // The extension rule can change the name here: an opened "part.txt" is written as "part.VRN",
  // and the caption and title have to follow.
  if (state_.dataFileName != nameBefore) {
    host_.setBufferCaption(bufferCaption());
    host_.refreshTitle();
  }
  return true;
}

// Remembers the folder that dialogFolder offers next time. The settings file is written only when
// the folder differs, so repeated saves in one place do not rewrite it.
void DataFile::updateDataPath() {
  const QString folder = platform::folderOf(state_.dataFileName);
  if (folder == latin1(settings_.user.dataPath.c_str())) return;
  settings_.user.dataPath = folder.toLatin1().toStdString();
  config::writeSettings(settings_);
}

bool DataFile::compactDataBuffer() {
  host_.drainCapture();
  BufferText* buffer = host_.bufferText();
  if (!buffer) return true;
  try {
    QStringList lines = buffer->text().split(u'\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty last piece. That piece is set aside because
    // it is not a finished line, and it is put back without a line break, so the end of the text
    // does not change.
    const QString last = lines.takeLast();
    if (lines.isEmpty()) return true;
    const CompactionResult result = compactLines(lines);
    if (!result.changed) return true;
    QString text;
    text.reserve(buffer->length());
    for (const QString& line : result.lines) {
      text += line;
      text += u'\n';
    }
    text += last;
    // The new text is complete before it replaces the old one, so running out of memory while
    // building it leaves the buffer as it was.
    buffer->setText(text);
    return true;
  } catch (const std::bad_alloc&) {
    messageBox(host_.dialogOwner(), res::loadText(res::text::memoryError), QString(),
               MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
}

// Stores one less than the wanted index, because appendPoint adds one. With lastPointIndex 12,
// "20" stores 19 and the next point is 20; "13" changes nothing, being next already; "5" steps
// back so that point 5 can be measured again.
bool DataFile::applyNextIndexField(const QString& fieldText) {
  uint32_t next = 0;
  // 0 would wrap the index; only 1..9999 are indexes.
  if (!readUnsigned(QStringView(fieldText).left(kNextIndexFieldChars), next)) return false;
  if (next < 1 || next > kMaxPointIndex || next == state_.lastPointIndex + 1) return false;
  state_.lastPointIndex = next - 1;
  return true;
}

// The index moves on only after the point line is in the buffer, so a point that did not fit
// leaves its index free for the next try.
PointResult DataFile::appendPoint(const PointValues& values, const QString& remark) {
  if (!host_.bufferText()) return PointResult::NoBuffer;
  if (state_.lastPointIndex >= kMaxPointIndex) {
    host_.holdButtonsOff();
    messageBox(host_.dialogOwner(), res::loadText(res::text::pointLimit), res::caption(),
               MB_OK | MB_ICONSTOP);
    host_.restoreButtons();
    return PointResult::LimitReached;
  }
  const uint32_t index = state_.lastPointIndex + 1;
  if (!remark.isNull()) {
    if (!appendBufferText(remarkLine(index, remark))) return PointResult::OutOfSpace;
    // Marked here as well as below, because the remark stays in the buffer even if the point line
    // then does not fit.
    state_.dataFileModified = true;
  }
  if (!appendBufferText(pointLineFor(index, values, settings_))) return PointResult::OutOfSpace;
  state_.dataFileModified = true;
  state_.lastPointIndex = index;
  return PointResult::Appended;
}

bool DataFile::autoSaveIfDue() {
  const int32_t every = settings_.user.autoSave;
  if (autoSaving_ || every <= 0) return false;
  // With a mark of 20 and a setting of 10, saving is due from index 30 on. The sum is made in 64
  // bits so that it cannot wrap.
  if (uint64_t(state_.lastPointIndex) < uint64_t(state_.autoSaveMark) + uint64_t(every))
    return false;
  // Stops a call that arrives while saveDataFile is still running, for instance during one of its
  // dialogs, from starting a second save.
  autoSaving_ = true;
  const bool saved = saveDataFile();
  autoSaving_ = false;
  // The mark moves even when the save failed or was cancelled, so the next attempt waits for
  // another full interval instead of following the very next point.
  state_.autoSaveMark = state_.lastPointIndex;
  return saved;
}

// A remark uses up no point index: lastPointIndex stays as it is, whichever index the remark
// carries.
bool DataFile::appendRemark(const QString& text, const std::optional<QString>& nextIndexField) {
  uint32_t index = kFreeRemarkIndex;
  if (nextIndexField) {
    uint32_t read = 0;
    if (readUnsigned(QStringView(*nextIndexField).left(kNextIndexFieldChars), read)) index = read;
  }
  if (!appendBufferText(remarkLine(index, text.left(kRemarkChars)))) return false;
  state_.dataFileModified = true;
  return true;
}

bool DataFile::deletePoints(const QString& entry) {
  const std::vector<uint32_t> indexes = deletePointIndexes(entry.left(kDeleteEntryChars));
  if (indexes.empty()) return false;
  QString lines;
  for (uint32_t index : indexes) lines += deletionLine(index);
  // The deletion lines go in as one text, with one size check and one journal record for the whole
  // entry. Should the compaction that follows fail, the lines stay in the buffer and the next
  // compaction can apply them.
  if (!appendBufferText(lines)) return false;
  state_.dataFileModified = true;
  compactDataBuffer();
  return true;
}

// The modified flag stays false, so a buffer that holds just its header can follow several unit
// changes in a row.
bool DataFile::refreshHeaderLine() {
  BufferText* buffer = host_.bufferText();
  if (!buffer || state_.dataFileModified || state_.lastPointIndex != 0) return false;
  const QString header = headerLineFor(settings_);
  if (header.isNull()) return false;
  if (buffer->text().contains(u'\n'))
    buffer->replaceFirstLine(header);
  else
    buffer->setText(header + u'\n');
  return true;
}

// The search for the dot starts after the last separator, so the folder in "/jobs.old/part" keeps
// its dot and the result is "/jobs.old/part.VRN". Without a separator lastIndexOf gives -1, and
// adding 1 starts at the beginning. "part.v2.vrn" becomes "part.VRN", because the text from its
// first dot is not ".VRN".
QString withVrnExtension(const QString& path) {
  const qsizetype component =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
  const qsizetype dot = path.indexOf(QLatin1Char('.'), component);
  if (dot < 0) return path + QStringLiteral(".VRN");
  // On a case-sensitive file system "part.vrn" must stay the file it is.
  if (QStringView(path).mid(dot).compare(u".VRN", Qt::CaseInsensitive) == 0) return path;
  return path.left(dot) + QStringLiteral(".VRN");
}

// Each separator ends the token before it. In "3-6, 9" the dash ends 3, which is added and
// remembered; the comma ends 6, which adds 4, 5 and 6; then 9 is added, giving 3, 4, 5, 6, 9.
// Tokens that are not numbers within the point limits add nothing.
std::vector<uint32_t> deletePointIndexes(const QString& entry) {
  constexpr qsizetype kTokenChars = 31;
  std::vector<uint32_t> out;
  QString token;
  bool rangeEnd = false;    // a '-' came before the current token
  uint32_t rangeStart = 0;  // 0: none remembered
  // The added space ends the last token, which the loop would otherwise leave unread.
  const QString text = entry + QLatin1Char(' ');
  for (QChar c : text) {
    const bool separator = c == u' ' || c == u',' || c == u';' || c == u'-';
    if (!separator) {
      if (token.size() < kTokenChars) token += c;
      continue;
    }
    // An empty token leaves rangeEnd alone, so "3 - 6" with spaces is the same range as "3-6".
    if (!token.isEmpty()) {
      uint32_t n = 0;
      const bool number = readUnsigned(token, n) && n >= 1 && n <= kMaxPointIndex;
      if (number && !rangeEnd) {
        out.push_back(n);
        rangeStart = n;
      } else if (number && rangeStart != 0) {
        // The start was added when it was read, so the loop begins one above it. A backward range
        // such as "6-3" adds nothing more than the 6.
        for (uint32_t k = rangeStart + 1; k <= n; ++k) out.push_back(k);
        // A range end cannot start another range: in "3-6-8" the 8 finds no start and is dropped.
        rangeStart = 0;
      }
      rangeEnd = false;
      token.clear();
    }
    if (c == u'-') rangeEnd = true;
  }
  return out;
}

}  // namespace files
