#include "base/message_quoting.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>

namespace {
// Categories of the characters a terminal may take as orders, or draws as nothing it could
// tell apart: controls, format characters, separators of lines and paragraphs, surrogates,
// private and unassigned code points.
constexpr utf8proc_category_t unprintable[] = {
    UTF8PROC_CATEGORY_CC, UTF8PROC_CATEGORY_CF, UTF8PROC_CATEGORY_ZL, UTF8PROC_CATEGORY_ZP,
    UTF8PROC_CATEGORY_CS, UTF8PROC_CATEGORY_CO, UTF8PROC_CATEGORY_CN,
};

struct NamedControl {
  char byte;
  char name;
};

// The controls with a letter of their own in the $'...' form.
constexpr NamedControl namedControls[] = {
    {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'},
};

bool isPrintableAscii(char c) {
  return c >= ' ' && c <= '~';
}

bool isPrintable(char32_t c) {
  if (c > 0x10FFFF) return false;
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return std::find(std::begin(unprintable), std::end(unprintable), category) ==
         std::end(unprintable);
}

/// One character (or byte that is none) at the front of some text, as the locale reads it.
struct Unit {
  std::size_t bytes;
  bool printable;
  char32_t code;  ///< the character, where the locale read one
};

/// The unit at the front of `text` (not empty), `state` carried from the one before.
Unit unitAt(std::string_view text, std::mbstate_t& state) {
  if (isPrintableAscii(text[0])) return {1, true, static_cast<char32_t>(text[0])};
  wchar_t wide = 0;
  const std::size_t length = std::mbrtowc(&wide, text.data(), text.size(), &state);
  if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
      length == 0) {
    state = std::mbstate_t{};  // a byte that is no character: the next one starts afresh
    return {1, false, 0};
  }
  // The C library's wide characters are Unicode code points (__STDC_ISO_10646__).
  const auto code = static_cast<char32_t>(wide);
  return {length, isPrintable(code), code};
}

void appendEscaped(std::string_view bytes, const Unit& unit, std::string& out) {
  char digits[12];
  if (unit.bytes > 1) {
    std::snprintf(digits, sizeof digits, unit.code > 0xFFFF ? "\\U%08X" : "\\u%04X",
                  static_cast<unsigned>(unit.code));
    out += digits;
    return;
  }
  const char byte = bytes[0];
  const auto* named = std::find_if(std::begin(namedControls), std::end(namedControls),
                                   [byte](const NamedControl& row) { return row.byte == byte; });
  if (named != std::end(namedControls)) {
    out += '\\';
    out += named->name;
    return;
  }
  std::snprintf(digits, sizeof digits, "\\%03o",
                static_cast<unsigned>(static_cast<unsigned char>(byte)));
  out += digits;
}
}  // namespace

std::string quotedForMessage(std::string_view text, PlainQuoting plain) {
  std::string escaped = "$'";
  bool anyEscaped = false;
  std::mbstate_t state{};
  for (std::string_view rest = text; !rest.empty();) {
    const Unit unit = unitAt(rest, state);
    if (!unit.printable) {
      appendEscaped(rest, unit, escaped);
      anyEscaped = true;
    } else if (rest[0] == '\'' || rest[0] == '\\') {
      escaped += '\\';
      escaped += rest[0];
    } else {
      escaped.append(rest.substr(0, unit.bytes));
    }
    rest.remove_prefix(unit.bytes);
  }
  if (anyEscaped) return escaped + "'";
  if (plain == PlainQuoting::single) return "'" + std::string(text) + "'";
  return std::string(text);
}
