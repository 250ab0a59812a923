// moravel3d-cli: the program's file conversions for scripts and batch work.
//   moravel3d-cli translate --format N|NAME IN OUT [--part-number TEXT] [--units inch|mm]
//   moravel3d-cli compact IN OUT
//   moravel3d-cli check IN
// Messages go to standard error; exit status 0 done, 1 failed, 2 bad usage.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <optional>

#include "config/settings_file.h"
#include "files/data_file_check.h"
#include "files/translate.h"
#include "platform/file_io.h"

namespace {

// The run functions return these and main passes them on unchanged. None is negative, which leaves
// -1 free for takePaths to mean that the command is to go on.
constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

void say(const QString& text) {
  // The bytes are kept in a named variable because constData points into them and must stay valid
  // during the print.
  const QByteArray bytes = text.toLocal8Bit();
  std::fprintf(stderr, "%s\n", bytes.constData());
}

// Help asked for is the command's output.
void showHelp(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fprintf(stdout, "%s\n", bytes.constData());
}

const char* const mainHelp =
    "usage: moravel3d-cli <command> [options] ...\n"
    "\n"
    "commands:\n"
    "  translate   convert a measurement file (.vrn) into a column format, SPECIAL,\n"
    "              DXF, IGES or ACL\n"
    "  compact     write a measurement file as the program's Save would write it\n"
    "  check       read a measurement file as the program's Open does and report\n"
    "              what it holds\n"
    "\n"
    "moravel3d-cli <command> --help shows the command's options.";

// Built at run time because the list of formats comes from the translator's own table; the number
// shown before each name is the one translateFormatText was asked for, counting from 0.
QString translateHelp() {
  QString help =
      "usage: moravel3d-cli translate --format N|NAME IN OUT [--part-number TEXT]\n"
      "                               [--units inch|mm]\n"
      "\n"
      "  --format N|NAME     the output format, by number or by name:\n";
  for (int i = 0; i < files::translateFormatCount; ++i)
    help += QString("                        %1  %2\n").arg(i).arg(files::translateFormatText(i));
  help +=
      "  --part-number TEXT  ACL: the PARTNO line (none when not given)\n"
      "  --units inch|mm     the current unit, for SPECIAL's UNIT line; default: the\n"
      "                      unit of the program's settings (inch when it has none)\n"
      "\n"
      "The coordinates are written in the unit of the input file. OUT is replaced\n"
      "only when the translation is complete. With SOURCE_DATE_EPOCH set, the IGES\n"
      "date is that time (UTC) instead of now.";
  return help;
}

// Returns the exit status so that a caller can report and leave in one return statement. An empty
// command, used by main before a command is known, points to the general help instead.
int usageError(const QString& problem, const QString& command) {
  say("moravel3d-cli: " + problem);
  say(command.isEmpty() ? QString("Try 'moravel3d-cli --help'.")
                        : "Try 'moravel3d-cli " + command + " --help'.");
  return exitUsage;
}

// The current unit as the program would start with it.
double settingsUnitFactor() {
  SettingsRecord settings;
  // The defaults go in first, so a settings file that can't be opened still leaves a usable unit.
  config::setDefaultSettings(settings);
  QFile file(config::settingsFilePath());
  // At most 1 << 20 bytes (1 MiB) are read, however large the file is.
  if (file.open(QIODevice::ReadOnly)) config::parseSettingsText(file.read(1 << 20), settings);
  return isMillimetres(settings.controller.unitFactor) ? 25.4 : 1.0;
}

// Answers the translator's request for a part number with the text from the command line, so that
// a batch run never stops to ask. Without --part-number the text is empty.
class CliProgress : public files::TranslateProgress {
 public:
  explicit CliProgress(QString partNumber) : partNumber_(std::move(partNumber)) {}
  QString partNumber() override { return partNumber_; }

