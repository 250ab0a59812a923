/*
 * Reads a measurement file line by line and writes it in the requested format. translateDataFile()
 * and translateDevices() open the input and pass it through runGuarded() to one Translation, which
 * checks the header and then takes the IGES path or the path shared by the other formats. Both
 * paths collect text in memory and hand it to the output at check points, where the caller may
 * also cancel. The first failure or cancel is kept as the status and becomes the result;
 * translateDataFile() then decides whether the new file replaces the old one.
 */
#include "files/translate.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "files/iges_writer.h"
#include "files/translate_input.h"
#include "files/translate_records.h"
#include "platform/file_io.h"
#include "resources/string_table.h"

namespace files {

namespace {

constexpr int textMemoryError = 148;
constexpr int textErrorReading = 185;
// Points between two check points. It bounds both the text held in memory and the wait before a
// cancel is noticed.
constexpr int batchSize = 20;

// A null string from the table selects the fallback; an empty one is kept as loaded.
QString text(int id, const char* fallback) {
  const QString loaded = res::loadText(id);
  return loaded.isNull() ? QString::fromLatin1(fallback) : loaded;
}

// Builds the result without counts. The path matters just for the statuses whose message names a
// file; WriteFailed and NoMemory ignore it, so callers may pass an empty one.
TranslateResult failure(TranslateStatus status, const QString& path) {
  TranslateResult result;
  result.status = status;
  switch (status) {
    case TranslateStatus::InputUnreadable:
      result.message = text(textErrorReading, "Error reading") + " " + path + ".";
      result.caption = res::caption();
      break;
    case TranslateStatus::InputInvalid:
      // Open refuses such a file; translating it would turn whatever it holds
      // into output that looks like measurements.
      result.message = path + ": Invalid file! (the first line does not begin with \"Index \")";
      result.caption = res::caption();
      break;
    case TranslateStatus::InputReopenFailed:
      result.message = text(textErrorReading, "Error reading") + " " + path + ".";
      break;
    case TranslateStatus::OutputUncreatable:
      result.message = "Cannot write to " + path + ".";
      result.caption = res::caption();
      break;
    case TranslateStatus::OutputIsInput:
      result.message = "Cannot write to " + path + ".\nThe output file is the input file.";
      result.caption = res::caption();
      break;
    case TranslateStatus::WriteFailed:
      result.message = "Error Writing/Disk Full";
      break;
    case TranslateStatus::NoMemory:
      result.message = text(textMemoryError, "Memory Error");
      break;
    case TranslateStatus::Done:
    case TranslateStatus::Cancelled:
      break;
  }
  return result;
}

// One run of the translation: reads the input, keeps the output text until a
// check point hands it to the device.
class Translation {
 public:
  // Holds references, so the request, the progress object, the reopen function and the output must
  // outlive the run.
  Translation(const TranslateRequest& request, TranslateProgress& progress,
              const OpenInput& reopenInput, QIODevice& output)
      : request_(request), progress_(progress), reopenInput_(reopenInput), output_(output) {}

  TranslateResult run(std::unique_ptr<QIODevice> input);

 private:
  // Hands the text to the output. False (and status set) when writing failed.
  bool flush();
  // After the header and every batch: a failed write ends the run, then the
  // caller gets its chance to cancel.
  bool checkPoint();
  TranslateResult finish();
  // Adds the counts reached so far to what failure() builds.
  TranslateResult fail(TranslateStatus status) {
    TranslateResult result = failure(status, status == TranslateStatus::OutputUncreatable ||
                                                     status == TranslateStatus::OutputIsInput
                                                 ? request_.outputPath
                                                 : request_.inputPath);
    result.points = points_;
    result.remarks = remarks_;
    result.skippedLines = skipped_;
    return result;
  }

  TranslateResult runLines(LineReader& reader, const TranslateHeader& header);
  TranslateResult runIges(LineReader& reader, const TranslateHeader& header);

