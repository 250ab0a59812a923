#include "config/settings_file.h"

#include <QDir>
#include <QFile>

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/registry_key.h"

namespace config {

namespace {

const QString kCloseCommsValue = QStringLiteral("Close Communications With Focus");
constexpr const char* kFileName = "vostrane.ini";

// A line is read in pieces of this many characters; the rest of a longer line
// is read as a line of its own. DATA_PATH lines are read whole, and so are the
// three-number lines, whose "%lf" values may be written longer than a piece.
constexpr std::size_t kLinePiece = 84;
constexpr std::string_view kDataPathKey = "DATA_PATH=";
constexpr std::string_view kWholeLineKeys[] = {
    "LOCKED_PLANE_VEC=", "LOCKED_PLANE_MAT1=", "LOCKED_PLANE_MAT2=", "LOCKED_PLANE_MAT3="};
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

bool readTriple(const std::string& value, double out[3]) {
  double v[3] = {};
  if (std::sscanf(value.c_str(), "%lf,%lf,%lf", &v[0], &v[1], &v[2]) != 3) return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
  return true;
}

void setRotationColumn(CoordSystem& system, int column, const double v[3]) {
  setColumn(system.rotation, column, Vector3{v[0], v[1], v[2]});
}

// One KEY=value line; keys compare exactly, unknown keys and values that do not
// parse change nothing.
void applyLine(std::string_view key, const std::string& value, SettingsRecord& s) {
  struct IntKey {
    std::string_view key;
    int32_t SettingsRecord::*field;
  };
  static const IntKey intKeys[] = {
      {"PORT", &SettingsRecord::port},
      {"BAUD", &SettingsRecord::baud},
      {"DATA", &SettingsRecord::dataBits},
      {"STOP", &SettingsRecord::stopBits},
      {"FREQ1", &SettingsRecord::frontFrequency},
      {"FREQ2", &SettingsRecord::backFrequency},
      {"FORMAT", &SettingsRecord::format},
      {"DATA_COLLECTION_MODE", &SettingsRecord::collectionMode},
      {"LOCKED_PLANE", &SettingsRecord::lockedPlane},
      {"LOCKED_PLANE_RANGE_NUMBER", &SettingsRecord::rangeNumber},
      {"CAPTURE_XYZ", &SettingsRecord::captureXyz},
      {"CAPTURE_ABC", &SettingsRecord::captureAbc},
      {"CAPTURE_IJK", &SettingsRecord::captureIjk},
      {"CAPTURE_FOLLOW", &SettingsRecord::captureFollow},
      {"DRO_XYZ", &SettingsRecord::droXyz},
      {"DRO_ABC", &SettingsRecord::droAbc},
      {"DRO_IJK", &SettingsRecord::droIjk},
      {"AUTOSAVE", &SettingsRecord::autoSave},
      {"BUILD_MODE_PLANE", &SettingsRecord::buildModePlane},
      {"TOGGLE_DRO", &SettingsRecord::readoutOn},
      {"OPTIONS_PORT", &SettingsRecord::optionPort},
      {"TRIGGER_MODE", &SettingsRecord::triggerMode},
      {"EDIT_FONT_SIZE", &SettingsRecord::bufferFontSize},
  };
  for (const IntKey& k : intKeys) {
    if (key == k.key) {
      readInt(value, s.*k.field);
      return;
    }
  }

  struct FloatKey {
    std::string_view key;
    float SettingsRecord::*field;
  };
  static const FloatKey floatKeys[] = {
      {"STREAM", &SettingsRecord::streamResolution},
      {"LOCKED_PLANE_RANGE_BEGIN", &SettingsRecord::rangeBegin},
      {"BUILD_MODE_XYZ", &SettingsRecord::buildModeXyz},
      {"BUILD_MODE_IJK", &SettingsRecord::buildModeIjk},
  };
  for (const FloatKey& k : floatKeys) {
    if (key == k.key) {
      readFloat(value, s.*k.field);
      return;
    }
  }

  struct RectKey {
    std::string_view key;
    WindowRect SettingsRecord::*rect;
    int32_t WindowRect::*side;
  };
  static const RectKey rectKeys[] = {
      {"MAIN_WINDOW_TOP", &SettingsRecord::mainWindowRect, &WindowRect::top},
      {"MAIN_WINDOW_LEFT", &SettingsRecord::mainWindowRect, &WindowRect::left},
      {"MAIN_WINDOW_BOTTOM", &SettingsRecord::mainWindowRect, &WindowRect::bottom},
      {"MAIN_WINDOW_RIGHT", &SettingsRecord::mainWindowRect, &WindowRect::right},
      {"DRO_WINDOW_TOP", &SettingsRecord::droWindowRect, &WindowRect::top},
      {"DRO_WINDOW_LEFT", &SettingsRecord::droWindowRect, &WindowRect::left},
      {"DRO_WINDOW_BOTTOM", &SettingsRecord::droWindowRect, &WindowRect::bottom},
      {"DRO_WINDOW_RIGHT", &SettingsRecord::droWindowRect, &WindowRect::right},
      {"FILE_WINDOW_TOP", &SettingsRecord::fileWindowRect, &WindowRect::top},
      {"FILE_WINDOW_LEFT", &SettingsRecord::fileWindowRect, &WindowRect::left},
      {"FILE_WINDOW_BOTTOM", &SettingsRecord::fileWindowRect, &WindowRect::bottom},
      {"FILE_WINDOW_RIGHT", &SettingsRecord::fileWindowRect, &WindowRect::right},
  };
  for (const RectKey& k : rectKeys) {
    if (key == k.key) {
      readInt(value, s.*k.rect.*k.side);
      return;
    }
  }

  static const std::string_view tipKeys[] = {"TIP_DIAMETER_1", "TIP_DIAMETER_2", "TIP_DIAMETER_3",
                                             "TIP_DIAMETER_4"};
  for (int tip = 0; tip < 4; ++tip) {
    if (key == tipKeys[tip]) {
      readFloat(value, s.tipTable.tipDiameters[tip]);
      return;
    }
  }

  static const std::string_view matKeys[] = {"LOCKED_PLANE_MAT1", "LOCKED_PLANE_MAT2",
                                             "LOCKED_PLANE_MAT3"};
  for (int column = 0; column < 3; ++column) {
    if (key == matKeys[column]) {
      double v[3];
      if (readTriple(value, v)) setRotationColumn(s.userPlane, column, v);
      return;
    }
  }

  if (key == "LOCKED_PLANE_VEC") {
    double v[3];
    if (readTriple(value, v)) {
      s.userPlane.translation.x = v[0];
      s.userPlane.translation.y = v[1];
      s.userPlane.translation.z = v[2];
    }
  } else if (key == "LOCKED_PLANE_INCREMENT") {
    float v = 0.0f;
    if (readFloat(value, v)) s.increment = std::fabs(v);
  } else if (key == "DATA_PATH") {
    // Only the remainder of a cut line gets here; whole DATA_PATH lines are
    // taken before they are cut.
    s.dataPath = value;
  } else if (key == "SOUND") {
    readSwitch(value, s.sound);
  } else if (key == "ALARM_SOUND") {
    readSwitch(value, s.beepOnCapture);
  } else if (key == "PARITY") {
    if (value == "even")
      s.parity = 'e';
    else if (value == "none")
      s.parity = 'n';
    else if (value == "odd")
      s.parity = 'o';
  }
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

void setDefaultSettings(SettingsRecord& s) {
  s = SettingsRecord{};
  s.userPlane.rotation = Matrix3{};  // the user plane starts all zeros until the file sets it
  s.unitLabel = "\" ";
  s.unitFactor = 1.0;
  s.frontFrequency = 300;
  s.backFrequency = 600;
  s.port = 1;
  s.baud = 9600;
  s.parity = 'n';
  s.dataBits = 8;
  s.stopBits = 1;
  s.linkTimeout = 1000;
  s.linkTimeBase = 50;
  s.closeCommsOutOfFocus = 1;
  s.droXyz = 1;
  s.readoutOn = 1;
  s.streamResolution = 1.0f;
  s.bufferFontSize = 12;
  s.fixedLayout = 1;
  s.mainWindowRect = WindowRect{0, 0, 640, 480};
  s.droWindowRect = WindowRect{370, 0, 632, 215};
  s.fileWindowRect = WindowRect{0, 215, 632, 435};
}

void applyAfterReadRules(SettingsRecord& s) {
  if (s.dataBits == 7) {
    s.parity = 'e';
  } else {
    s.parity = 'n';
    s.dataBits = 8;
  }
  s.savedCollectionMode = s.collectionMode;
  s.triggerMode = s.optionPort ? 1 : 0;
  s.requestedTriggerMode = s.triggerMode;
  if (s.rangeNumber < 1) s.rangeNumber = 1;
  s.rangeEnd = s.rangeBegin + float(s.rangeNumber - 1) * s.increment;
  const int32_t size = s.bufferFontSize;
  if (size != 8 && size != 10 && size != 12 && size != 15) s.bufferFontSize = 12;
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

    if (line.substr(0, kDataPathKey.size()) == kDataPathKey) {
      // The folder may be longer than a line piece; it is taken whole, cut to
      // what the record holds.
      std::string_view value = line.substr(kDataPathKey.size());
      value = value.substr(0, value.find('\0'));
      s.dataPath = value;
      continue;
    }
    bool whole = false;
    for (std::string_view key : kWholeLineKeys) whole = whole || line.starts_with(key);
    if (whole) {
      applyPiece(line, s);
      continue;
    }
    for (std::size_t at = 0; at < line.size(); at += kLinePiece)
      applyPiece(line.substr(at, kLinePiece), s);
  }
}

QByteArray formatSettingsText(const SettingsRecord& s) {
  QByteArray out;
  out.reserve(1400 + int(s.dataPath.length()));
  appendLine(out, "PORT=%d", s.port);
  appendLine(out, "BAUD=%" PRId32, s.baud);
  appendLine(out, "DATA=%d", s.dataBits);
  appendLine(out, s.parity == 'e' ? "PARITY=even" : "PARITY=none");
  appendLine(out, "STOP=%d", s.stopBits);
  appendLine(out, s.sound ? "SOUND=on" : "SOUND=off");
  appendLine(out, s.beepOnCapture ? "ALARM_SOUND=on" : "ALARM_SOUND=off");
  appendLine(out, "FREQ1=%d", s.frontFrequency);
  appendLine(out, "FREQ2=%d", s.backFrequency);
  for (int tip = 0; tip < 4; ++tip)
    appendLine(out, "TIP_DIAMETER_%d=%f", tip + 1, double(s.tipTable.tipDiameters[tip]));
  appendLine(out, "FORMAT=%d", s.format);
  out.append("DATA_PATH=");
  out.append(s.dataPath.c_str(), qsizetype(s.dataPath.length()));
  out.append("\r\n");
  appendLine(out, "DATA_COLLECTION_MODE=%d", s.collectionMode);
  appendLine(out, "STREAM=%f", double(s.streamResolution));
  appendLine(out, "LOCKED_PLANE=%d", s.lockedPlane);
  appendLine(out, "LOCKED_PLANE_INCREMENT=%f", double(s.increment));
  appendLine(out, "LOCKED_PLANE_RANGE_BEGIN=%f", double(s.rangeBegin));
  appendLine(out, "LOCKED_PLANE_RANGE_NUMBER=%d", s.rangeNumber);
  const CoordSystem& plane = s.userPlane;
  appendLine(out, "LOCKED_PLANE_VEC=%lf,%lf,%lf", plane.translation.x, plane.translation.y,
             plane.translation.z);
  for (int column = 0; column < 3; ++column)
    appendLine(out, "LOCKED_PLANE_MAT%d=%lf,%lf,%lf", column + 1, plane.rotation(0, column),
               plane.rotation(1, column), plane.rotation(2, column));
  appendLine(out, "CAPTURE_XYZ=%d", s.captureXyz);
  appendLine(out, "CAPTURE_ABC=%d", s.captureAbc);
  appendLine(out, "CAPTURE_IJK=%d", s.captureIjk);
  appendLine(out, "CAPTURE_FOLLOW=%d", s.captureFollow);
  appendLine(out, "DRO_XYZ=%d", s.droXyz);
  appendLine(out, "DRO_ABC=%d", s.droAbc);
  appendLine(out, "DRO_IJK=%d", s.droIjk);
  appendLine(out, "AUTOSAVE=%d", s.autoSave);
  appendLine(out, "BUILD_MODE_XYZ=%f", double(s.buildModeXyz));
  appendLine(out, "BUILD_MODE_IJK=%f", double(s.buildModeIjk));
  appendLine(out, "BUILD_MODE_PLANE=%d", s.buildModePlane);
  appendLine(out, "TOGGLE_DRO=%d", s.readoutOn);
  appendLine(out, "OPTIONS_PORT=%d", s.optionPort);
  const struct {
    const char* name;
    const WindowRect& rect;
  } windows[] = {{"MAIN", s.mainWindowRect}, {"DRO", s.droWindowRect}, {"FILE", s.fileWindowRect}};
  for (const auto& w : windows) {
    appendLine(out, "%s_WINDOW_TOP=%d", w.name, w.rect.top);
    appendLine(out, "%s_WINDOW_LEFT=%d", w.name, w.rect.left);
    appendLine(out, "%s_WINDOW_BOTTOM=%d", w.name, w.rect.bottom);
    appendLine(out, "%s_WINDOW_RIGHT=%d", w.name, w.rect.right);
  }
  appendLine(out, "TRIGGER_MODE=%d", s.triggerMode);
  appendLine(out, "EDIT_FONT_SIZE=%d", s.bufferFontSize);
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
    key.getInt(kCloseCommsValue, s.closeCommsOutOfFocus);
  }
  QFile file(settingsFilePath());
  if (!file.open(QIODevice::ReadOnly)) return;  // no file yet: the defaults stay
  const QByteArray text = file.read(kMaxFileBytes);
  parseSettingsText(text, s);
}

bool writeSettings(const SettingsRecord& s) {
  {
    platform::RegistryKey key;
    key.setInt(kCloseCommsValue, s.closeCommsOutOfFocus);
  }
  // The new text replaces the old file only once it is complete and on disk,
  // so a full disk, a crash or a power cut keeps the old file.
  return platform::writeFileAtomically(settingsFilePath(), formatSettingsText(s));
}

}  // namespace config
