/*
 * Holds the probe list in memory, with lengths in inches, and keeps it in a tab-separated text
 * file. A new store starts with three fixed probes for tips 0 to 2; add appends custom ones on tip
 * 3, and the current name picks which of them that tip stands for. The editing methods return an
 * empty string on success or a message for the operator. Pointers from find and probeOfTip lead
 * into the list itself, so adding or removing a probe can invalidate them.
 */
#include "calib/probe_store.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace calib {

namespace {

constexpr const char* kHeader = "MORAVEL PROBE LIBRARY 1";
// Indexed by tip number, so the order matters; the names are also written to the file as keys.
constexpr const char* kFixed[3] = {"[Point Probe]", "[Ball Probe]", "[Custom #1]"};

// Seventeen significant digits bring a double back exactly when the file is read again.
QString number(double v) {
  return QString::number(v, 'g', 17);
}

}  // namespace

ProbeStore::ProbeStore() {
  for (int tip = 0; tip < 3; ++tip) {
    LibraryProbe p;
    p.name = kFixed[tip];
    p.tip = tip;
    p.diameter = tip == 1 ? 0.25 : 0.0;
    probes_.push_back(p);
  }
}

const char* ProbeStore::fixedName(int tip) {
  return tip >= 0 && tip < 3 ? kFixed[tip] : "";
}

QString ProbeStore::defaultPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(folder);
  return folder + QStringLiteral("/probes.txt");
}

bool ProbeStore::load(const QString& path, QString* error) {
  QFile file(path);
  // No file yet is not an error: the store becomes the default one, whatever it held before.
  if (!file.exists()) {
    *this = ProbeStore();
    return true;
  }
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (error) *error = file.errorString();
    return false;
  }
  QTextStream in(&file);
  in.setEncoding(QStringConverter::Utf8);
  if (in.readLine() != QLatin1String(kHeader)) {
    if (error) *error = QStringLiteral("not a probe library file");
    return false;
  }
  // Lines are read into a separate store that replaces this one only at the end, so a bad line
  // leaves the present contents untouched.
  ProbeStore read;
  // The file lists the fixed probes too; left in place, the default ones would make those lines
  // fail the duplicate check.
  read.probes_.clear();
  int line = 1;
  while (!in.atEnd()) {
    const QString text = in.readLine();
    ++line;
    if (text.isEmpty()) continue;
    const QStringList f = text.split(QLatin1Char('\t'));
    // The name is only noted here, since its probe may come on a later line; it is checked once
    // all lines are read.
    if (f.size() == 2 && f[0] == QLatin1String("CURRENT")) {
      read.current_ = f[1].toStdString();
      continue;
    }
    // split keeps empty parts, so a probe never calibrated still has nine fields, the last one
    // empty.
    bool ok = f.size() == 9 && f[0] == QLatin1String("PROBE");
    LibraryProbe p;
    if (ok) {
      p.name = f[1].toStdString();
      p.tip = f[2].toInt(&ok);
      ok = ok && p.tip >= 0 && p.tip <= 3 && !p.name.empty() && p.name.size() <= kProbeNameLimit;
      const std::optional<double> values[5] = {parseNumber(f[3]), parseNumber(f[4]),
                                               parseNumber(f[5]), parseNumber(f[6]),
                                               parseNumber(f[7])};
      for (const auto& v : values) ok = ok && v.has_value();
      if (ok) {
        p.offset = {*values[0], *values[1], *values[2]};
        p.diameter = *values[3];
        p.error = *values[4];
        p.calibrated = f[8].toStdString();
        // Zero is allowed because two of the fixed probes start with that diameter. The search
        // covers the lines read so far, so a repeated name makes the file invalid.
        ok = p.diameter >= 0.0 && p.diameter <= kDiameterLimit && !read.find(p.name);
      }
    }
    if (!ok) {
      if (error) *error = QStringLiteral("line %1 is not a probe").arg(line);
      return false;
    }
    read.probes_.push_back(p);
  }
  // The fixed probes are always there, whatever the file held.
  for (int tip = 2; tip >= 0; --tip) {
    // Counting down while inserting at the front leaves the missing ones in tip order: with all
    // three absent, 2, 1 and 0 go in and the list begins 0, 1, 2.
    if (read.probeOfTip(tip)) continue;
    LibraryProbe p = ProbeStore().probes_[tip];
    read.probes_.insert(read.probes_.begin(), p);
  }
  // Only an existing custom probe may be current; a name that is unknown or belongs to a fixed
  // probe is dropped without failing the load.
  if (!read.find(read.current_) || read.find(read.current_)->fixed()) read.current_.clear();
  *this = std::move(read);
  return true;
}