  const TranslateRequest& request_;
  TranslateProgress& progress_;
  const OpenInput& reopenInput_;
  QIODevice& output_;
  std::string text_;
  TranslateStatus status_ = TranslateStatus::Done;
  unsigned points_ = 0, remarks_ = 0, skipped_ = 0;
};

// Once the status has left Done nothing more is written. Empty text counts as success, a short
// write as failure, and the text is cleared after a complete write so that it is not sent twice.
bool Translation::flush() {
  if (status_ != TranslateStatus::Done) return false;
  if (text_.empty()) return true;
  const qint64 written = output_.write(text_.data(), static_cast<qint64>(text_.size()));
  if (written != static_cast<qint64>(text_.size())) {
    status_ = TranslateStatus::WriteFailed;
    return false;
  }
  text_.clear();
  return true;
}

// Flushing first means a write error wins over a cancel, and the caller is asked after the batch
// has gone out.
bool Translation::checkPoint() {
  if (!flush()) return false;
  if (!progress_.keepGoing()) {
    status_ = TranslateStatus::Cancelled;
    return false;
  }
  return true;
}

// The last text goes out without asking keepGoing() again, so a run that gets this far can still
// fail but not be cancelled.
TranslateResult Translation::finish() {
  if (status_ != TranslateStatus::Done) return fail(status_);
  if (!flush()) return fail(status_);
  TranslateResult result;
  result.points = points_;
  result.remarks = remarks_;
  result.skippedLines = skipped_;
  return result;
}

// Owns the input until the run ends, because the reader works on it by reference throughout the
// first reading.
TranslateResult Translation::run(std::unique_ptr<QIODevice> input) {
  LineReader reader(*input);
  progress_.started();
  progress_.showProgress(0);

  std::string_view line;
  const bool haveLine = reader.next(line);
  // A read error is tested before the header, otherwise it would be reported as an invalid file.
  if (reader.failed()) return fail(TranslateStatus::InputUnreadable);
  // The header is checked as Open checks it, on the first piece of the line.
  if (!haveLine || line.substr(0, 6) != "Index ") return fail(TranslateStatus::InputInvalid);
  const TranslateHeader header = parseTranslateHeader(line);

  if (request_.format == TranslateFormat::Iges) return runIges(reader, header);

  std::string partNumber;
  // The question comes after the header check, so an invalid file is refused without asking for a
  // part number.
  if (request_.format == TranslateFormat::Acl) {
    // One line of Latin-1 text.
    QString entered = progress_.partNumber();
    // Cuts at the first CR or LF: an entry of A12, CR, LF, B gives A12. A line break left inside
    // would split the output record.
    for (qsizetype i = 0; i < entered.size(); ++i) {
      if (entered[i] == '\r' || entered[i] == '\n') {
        entered.truncate(i);
        break;
      }
    }
    partNumber = entered.toLatin1().toStdString();
  }
  appendTranslateHeader(text_, request_.format, header, request_.unitFactor, partNumber);
  if (!checkPoint()) return fail(status_);
  return runLines(reader, header);
}

// Writes records in input order, one batch per check point. With 45 points and no remarks the
// batches hold 20, 20 and 5 points.
TranslateResult Translation::runLines(LineReader& reader, const TranslateHeader& header) {
  std::vector<TranslatePoint> batch;
  batch.reserve(batchSize);
  std::string remark;
  bool atEnd = false;
  while (!atEnd) {
    batch.clear();
    bool haveRemark = false;
    std::string_view line;
    // Blank and unreadable lines do not fill the batch, so one batch may read many more than 20
    // lines.
    while (batch.size() < batchSize) {
      if (!reader.next(line)) {
        atEnd = true;
        break;
      }
      TranslatePoint point;
      const TranslateLineKind kind = parseTranslateLine(line, header.optionVoltages, point);
      if (kind == TranslateLineKind::Point) {
        batch.push_back(point);
        progress_.showProgress(static_cast<unsigned>(point.index));
      } else if (kind == TranslateLineKind::Remark) {
        remark.assign(line);
        haveRemark = true;
        ++remarks_;
        // A remark closes the batch early. The points read before it are appended first and the
        // remark after them, which keeps the order of the input: 3 points and a remark give 3
        // records, then the remark.
        break;
      } else if (kind == TranslateLineKind::Unreadable) {
        ++skipped_;
      }
    }
    // Checked before the batch is appended, since a failed read also ends the inner loop and would
    // otherwise pass for the end of the file.
    if (reader.failed()) return fail(TranslateStatus::InputUnreadable);
    for (const TranslatePoint& point : batch)
      appendTranslateRecord(text_, request_.format, header, point);
    points_ += static_cast<unsigned>(batch.size());
    if (haveRemark) appendTranslateRemark(text_, request_.format, remark);
    // After exactly 40 points the third round finds just the end, so it leaves without another
    // check point.
    if (batch.empty() && !haveRemark && atEnd) break;  // nothing came after the last batch
    if (!checkPoint()) return fail(status_);
  }
  appendTranslateTrailer(text_, request_.format, points_ > 0);
  return finish();
}

// IGES needs two readings. A directory entry tells where the point's parameter records begin and
// how many there are, yet the whole directory precedes the parameters. The first pass therefore
// keeps one small count per point instead of the points themselves, and the second pass produces
// the parameters.
TranslateResult Translation::runIges(LineReader& reader, const TranslateHeader& header) {
  IgesWriter iges;
  iges.appendStart(text_);
  const QByteArray fileName = QFile::encodeName(request_.inputPath);
  iges.appendGlobal(text_, std::string_view(fileName.constData(), size_t(fileName.size())),
                    header.millimetres,
                    request_.timestamp ? *request_.timestamp : QDateTime::currentDateTime());
  if (!checkPoint()) return fail(status_);

  // First pass: how many entities, and how many parameter records each takes.
  std::vector<unsigned char> records;
  std::string_view line;
  TranslatePoint point;
  while (reader.next(line)) {
    switch (parseTranslateLine(line, header.optionVoltages, point)) {
      case TranslateLineKind::Point:
        // The count is stored in one byte, so it must not exceed 255; the pointers below and the
        // comparison in the second pass both rely on it.
        records.push_back(static_cast<unsigned char>(IgesWriter::parameterRecords(point)));
        // No text is pending in this pass, so the check point serves to let the caller cancel.
        if (records.size() % batchSize == 0 && !checkPoint()) return fail(status_);
        break;
      case TranslateLineKind::Remark:
        // Remarks and skipped lines are counted in this pass alone; the second one passes over
        // them, so they are not counted twice.
        ++remarks_;
        break;
      case TranslateLineKind::Unreadable:
        ++skipped_;
        break;
      case TranslateLineKind::Blank:
        break;
    }
  }
  if (reader.failed()) return fail(TranslateStatus::InputUnreadable);

  // Parameter records are numbered from 1, and each pointer is the sum of the earlier counts plus
  // 1. Points taking 2, 1 and 3 records get the pointers 1, 3 and 4.
  unsigned parameterPointer = 1;
  for (unsigned k = 1; k <= records.size(); ++k) {
    iges.appendDirectoryEntry(text_, k, parameterPointer, records[k - 1]);
    parameterPointer += records[k - 1];
    progress_.showProgress(k);
    if (k % batchSize == 0 && !checkPoint()) return fail(status_);
  }
  // Sends the rest of the directory, up to 19 entries, before the input is opened again.
  if (!checkPoint()) return fail(status_);

  // Second pass over a fresh reading of the input.
  std::unique_ptr<QIODevice> again = reopenInput_ ? reopenInput_() : nullptr;
  if (!again) return fail(TranslateStatus::InputReopenFailed);
  LineReader second(*again);
  // Skipped without parsing: the header from the first pass stays in force.
  second.next(line);  // the header
  unsigned count = 0;
  while (second.next(line)) {
    if (parseTranslateLine(line, header.optionVoltages, point) != TranslateLineKind::Point)
      continue;
    // The input changed between the passes: the directory no longer fits.
    if (count == records.size() || IgesWriter::parameterRecords(point) != records[count])
      return fail(TranslateStatus::InputUnreadable);
    iges.appendParameters(text_, point, 2 * count + 1);
    ++count;
    progress_.showProgress(count);
    if (count % batchSize == 0 && !checkPoint()) return fail(status_);
  }
  // Fewer points than directory entries is as wrong as more. An input without points passes with
  // both counts at 0.
  if (second.failed() || count != records.size()) return fail(TranslateStatus::InputUnreadable);
  points_ = count;
  iges.appendTerminate(text_);
  return finish();
}

// Regular files only: a FIFO or a device as input would block or never end.
std::unique_ptr<QIODevice> openForReading(const QString& path) {
  platform::ReadStatus status;
  return platform::openRegularFile(path, status);
}

// Compares the files themselves, so two spellings or links of one file match. An error, such as an
// output that does not exist yet, gives false.
bool sameFile(const QString& a, const QString& b) {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                     std::filesystem::path(QFile::encodeName(b).toStdString()),
                                     error);
}

// Turns a failed allocation anywhere in the run into a result. The output may already hold part of
// the text by then, and the counts are lost with the Translation.
TranslateResult runGuarded(const TranslateRequest& request, TranslateProgress& progress,
                           const OpenInput& reopen, std::unique_ptr<QIODevice> input,
                           QIODevice& output) {
  try {
    Translation translation(request, progress, reopen, output);
    return translation.run(std::move(input));
  } catch (const std::bad_alloc&) {
    return failure(TranslateStatus::NoMemory, QString());
  }
}

}  // namespace

