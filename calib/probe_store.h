// The probe library's own list of named probes, kept in "probes.txt" in the
// per-user data folder. Offsets, diameters and errors are stored in inches.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace calib {

struct LibraryProbe {
  std::string name;
  int tip = 3;  // 0..3; tips 0..2 hold the fixed probes
  std::array<double, 3> offset{};
  double diameter = 0.0;
  double error = 0.0;
  std::string calibrated;  // date of the last calibration, "" when never

  bool fixed() const { return tip != 3; }
  bool operator==(const LibraryProbe&) const = default;
};

// Longest probe name the store takes (the record's field holds one more byte).
inline constexpr size_t kProbeNameLimit = 127;
// Largest ball diameter accepted, inches.
inline constexpr double kDiameterLimit = 2.0;

class ProbeStore {
 public:
  // The three fixed probes; no custom one.
  ProbeStore();

  // The store's file in the per-user data folder.
  static QString defaultPath();

  // Reads path. A missing file gives the fixed probes (true); an unreadable or
  // malformed one leaves the store as it was (false, with error).
  bool load(const QString& path, QString* error = nullptr);
  // Writes path atomically: the old file stays whole on any failure.
  bool save(const QString& path, QString* error = nullptr) const;

  const std::vector<LibraryProbe>& probes() const { return probes_; }
  LibraryProbe* find(const std::string& name);
  // The probe of a tip: the fixed one of 0..2, the current custom probe of 3.
  LibraryProbe* probeOfTip(int tip);
  const std::string& currentCustom() const { return current_; }
  bool setCurrentCustom(const std::string& name);

  // The editing operations give an empty string on success, else the reason.
  QString add(const std::string& name);
  QString rename(const std::string& from, const std::string& to);
  QString remove(const std::string& name);
  QString setDiameter(const std::string& name, double inches);

  // The names of the fixed probes, as the program asks for them.
  static const char* fixedName(int tip);

 private:
  QString checkNewName(const std::string& name) const;
  std::vector<LibraryProbe> probes_;
  std::string current_;
};

// A strictly read number: the whole text, finite. nullopt otherwise.
std::optional<double> parseNumber(const QString& text);

}  // namespace calib