bool ProbeStore::save(const QString& path, QString* error) const {
  QString text = QLatin1String(kHeader) + QLatin1Char('\n');
  for (const LibraryProbe& p : probes_) {
    QStringList f{QStringLiteral("PROBE"),
                  QString::fromStdString(p.name),
                  QString::number(p.tip),
                  number(p.offset[0]),
                  number(p.offset[1]),
                  number(p.offset[2]),
                  number(p.diameter),
                  number(p.error),
                  QString::fromStdString(p.calibrated)};
    text += f.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  if (!current_.empty())
    text += QStringLiteral("CURRENT\t") + QString::fromStdString(current_) + QLatin1Char('\n');
  // QSaveFile writes to a temporary file and replaces the old one at commit, so a failed save
  // leaves the earlier list intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

LibraryProbe* ProbeStore::find(const std::string& name) {
  for (LibraryProbe& p : probes_)
    if (p.name == name) return &p;
  return nullptr;
}

LibraryProbe* ProbeStore::probeOfTip(int tip) {
  // Tip 3 can have many probes, so the current name decides; null means that none is chosen.
  if (tip == 3) {
    LibraryProbe* p = find(current_);
    return p && !p->fixed() ? p : nullptr;
  }
  for (LibraryProbe& p : probes_)
    if (p.tip == tip) return &p;
  return nullptr;
}

bool ProbeStore::setCurrentCustom(const std::string& name) {
  const LibraryProbe* p = find(name);
  if (!p || p->fixed()) return false;
  current_ = name;
  return true;
}

QString ProbeStore::checkNewName(const std::string& name) const {
  const QString text = QString::fromStdString(name).trimmed();
  if (text.isEmpty()) return QStringLiteral("Enter a name for the probe.");
  if (name.size() > kProbeNameLimit)
    return QStringLiteral("A probe name has at most %1 characters.").arg(kProbeNameLimit);
  // Tabs part the fields and line breaks the records, so either in a name would make the saved
  // file unreadable.
  if (name.find('\t') != std::string::npos || name.find('\n') != std::string::npos)
    return QStringLiteral("A probe name cannot hold tabs or line breaks.");
  for (const LibraryProbe& p : probes_)
    if (p.name == name) return QStringLiteral("A probe named \"%1\" exists already.").arg(text);
  return {};
}

QString ProbeStore::add(const std::string& name) {
  if (QString why = checkNewName(name); !why.isEmpty()) return why;
  LibraryProbe p;
  p.name = name;
  p.tip = 3;
  p.diameter = 0.25;
  probes_.push_back(p);
  // The first custom probe becomes current by itself; later ones leave the choice as it is.
  if (current_.empty()) current_ = name;
  return {};
}

QString ProbeStore::rename(const std::string& from, const std::string& to) {
  LibraryProbe* p = find(from);
  if (!p) return QStringLiteral("No such probe.");
  if (p->fixed()) return QStringLiteral("The fixed probes keep their names.");
  // The probe being renamed is still in the list under its old name, so an unchanged name is
  // refused as a duplicate.
  if (QString why = checkNewName(to); !why.isEmpty()) return why;
  p->name = to;
  if (current_ == from) current_ = to;
  return {};
}

QString ProbeStore::remove(const std::string& name) {
  LibraryProbe* p = find(name);
  if (!p) return QStringLiteral("No such probe.");
  if (p->fixed()) return QStringLiteral("The fixed probes cannot be deleted.");
  probes_.erase(probes_.begin() + (p - probes_.data()));
  if (current_ == name) {
    current_.clear();
    for (const LibraryProbe& q : probes_)
      if (!q.fixed()) {
        current_ = q.name;
        break;
      }
  }
  return {};
}

QString ProbeStore::setDiameter(const std::string& name, double inches) {
  LibraryProbe* p = find(name);
  if (!p) return QStringLiteral("No such probe.");
  if (!(std::isfinite(inches) && inches > 0.0 && inches <= kDiameterLimit))
    return QStringLiteral("The ball diameter must be more than 0 and at most %1 inches.")
        .arg(kDiameterLimit);
  p->diameter = inches;
  return {};
}

std::optional<double> parseNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace calib