const char* translateFormatText(int format) {
  static const char* const texts[translateFormatCount] = {
      "XYZ ABC", "XYZ IJK(into part)", "XYZ IJK(out of part)", "XYZ only", "SPECIAL", "DXF", "IGES",
      "ACL"};
  return format >= 0 && format < translateFormatCount ? texts[format] : nullptr;
}

QString translateFormatExtension(int format) {
  switch (format) {
    case 5:
      return ".DXF";
    case 6:
      return ".IGS";
    case 7:
      return ".ACL";
    default:
      return QString();
  }
}

// Surrounding blanks are ignored, but a number must be written plainly: 6 and iges both give Iges,
// while 06 gives nothing.
std::optional<TranslateFormat> parseTranslateFormat(const QString& text) {
  const QString trimmed = text.trimmed();
  for (int i = 0; i < translateFormatCount; ++i) {
    if (trimmed == QString::number(i) ||
        trimmed.compare(QLatin1String(translateFormatText(i)), Qt::CaseInsensitive) == 0)
      return static_cast<TranslateFormat>(i);
  }
  return std::nullopt;
}

TranslateResult translateDevices(const TranslateRequest& request, TranslateProgress& progress,
                                 const OpenInput& openInput, QIODevice& output) {
  // An empty function is treated like an input that cannot be opened. The same function is passed
  // on for the second IGES reading.
  std::unique_ptr<QIODevice> input = openInput ? openInput() : nullptr;
  if (!input) return failure(TranslateStatus::InputUnreadable, request.inputPath);
  return runGuarded(request, progress, openInput, std::move(input), output);
}

