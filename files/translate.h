// Translation of a measurement file into one of the eight output formats.
// Plain QtCore: the File Translation dialog and the command-line companion
// both run it.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace files {

// The index is the setting FORMAT and the position in the dialog's list.
enum class TranslateFormat : int {
  XyzAbc = 0,
  XyzIjkIntoPart = 1,
  XyzIjkOutOfPart = 2,
  XyzOnly = 3,
  Special = 4,
  Dxf = 5,
  Iges = 6,
  Acl = 7,
};
constexpr int translateFormatCount = 8;

// "XYZ ABC", ..., "ACL" (the list texts); nullptr outside 0..7.
const char* translateFormatText(int format);
// ".DXF", ".IGS", ".ACL" for 5..7; empty for 0..4 (they keep the browsed one).
QString translateFormatExtension(int format);
// An index "0".."7" or a list text (any case): "IGES", "xyz only".
std::optional<TranslateFormat> parseTranslateFormat(const QString& text);

// What the translation shows and asks while it runs. Every call comes from the
// thread that runs translateDataFile.
class TranslateProgress {
 public:
  virtual ~TranslateProgress() = default;
  // The input is open and the output created: show "Activity:" and "0".
  virtual void started() {}
  // The progress number: the index of the point line just read, k of the
  // IGES directory entry written, or the running count of IGES parameters.
  virtual void showProgress(unsigned number) { (void)number; }
  // Called after the header and after every batch of up to 20 points, once
  // that text has reached the output. The dialog lets one pending window
  // message through here; return false when Cancel was pressed.
  virtual bool keepGoing() { return true; }
  // ACL only, after the header line was read: the Part Number dialog. An
  // empty text writes no PARTNO line.
  virtual QString partNumber() { return {}; }
};

struct TranslateRequest {
  QString inputPath;
  QString outputPath;
  TranslateFormat format = TranslateFormat::XyzAbc;
  // The current unit of the settings; only SPECIAL's UNIT line follows it
  // (below 2.0: inches, "UNIT25.4").
  double unitFactor = 1.0;
  // The date and time written into the IGES global section; now when unset.
  std::optional<QDateTime> timestamp;
};

enum class TranslateStatus {
  Done,
  InputUnreadable,    // "Error reading <input>." (caption "KelmArm")
  OutputUncreatable,  // "Cannot write to <output>." (caption "KelmArm")
  OutputIsInput,      // the output names the input file: refused, nothing touched
  WriteFailed,        // "Error Writing/Disk Full"
  NoMemory,           // "Memory Error"
  Cancelled,          // no message
  InputReopenFailed,  // IGES second pass: "Error reading <input>."
  InputInvalid,  // the first line is no header: "<input>: Invalid file! ..." (caption "KelmArm")
};

struct TranslateResult {
  TranslateStatus status = TranslateStatus::Done;
  QString message;            // what to show (exclamation icon); empty for Done and Cancelled
  QString caption;            // empty: the system's default caption
  unsigned points = 0;        // point records written
  unsigned remarks = 0;       // remark lines seen in the input
  unsigned skippedLines = 0;  // lines that are neither header, point, remark nor blank
  bool ok() const { return status == TranslateStatus::Done; }
};

// Translates the file. The output appears only complete: it is written to a
// temporary file beside it and renamed over the target at the end, so a
// failure or Cancel leaves an existing output file as it was. The input is only
// read. The caller shows result.message.
TranslateResult translateDataFile(const TranslateRequest& request, TranslateProgress& progress);

// The same translation between devices: openInput is called once (twice for
// IGES) and returns an open readable device, or nullptr when the input cannot
// be opened; output is open for writing. Paths in the request are used for the
// texts (messages, the IGES file name) only. Lines end in CR LF.
using OpenInput = std::function<std::unique_ptr<QIODevice>()>;
TranslateResult translateDevices(const TranslateRequest& request, TranslateProgress& progress,
                                 const OpenInput& openInput, QIODevice& output);

}  // namespace files