 private:
  QString partNumber_;
};

// Splits "--name=value" and "--name value"; returns false on a missing value.
bool takeValue(const QStringList& args, int& i, const QString& name, QString& value) {
  const QString& arg = args[i];
  // For "--format=3" the name has 8 characters, so the value starts at position 9 and is "3".
  // "--format=" gives an empty value and still succeeds; judging the value is left to the caller.
  if (arg.startsWith(name + "=")) {
    value = arg.mid(name.size() + 1);
    return true;
  }
  if (i + 1 >= args.size()) return false;
  // Moves the caller's loop index onto the value, so the loop doesn't read it again as an option
  // or path. The value is taken as it stands, even when it begins with dashes.
  value = args[++i];
  return true;
}

// Collects options and paths in whatever order they come, then checks them together and makes one
// call to the translator. Bad usage returns before the translation starts. An option given twice
// keeps its last value.
int runTranslate(const QStringList& args) {
  std::optional<files::TranslateFormat> format;
  std::optional<double> unitFactor;
  QString partNumber;
  QStringList paths;
  bool onlyPaths = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    // Only a double dash starts an option: "-x" counts as a path, and after a bare "--" so does
    // everything else, which allows file names that begin with dashes.
    if (onlyPaths || !arg.startsWith("--") || arg == "-") {
      paths << arg;
      continue;
    }
    if (arg == "--") {
      onlyPaths = true;
    } else if (arg == "--help") {
      // Help ends the run as soon as it is reached, so it works without a format or paths, but a
      // mistake in an earlier argument is reported first.
      showHelp(translateHelp());
      return exitDone;
    } else if (arg == "--format" || arg.startsWith("--format=")) {
      QString value;
      if (!takeValue(args, i, "--format", value))
        return usageError("--format needs a value", "translate");
      format = files::parseTranslateFormat(value);
      if (!format) return usageError("unknown format '" + value + "'", "translate");
    } else if (arg == "--part-number" || arg.startsWith("--part-number=")) {
      if (!takeValue(args, i, "--part-number", partNumber))
        return usageError("--part-number needs a value", "translate");
      // PARTNO is a single line of the output; a line break in the text would turn the rest of it
      // into a line of its own.
      if (partNumber.contains('\n') || partNumber.contains('\r'))
        return usageError("the part number must be one line", "translate");
    } else if (arg == "--units" || arg.startsWith("--units=")) {
      QString value;
      if (!takeValue(args, i, "--units", value))
        return usageError("--units needs a value", "translate");
      if (value == "inch")
        unitFactor = 1.0;
      else if (value == "mm")
        unitFactor = 25.4;
      else
        return usageError("--units is inch or mm, not '" + value + "'", "translate");
    } else {
      return usageError("unknown option '" + arg + "'", "translate");
    }
  }
  // Checked only after the loop, since --format may stand behind the paths.
  if (!format) return usageError("--format is missing", "translate");
  if (paths.size() != 2) return usageError("translate needs IN and OUT", "translate");

  files::TranslateRequest request;
  request.inputPath = paths[0];
  request.outputPath = paths[1];
  request.format = *format;
  // The settings are read only when --units was not given, so a script that names the unit doesn't
  // depend on the user's settings file.
  request.unitFactor = unitFactor ? *unitFactor : settingsUnitFactor();
  // Reproducible output for scripts and tests: the IGES date from the
  // conventional SOURCE_DATE_EPOCH (in UTC) instead of the local time.
  bool haveEpoch = false;
  // haveEpoch stays false when the variable is unset, empty or not a whole number, and the request
  // then keeps its own timestamp. A value of 86400 gives 2 January 1970, 00:00 UTC.
  const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&haveEpoch);
  if (haveEpoch) request.timestamp = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
  CliProgress progress(partNumber);
  const files::TranslateResult result = files::translateDataFile(request, progress);
  // Reported before the result is looked at, so the count is shown for a failed translation too.
  // Skipped lines alone don't change the exit status.
  if (result.skippedLines > 0)
    say(QString("moravel3d-cli: %1 line(s) of %2 are neither points nor remarks; left out")
            .arg(result.skippedLines)
            .arg(request.inputPath));
  if (!result.ok()) {
    say("moravel3d-cli: " + (result.message.isEmpty() ? QString("cancelled") : result.message));
    return exitFailed;
  }
  return exitDone;
}

