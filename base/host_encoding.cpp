#include "base/host_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>

#include "base/cp437.h"

namespace {
constexpr char noGlyph = '?';
constexpr const char* cp437Name = "IBM437";
const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

bool isAscii(unsigned char byte) { return byte < 0x80; }

/// The UTF-8 character at the start of `text`: its code point, or nullopt for bytes that do
/// not form one (the length is then 1, so that a reader skips one byte and goes on).
std::pair<std::optional<char32_t>, std::size_t> decodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  struct Shape {
    unsigned char mask, bits;
    std::size_t length;
    char32_t least;
  };
  static constexpr std::array<Shape, 3> shapes{{
      {0xE0, 0xC0, 2, 0x80},
      {0xF0, 0xE0, 3, 0x800},
      {0xF8, 0xF0, 4, 0x10000},
  }};
  for (const Shape& shape : shapes) {
    if ((lead & shape.mask) != shape.bits) continue;
    if (text.size() < shape.length) return {std::nullopt, 1};
    char32_t point = lead & static_cast<unsigned char>(~shape.mask);
    for (std::size_t i = 1; i < shape.length; ++i) {
      const auto next = static_cast<unsigned char>(text[i]);
      if ((next & 0xC0) != 0x80) return {std::nullopt, 1};
      point = (point << 6) | (next & 0x3F);
    }
    // Over-long forms, surrogates and points past Unicode are no characters.
    if (point < shape.least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return {std::nullopt, 1};
    }
    return {point, shape.length};
  }
  return {std::nullopt, 1};
}

/// Converts one piece of input with `cd`; the bytes written, or nullopt when iconv refused it.
std::optional<std::string> convertPiece(iconv_t cd, std::string_view piece) {
  std::array<char, 16> out{};
  char* in = const_cast<char*>(piece.data());  // iconv's signature; the input is not written
  std::size_t inLeft = piece.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every piece
  if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
    return std::nullopt;
  }
  return std::string(out.data(), static_cast<std::size_t>(to - out.data()));
}
}  // namespace

struct HostEncoding::Converters {
  iconv_t toHost = noConverter;  ///< code page 437 to the host's set
  iconv_t toCp437 = noConverter;
  iconv_t fromUtf8 = noConverter;  ///< UTF-8 to the host's set
  ~Converters() {
    for (const iconv_t cd : {toHost, toCp437, fromUtf8}) {
      if (cd != noConverter) iconv_close(cd);
    }
  }
};

HostEncoding HostEncoding::ofLocale() {
  return HostEncoding(nl_langinfo(CODESET));
}

HostEncoding::HostEncoding(std::string_view codeset) : kind_(Kind::bytes) {
  if (codeset == "UTF-8") {
    kind_ = Kind::utf8;
    return;
  }
  if (codeset == "ANSI_X3.4-1968" || codeset.empty()) return;
  auto converters = std::make_unique<Converters>();
  const std::string host(codeset);
  converters->toHost = iconv_open(host.c_str(), cp437Name);
  converters->toCp437 = iconv_open(cp437Name, host.c_str());
  if (converters->toHost == noConverter || converters->toCp437 == noConverter) return;
  converters->fromUtf8 = iconv_open(host.c_str(), "UTF-8");
  kind_ = Kind::other;
  converters_ = std::move(converters);
}

HostEncoding::~HostEncoding() = default;
HostEncoding::HostEncoding(HostEncoding&&) noexcept = default;
HostEncoding& HostEncoding::operator=(HostEncoding&&) noexcept = default;

std::string HostEncoding::fromCp437(std::string_view cp437) const {
  if (kind_ == Kind::bytes) return std::string(cp437);
  std::string host;
  host.reserve(cp437.size());
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (isAscii(byte)) {
      host.push_back(c);
    } else if (kind_ == Kind::utf8) {
      host.append(cp437ToUtf8(byte));
    } else {
      const auto glyph = convertPiece(converters_->toHost, std::string_view(&c, 1));
      host.append(glyph ? *glyph : std::string(1, noGlyph));
    }
  }
  return host;
}

std::optional<std::string> HostEncoding::fromUtf8(std::string_view text) const {
  if (kind_ == Kind::utf8 || std::all_of(text.begin(), text.end(), [](char c) {
        return isAscii(static_cast<unsigned char>(c));
      })) {
    return std::string(text);
  }
  if (kind_ == Kind::bytes || converters_->fromUtf8 == noConverter) return std::nullopt;
  return convertPiece(converters_->fromUtf8, text);
}

HostCharacter HostEncoding::firstCharacter(std::string_view host) const {
  const auto lead = static_cast<unsigned char>(host[0]);
  if (kind_ == Kind::bytes || isAscii(lead)) return {lead, 1};
  if (kind_ == Kind::utf8) {
    const auto [point, length] = decodeUtf8(host);
    return {point ? cp437FromUnicode(*point) : std::nullopt, length};
  }
  // Another set: the shortest run of bytes, up to four, that iconv takes as one character.
  for (std::size_t length = 1; length <= std::min<std::size_t>(4, host.size()); ++length) {
    const auto code = convertPiece(converters_->toCp437, host.substr(0, length));
    if (!code) continue;
    if (code->size() != 1) return {std::nullopt, length};
    return {static_cast<std::uint8_t>((*code)[0]), length};
  }
  return {std::nullopt, 1};
}

std::string HostEncoding::toCp437(std::string_view host) const {
  if (kind_ == Kind::bytes) return std::string(host);
  std::string cp437;
  cp437.reserve(host.size());
  while (!host.empty()) {
    const HostCharacter next = firstCharacter(host);
    cp437.push_back(next.code ? static_cast<char>(*next.code) : noGlyph);
    host.remove_prefix(next.length);
  }
  return cp437;
}
