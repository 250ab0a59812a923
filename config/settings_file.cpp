#include "config/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "config/settings_keys.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/registry_key.h"

namespace config {

namespace {

const QString kCloseCommsValue = QStringLiteral("Close Communications With Focus");
constexpr const char* kFileName = "vostrane.ini";

// A line is read in pieces of this many characters; the rest of a longer line
// is read as a line of its own (see readWhole for the lines read whole).
constexpr std::size_t kLinePiece = 84;
// More than any settings file holds; a huge file is read this far only.
constexpr qint64 kMaxFileBytes = 1 << 20;

std::optional<QString>& cachedPath() {
  static std::optional<QString> path;
  return path;
}

QString locateSettingsFile() {
  const QString folder = qEnvironmentVariable("DOZAVIVI");
  if (!folder.isEmpty()) {
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + kFileName;
    return folder + QDir::separator() + kFileName;
  }
  if (!platform::programFolder().isEmpty()) return platform::writableFolder() + kFileName;
  const QString current = QDir::current().absoluteFilePath(kFileName);
  return current.isEmpty() ? QString::fromLatin1(kFileName) : current;
}

bool readInt(const std::string& value, int32_t& out) {
  int32_t v = 0;
  if (std::sscanf(value.c_str(), "%" SCNd32, &v) != 1) return false;
  out = v;
  return true;
}

bool readFloat(const std::string& value, float& out) {
  float v = 0.0f;
  if (std::sscanf(value.c_str(), "%f", &v) != 1) return false;
  out = v;
  return true;
}

bool readSwitch(const std::string& value, int32_t& out) {
  if (value == "on") {
    out = 1;
    return true;
  }
  if (value == "off") {
    out = 0;
    return true;
  }
  return false;
}

template <class Mode>
void readMode(const std::string& value, Mode& out) {
  int32_t v = static_cast<int32_t>(out);
  if (readInt(value, v)) out = static_cast<Mode>(v);
}

// One KEY=value line; keys compare exactly, unknown keys and values that do not
// parse change nothing.
void applyLine(std::string_view name, const std::string& value, SettingsRecord& s) {
  const SettingsKey* key = findSettingsKey(name);
  if (key == nullptr) return;
  std::visit(
      [&](auto field) {
        using Field = decltype(field);
        if constexpr (std::is_same_v<Field, int32_t*>) {
          if (key->format == KeyFormat::onOff)
            readSwitch(value, *field);
          else
            readInt(value, *field);
        } else if constexpr (std::is_same_v<Field, float*>) {
          float v = 0.0f;
          if (readFloat(value, v)) *field = key->format == KeyFormat::magnitude ? std::fabs(v) : v;
        } else if constexpr (std::is_same_v<Field, char*>) {
          if (value == "even")
            *field = 'e';
          else if (value == "none")
            *field = 'n';
          else if (value == "odd")
            *field = 'o';
        } else if constexpr (std::is_same_v<Field, FixedText<256>*>) {
          // Only the remainder of a cut line gets here; whole lines of this
          // key are taken before they are cut.
          *field = value;
        } else if constexpr (std::is_same_v<Field, std::array<double*, 3>>) {
          double v[3] = {};
          if (std::sscanf(value.c_str(), "%lf,%lf,%lf", &v[0], &v[1], &v[2]) != 3) return;
          for (int i = 0; i < 3; ++i) *field[i] = v[i];
        } else {
          readMode(value, *field);
        }
      },
      key->field(s));
}

// Lines whose value may be longer than a line piece are read whole: DATA_PATH
// (a folder), and the three-number lines, whose "%lf" values may be written
// longer than a piece.
bool readWhole(std::string_view line) {
  for (const SettingsKey& key : settingsKeys()) {
    if (key.format != KeyFormat::text && key.format != KeyFormat::triple) continue;
    if (line.size() > key.name.size() && line.starts_with(key.name) && line[key.name.size()] == '=')
      return true;
  }
  return false;
}

void applyPiece(std::string_view piece, SettingsRecord& s) {
  // Text after a zero byte is not part of the line.
  piece = piece.substr(0, piece.find('\0'));
  const std::size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return;
  applyLine(piece.substr(0, eq), std::string(piece.substr(eq + 1)), s);
}

void appendLine(QByteArray& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The line is written whole: "%f" and "%lf" have no width bound, and a
// line cut here would read back as another value.
void appendLine(QByteArray& out, const char* format, ...) {
  char buffer[160];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n >= int(sizeof buffer)) {
    std::string whole(std::size_t(n) + 1, '\0');
    std::vsnprintf(whole.data(), whole.size(), format, again);
    out.append(whole.data(), n);
  } else if (n > 0) {
    out.append(buffer, n);
  }
  va_end(again);
  out.append("\r\n");
}

}  // namespace

QString settingsFilePath() {
  std::optional<QString>& path = cachedPath();
  if (!path) path = locateSettingsFile();
  return *path;
}

void forgetSettingsFilePath() {
  cachedPath().reset();
}

QString carryOverOlderSettings() {
  if (!qEnvironmentVariableIsEmpty("DOZAVIVI")) return {};
  const QString target = settingsFilePath();
  const QFileInfo targetInfo(target);
  if (targetInfo.exists() || targetInfo.isSymLink()) return {};

  const QString targetCanonical =
      QDir(targetInfo.absolutePath()).canonicalPath() + QLatin1Char('/') + kFileName;
  QStringList candidates{QDir::current().absoluteFilePath(kFileName),
                         platform::programFolder() + kFileName};
  for (const QString& folder : platform::olderProgramFolders())
    candidates.append(folder + kFileName);
  for (const QString& from : candidates) {
    const QString canonical = QFileInfo(from).canonicalFilePath();
    if (canonical.isEmpty() || canonical == targetCanonical) continue;
    QByteArray text;
    if (platform::readRegularFile(from, kMaxFileBytes, text) != platform::ReadStatus::Done)
      continue;
    if (!platform::writeFileAtomically(target, text)) return {};
    return from;
  }
  return {};
}

QByteArray carriedOverNote(const QString& from, const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  QByteArray line =
      QString::asprintf("SETTINGS: DATE: %02d-%02d-%02d, TIME: %02d:%02d:%02d, ", date.month(),
                        date.day(), date.year() % 100, time.hour(), time.minute(), time.second())
          .toLatin1();
  line += kFileName;
  line += " carried over from ";
  // The entry stays one line whatever the path holds.
  QByteArray path = from.toLocal8Bit();
  path.replace('\r', ' ').replace('\n', ' ');
  line += path;
  line += "\r\n";
  return line;
}

void setDefaultSettings(SettingsRecord& s) {
  s = SettingsRecord{};
  for (const SettingsKey& key : settingsKeys()) {
    std::visit(
        [&](auto field) {
          using Field = decltype(field);
          if constexpr (std::is_same_v<Field, int32_t*>)
            *field = static_cast<int32_t>(key.defaultValue);
          else if constexpr (std::is_same_v<Field, float*>)
            *field = static_cast<float>(key.defaultValue);
          else if constexpr (std::is_same_v<Field, char*>)
            *field = static_cast<char>(key.defaultValue);
          else if constexpr (std::is_same_v<Field, FixedText<256>*>)
            *field = {};
          else if constexpr (std::is_same_v<Field, std::array<double*, 3>>)
            for (double* v : field) *v = key.defaultValue;
          else
            *field = static_cast<std::remove_pointer_t<Field>>(key.defaultValue);
        },
        key.field(s));
  }
  // What no key holds.
  s.controller.unitLabel = "\" ";
  s.controller.unitFactor = 1.0;
  s.user.linkTimeout = 1000;
  s.user.linkTimeBase = 50;
  s.user.closeCommsOutOfFocus = 1;
  s.user.fixedLayout = 1;
}

void applyAfterReadRules(SettingsRecord& s) {
  for (const SettingsKey& key : settingsKeys())
    if (key.afterRead) key.afterRead(s);
}

void parseSettingsText(const QByteArray& text, SettingsRecord& s) {
  const std::string_view all(text.constData(), std::size_t(text.size()));
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (readWhole(line)) {
      applyPiece(line, s);
      continue;
    }
    for (std::size_t at = 0; at < line.size(); at += kLinePiece)
      applyPiece(line.substr(at, kLinePiece), s);
  }
}

