#pragma once
// The letters a to z and A to Z: the only bytes that names and answers change case for.

namespace ascii {
/// A to Z or a to z.
constexpr bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
/// `c` raised to A to Z when it is a to z; every other byte as it is.
constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
/// `c` lowered to a to z when it is A to Z; every other byte as it is.
constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace ascii
