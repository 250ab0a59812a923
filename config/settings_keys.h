// The settings file's keys: one row per KEY=value line, in the order the file
// is written. The row names the field, how its value is read and written, its
// default and the rule applied once the whole file has been read. Adding a
// key is adding a row to settingsKeys().
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "config/settings_record.h"

namespace config {

enum class KeyFormat {
  integer,    // "%d"
  real,       // "%f"
  magnitude,  // "%f", read as its absolute value
  onOff,      // "on" / "off"
  parity,     // "even" / "none" (read also "odd")
  text,       // the rest of the line, read whole
  triple,     // "%lf,%lf,%lf", read whole
};

// Where a key's value lives in the record.
using KeyField = std::variant<int32_t*, float*, char*, FixedText<256>*, std::array<double*, 3>,
                              CollectionMode*, TriggerMode*>;

struct SettingsKey {
  std::string_view name;
  KeyField (*field)(SettingsRecord&);
  KeyFormat format;
  double defaultValue;  // a character for parity; text defaults to empty
  // Run once the whole file has been read (nullptr: none).
  void (*afterRead)(SettingsRecord&) = nullptr;
  // A key of our own: left out of the file while it holds its default, so a
  // file of defaults stays the documented one.
  bool onlyWhenChanged = false;
};

std::span<const SettingsKey> settingsKeys();

// The row of a key, or nullptr.
const SettingsKey* findSettingsKey(std::string_view name);

}  // namespace config