TranslateResult translateDataFile(const TranslateRequest& request, TranslateProgress& progress) {
  // The input is opened and compared with the output path before the output is touched, so neither
  // refusal changes an existing file.
  std::unique_ptr<QIODevice> input = openForReading(request.inputPath);
  if (!input) return failure(TranslateStatus::InputUnreadable, request.inputPath);
  // Replacing the input by its own translation would lose the measurement.
  if (sameFile(request.inputPath, request.outputPath))
    return failure(TranslateStatus::OutputIsInput, request.outputPath);

  const QFileInfo target(request.outputPath);
  // Capturing the request by reference is enough, as the function is not used after this call
  // returns.
  const OpenInput reopen = [&request] { return openForReading(request.inputPath); };
  if (target.exists() && !target.isFile() && !target.isDir()) {
    // A device or a pipe: written straight through, there is nothing to replace.
    QFile device(request.outputPath);
    if (!device.open(QIODevice::WriteOnly))
      return failure(TranslateStatus::OutputUncreatable, request.outputPath);
    TranslateResult result = runGuarded(request, progress, reopen, std::move(input), device);
    // QFile buffers its writes, so an error may first show here. An earlier failure keeps its own
    // message.
    if (!device.flush() && result.ok()) result = failure(TranslateStatus::WriteFailed, {});
    return result;
  }

  platform::AtomicFile file(request.outputPath);
  if (request.outputPath.isEmpty() || !file.open())
    return failure(TranslateStatus::OutputUncreatable, request.outputPath);
  TranslateResult result = runGuarded(request, progress, reopen, std::move(input), file.device());
  if (!result.ok()) {
    file.cancel();
    return result;
  }
  // The output is not in place until commit succeeds, so a failure here counts as a write error
  // even though the translation itself was complete.
  if (!file.commit()) {
    TranslateResult failed = failure(TranslateStatus::WriteFailed, {});
    failed.points = result.points;
    return failed;
  }
  return result;
}

}  // namespace files