QByteArray formatSettingsText(const SettingsRecord& record) {
  // The rows hand out fields of a record they may change; writing only reads them.
  SettingsRecord& s = const_cast<SettingsRecord&>(record);
  QByteArray out;
  out.reserve(1400 + int(s.user.dataPath.length()));
  for (const SettingsKey& key : settingsKeys()) {
    const std::string name(key.name);
    if (key.onlyWhenChanged) {
      const KeyField field = key.field(s);
      const auto* value = std::get_if<int32_t*>(&field);
      if (value && **value == int32_t(key.defaultValue)) continue;
    }
    std::visit(
        [&](auto field) {
          using Field = decltype(field);
          if constexpr (std::is_same_v<Field, int32_t*>) {
            if (key.format == KeyFormat::onOff)
              appendLine(out, "%s=%s", name.c_str(), *field ? "on" : "off");
            else
              appendLine(out, "%s=%d", name.c_str(), *field);
          } else if constexpr (std::is_same_v<Field, float*>) {
            appendLine(out, "%s=%f", name.c_str(), double(*field));
          } else if constexpr (std::is_same_v<Field, char*>) {
            appendLine(out, "%s=%s", name.c_str(), *field == 'e' ? "even" : "none");
          } else if constexpr (std::is_same_v<Field, FixedText<256>*>) {
            out.append(name.c_str());
            out.append('=');
            out.append(field->c_str(), qsizetype(field->length()));
            out.append("\r\n");
          } else if constexpr (std::is_same_v<Field, std::array<double*, 3>>) {
            appendLine(out, "%s=%lf,%lf,%lf", name.c_str(), *field[0], *field[1], *field[2]);
          } else {
            appendLine(out, "%s=%d", name.c_str(), static_cast<int32_t>(*field));
          }
        },
        key.field(s));
  }
  return out;
}

void resetSettings(SettingsRecord& s) {
  setDefaultSettings(s);
  readSettings(s);
  applyAfterReadRules(s);
}

void readSettings(SettingsRecord& s) {
  {
    platform::RegistryKey key;
    key.getInt(kCloseCommsValue, s.user.closeCommsOutOfFocus);
  }
  // Only a regular file is read (a FIFO or a device in its place would block
  // the start or never end); no file yet, or none we can read: the defaults stay.
  platform::ReadStatus status = platform::ReadStatus::Done;
  const std::unique_ptr<QFile> file = platform::openRegularFile(settingsFilePath(), status);
  if (!file) return;
  const QByteArray text = file->read(kMaxFileBytes);
  parseSettingsText(text, s);
}

bool writeSettings(const SettingsRecord& s) {
  {
    platform::RegistryKey key;
    key.setInt(kCloseCommsValue, s.user.closeCommsOutOfFocus);
  }
  // The new text replaces the old file only once it is complete and on disk,
  // so a full disk, a crash or a power cut keeps the old file.
  return platform::writeFileAtomically(settingsFilePath(), formatSettingsText(s));
}

}  // namespace config
