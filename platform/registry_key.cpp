/*
 * Keeps numbers as text in a QSettings store: the typed setters format the number and pass it to
 * setText(), and the typed getters fetch the text with getText() and scan it. The constructor
 * opens either the native store or the test INI file; if that fails, settings_ stays null and
 * every later read or write returns false. A getter changes its output argument only on success,
 * so callers can preload it with a default.
 */
#include "platform/registry_key.h"

#include <QFileInfo>
#include <QSettings>

#include <cinttypes>
#include <cstdio>

namespace platform {

namespace {

// Read once by each constructor, so a change affects keys made afterwards and not those already
// open.
QString& testStorePath() {
  static QString path;
  return path;
}

// A value is read into a buffer of this many bytes, terminator included.
constexpr int kValueBytes = 128;

// NoError falls to the default and gives an empty text.
QString statusText(QSettings::Status status) {
  switch (status) {
    case QSettings::AccessError:
      return QStringLiteral("The settings store could not be accessed.");
    case QSettings::FormatError:
      return QStringLiteral("The settings store is not in a readable format.");
    default:
      return QString();
  }
}

}  // namespace

void RegistryKey::useStoreForTests(const QString& iniPath) {
  testStorePath() = iniPath;
}

RegistryKey::RegistryKey() {
  const QString& iniPath = testStorePath();
  if (iniPath.isEmpty()) {
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("KELM"), QStringLiteral("Moravel 3D"));
  } else {
    // The store must be a readable file or creatable in an existing folder.
    const QFileInfo info(iniPath);
    // An existing path must be a readable file, not a folder. A missing file needs only its
    // folder, since QSettings creates the file when it writes.
    const bool usable = info.exists() ? (info.isFile() && info.isReadable())
                                      : QFileInfo(info.absolutePath()).isDir();
    if (!usable) {
      lastError_ = QSettings::AccessError;
      lastErrorText_ = statusText(QSettings::AccessError);
      return;
    }
    settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
  }
  // The status must be copied before reset(), because it goes away with the QSettings object. The
  // null pointer then marks the key as not open.
  if (settings_->status() != QSettings::NoError) {
    lastError_ = settings_->status();
    lastErrorText_ = statusText(settings_->status());
    settings_.reset();
  }
}

RegistryKey::~RegistryKey() {
  if (settings_) settings_->sync();
}

bool RegistryKey::isOpen() const {
  return settings_ != nullptr;
}

bool RegistryKey::setText(const QString& name, const QString& text) {
  if (!settings_) return false;
  settings_->setValue(name, text);
  // setValue() alone changes only the copy in memory. Syncing here writes it out, so that the
  // status checked next covers this write.
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    lastError_ = settings_->status();
    lastErrorText_ = statusText(settings_->status());
    return false;
  }
  // Success does not clear lastError_, which keeps the last recorded failure.
  return true;
}

bool RegistryKey::getText(const QString& name, QString& text) {
  if (!settings_) return false;
  // An invalid QVariant means the name is missing, which sets it apart from a stored empty string.
  const QVariant value = settings_->value(name);
  if (!value.isValid()) {
    lastError_ = 2;  // the value does not exist
    lastErrorText_ = QStringLiteral("The value does not exist.");
    return false;
  }
  // Cuts the text to 127 characters, the buffer size less its terminator.
  text = value.toString().left(kValueBytes - 1);
  return true;
}

bool RegistryKey::setInt(const QString& name, int32_t value) {
  char text[kValueBytes];
  std::snprintf(text, sizeof text, "%d", value);
  return setText(name, QString::fromLatin1(text));
}

bool RegistryKey::getInt(const QString& name, int32_t& value) {
  QString text;
  if (!getText(name, text)) return false;
  // Scanned into a local so that value stays untouched on failure. Only the leading number counts:
  // "12abc" gives 12, and "3.7" gives 3.
  int32_t v = 0;
  if (std::sscanf(text.toLatin1().constData(), "%" SCNd32, &v) != 1) return false;
  value = v;
  return true;
}

bool RegistryKey::setLong(const QString& name, int32_t value) {
  char text[kValueBytes];
  std::snprintf(text, sizeof text, "%" PRId32, value);
  return setText(name, QString::fromLatin1(text));
}

bool RegistryKey::getLong(const QString& name, int32_t& value) {
  // Both kinds are stored as plain decimal text, so one reader serves both.
  return getInt(name, value);
}

bool RegistryKey::setDouble(const QString& name, double value) {
  char text[kValueBytes];
  // "%lf" keeps six decimals: 2.0005 is stored as "2.000500", and 0.0000001 is stored as zero.
  std::snprintf(text, sizeof text, "%lf", value);
  return setText(name, QString::fromLatin1(text));
}

bool RegistryKey::getDouble(const QString& name, double& value) {
  QString text;
  if (!getText(name, text)) return false;
  double v = 0.0;
  if (std::sscanf(text.toLatin1().constData(), "%lf", &v) != 1) return false;
  value = v;
  return true;
}

}  // namespace platform
