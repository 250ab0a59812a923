// Field-by-field access to a plain aggregate record (one whose fields are all
// public, with no base class), in declaration order. A group of the settings
// record is walked this way, so a field added to the group is walked too.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace record_fields {

namespace detail {

struct AnyField {
  template <class T>
  operator T() const;  // never defined: only used to count fields
};

template <class T, class... Fields>
constexpr std::size_t count() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; })
    return count<T, Fields..., AnyField>();
  else
    return sizeof...(Fields);
}

}  // namespace detail

template <class T>
inline constexpr std::size_t fieldCount = detail::count<std::remove_cvref_t<T>>();

// The fields of r as a tuple of references.
template <class T>
auto tie(T& r) {
  constexpr std::size_t n = fieldCount<T>;
  static_assert(n >= 1 && n <= 16, "record_fields::tie handles records of 1 to 16 fields");
  // clang-format off
  if constexpr (n == 1) { auto& [a] = r; return std::tie(a); }
  else if constexpr (n == 2) { auto& [a, b] = r; return std::tie(a, b); }
  else if constexpr (n == 3) { auto& [a, b, c] = r; return std::tie(a, b, c); }
  else if constexpr (n == 4) { auto& [a, b, c, d] = r; return std::tie(a, b, c, d); }
  else if constexpr (n == 5) { auto& [a, b, c, d, e] = r; return std::tie(a, b, c, d, e); }
  else if constexpr (n == 6) { auto& [a, b, c, d, e, f] = r; return std::tie(a, b, c, d, e, f); }
  else if constexpr (n == 7) { auto& [a, b, c, d, e, f, g] = r; return std::tie(a, b, c, d, e, f, g); }
  else if constexpr (n == 8) { auto& [a, b, c, d, e, f, g, h] = r; return std::tie(a, b, c, d, e, f, g, h); }
  else if constexpr (n == 9) { auto& [a, b, c, d, e, f, g, h, i] = r; return std::tie(a, b, c, d, e, f, g, h, i); }
  else if constexpr (n == 10) { auto& [a, b, c, d, e, f, g, h, i, j] = r; return std::tie(a, b, c, d, e, f, g, h, i, j); }
  else if constexpr (n == 11) { auto& [a, b, c, d, e, f, g, h, i, j, k] = r; return std::tie(a, b, c, d, e, f, g, h, i, j, k); }
  else if constexpr (n == 12) { auto& [a, b, c, d, e, f, g, h, i, j, k, l] = r; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l); }
  else if constexpr (n == 13) { auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = r; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m); }
  else if constexpr (n == 14) { auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o] = r; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o); }
  else if constexpr (n == 15) { auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p] = r; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p); }
  else { auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q] = r; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q); }
  // clang-format on
}

namespace detail {

template <class A, class B, class C, class Fn, std::size_t... I>
void forEach(A&& a, B&& b, C&& c, Fn& fn, std::index_sequence<I...>) {
  (fn(std::get<I>(a), std::get<I>(b), std::get<I>(c)), ...);
}

}  // namespace detail

// Calls fn(fieldOfA, fieldOfB, fieldOfC) for each field, in order.
template <class T, class Fn>
void forEachField(T& a, T& b, const T& c, Fn&& fn) {
  auto ta = tie(a);
  detail::forEach(ta, tie(b), tie(c), fn,
                  std::make_index_sequence<std::tuple_size_v<decltype(ta)>>{});
}

}  // namespace record_fields
