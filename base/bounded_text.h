#pragma once
// Text: the byte string every part of the program passes around.

#include <cstddef>
#include <string>
#include <string_view>

/// A byte string of 0 to 32,767 bytes of any value. Building a longer one raises
/// error 5 "Illegal function call" at the current program line.
class Text {
 public:
  static constexpr std::size_t maxLength = 32767;

  Text() = default;
  /// The bytes of `bytes`; error 5 when longer than maxLength.
  Text(std::string_view bytes);  // NOLINT: implicit, texts are written as literals
  Text(const char* bytes) : Text(std::string_view(bytes)) {}

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  /// The byte at 0-based `index`, as an unsigned value.
  unsigned char operator[](std::size_t index) const {
    return static_cast<unsigned char>(bytes_[index]);
  }
  std::string_view view() const { return bytes_; }
  const std::string& str() const { return bytes_; }

  /// Appends `more`; error 5 when the result would pass maxLength.
  Text& append(std::string_view more);
  Text& append(const Text& more) { return append(more.view()); }
  /// Makes the text empty, keeping its room for the next contents.
  void clear() { bytes_.clear(); }
  /// Replaces the contents with `bytes`, keeping the room; error 5 when longer than maxLength.
  Text& assign(std::string_view bytes);
  /// Replaces the contents with those of `bytes` without a copy, leaving `bytes` with the old
  /// contents and their room; error 5 when longer than maxLength.
  Text& exchange(std::string& bytes);

  /// The first `count` bytes (fewer when the text is shorter).
  Text left(std::size_t count) const { return Text(view().substr(0, count)); }

  friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
};

/// `a` followed by `b`; error 5 when the result would pass maxLength.
Text operator+(const Text& a, const Text& b);
