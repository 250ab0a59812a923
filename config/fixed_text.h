// A zero-terminated text in a fixed buffer of N bytes (at most N - 1 characters),
// as the shared records hold their texts. Bytes are kept as they are (Latin-1).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
struct FixedText {
  static_assert(N > 1);
  static constexpr std::size_t capacity = N - 1;  // characters, without the terminator

  char text[N] = {};

  FixedText() = default;
  FixedText(std::string_view value) { assign(value); }  // NOLINT: implicit on purpose

  // Stores value, cut to the capacity; the rest of the buffer is cleared.
  void assign(std::string_view value) {
    const std::size_t n = value.size() < capacity ? value.size() : capacity;
    std::memset(text, 0, N);
    if (n) std::memcpy(text, value.data(), n);
  }
  // Any text (a literal, std::string, string_view); "= {}" clears.
  template <class Text>
  requires std::convertible_to<const Text&, std::string_view> FixedText& operator=(
      const Text& value) {
    assign(std::string_view(value));
    return *this;
  }

  // For sscanf("%29s") and the like; the last byte stays the terminator.
  char* data() { return text; }
  const char* c_str() const { return text; }
  // The buffer size in bytes, terminator included (as for a char array).
  static constexpr std::size_t size() { return N; }
  std::size_t length() const { return strnlen(text, N); }
  bool empty() const { return text[0] == '\0'; }
  std::string_view view() const { return std::string_view(text, length()); }
  std::string str() const { return std::string(view()); }

  // Texts compare by their characters, whatever follows the terminator.
  friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }
  friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
};
