#pragma once
// The host's character set (the locale's: UTF-8 in practice) and code page 437, the
// character set of the screen and of every answer: names and lines of text cross between the
// two here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// One character at the start of some host text: its code page 437 code, or nullopt when
/// code page 437 has no glyph for it (or the bytes are no character at all), and how many
/// bytes it took (at least 1 for text that is not empty).
struct HostCharacter {
  std::optional<std::uint8_t> code;
  std::size_t length = 0;
};

class HostEncoding {
 public:
  /// The character set that the current locale names (LC_CTYPE, as setlocale left it).
  static HostEncoding ofLocale();
  /// The character set named `codeset` as iconv knows it ("UTF-8", "ISO-8859-1", ...);
  /// "ANSI_X3.4-1968" (the C locale's) and an unknown name let bytes pass as they are.
  explicit HostEncoding(std::string_view codeset);
  ~HostEncoding();
  HostEncoding(HostEncoding&&) noexcept;
  HostEncoding& operator=(HostEncoding&&) noexcept;

  /// Whether the host writes UTF-8.
  bool isUtf8() const { return kind_ == Kind::utf8; }

  /// Code page 437 text in the host's character set. Bytes below 128 stay as they are; a
  /// byte whose glyph the host cannot write becomes "?".
  std::string fromCp437(std::string_view cp437) const;
  /// Host text as code page 437; a character without a glyph, or bytes that are no
  /// character, become "?". Bytes below 128 stay as they are.
  std::string toCp437(std::string_view host) const;
  /// UTF-8 `text` in the host's character set, or nullopt when the set lacks one of its
  /// characters (or the bytes are no UTF-8). ASCII stays as it is.
  std::optional<std::string> fromUtf8(std::string_view text) const;
  /// The first character of `host` (not empty) as code page 437.
  HostCharacter firstCharacter(std::string_view host) const;

 private:
  enum class Kind { bytes, utf8, other };
  struct Converters;

  Kind kind_;
  std::unique_ptr<Converters> converters_;  ///< iconv both ways and from UTF-8, Kind::other
};