// Positional arguments of a command without options; --help shows help.
// Returns -1 when the command is to run, else the exit status.
int takePaths(const QString& command, const QStringList& args, int count, const char* help,
              QStringList& paths) {
  // Help returns exitDone, which is 0, so callers stop on any status of 0 or more, and that covers
  // both help and bad usage.
  bool onlyPaths = false;
  for (const QString& arg : args) {
    if (!onlyPaths && arg == "--help") {
      showHelp(help);
      return exitDone;
    }
    if (!onlyPaths && arg == "--") {
      onlyPaths = true;
    } else if (!onlyPaths && arg.startsWith("--")) {
      return usageError("unknown option '" + arg + "'", command);
    } else {
      paths << arg;
    }
  }
  // A surplus file gets its own message for one-file commands. With a count of 2, both one path
  // and three paths end in the "needs IN and OUT" message below.
  if (count == 1 && paths.size() > 1) return usageError(command + " takes one file", command);
  if (paths.size() != count)
    return usageError(command + (count == 2 ? " needs IN and OUT" : " needs IN"), command);
  return -1;
}

int runCompact(const QStringList& args) {
  QStringList paths;
  const int status = takePaths("compact", args, 2,
                               "usage: moravel3d-cli compact IN OUT\n\n"
                               "Writes OUT as the program's Save would write the measurement "
                               "file IN:\ndeletions applied, points in index order, the last "
                               "measurement of a point\nkept, CR LF line ends. IN is only read "
                               "(OUT may not be IN). Lines longer\nthan 99 characters are split "
                               "and lines that are neither points nor\nremarks left out, as the "
                               "program does; a warning says how many.",
                               paths);
  if (status >= 0) return status;
  QString error, warning;
  // On failure the error text is shown and the status is 1; a warning alone still counts as done.
  if (!files::compactFileForCli(paths[0], paths[1], error, warning)) {
    say("moravel3d-cli: " + error);
    return exitFailed;
  }
  if (!warning.isEmpty()) say("moravel3d-cli: warning: " + warning);
  return exitDone;
}

int runCheck(const QStringList& args) {
  QStringList paths;
  const int status = takePaths("check", args, 1,
                               "usage: moravel3d-cli check IN\n\n"
                               "Reads IN as the program's Open does and reports what it holds "
                               "and what\nopening and saving it would do; exit status 0 when "
                               "the program opens it,\n1 otherwise.",
                               paths);
  if (status >= 0) return status;
  QString report, error;
  const bool opens = files::checkFile(paths[0], report, error);
  // The report is the command's result, so it goes to standard output while the error goes to
  // standard error. It is printed even when the file would not open. fputs adds no line end of its
  // own.
  std::fputs(report.toLocal8Bit().constData(), stdout);
  if (!opens) say("moravel3d-cli: " + error);
  return opens ? exitDone : exitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Must come after the application object, whose constructor takes over the user's locale on
  // Unix. With a decimal comma in force, the C functions would read "1.5" as 1 and print commas
  // into the output.
  std::setlocale(LC_NUMERIC, "C");
  // Past a file-size limit a write fails and is reported, the program is not killed.
  platform::ignoreFileSizeSignal();
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QFile::decodeName(argv[i]);
  if (args.isEmpty()) return usageError("a command is missing", QString());
  // Taken off the list, so the run functions see only their own arguments.
  const QString command = args.takeFirst();
  if (command == "--help" || command == "-h" || command == "help") {
    showHelp(mainHelp);
    return exitDone;
  }
  if (command == "translate") return runTranslate(args);
  if (command == "compact") return runCompact(args);
  if (command == "check") return runCheck(args);
  return usageError("unknown command '" + command + "'", QString());
}
