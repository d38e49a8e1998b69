#pragma once
// How the characters of a source are read and measured: their encoding and the tab stops.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/grapheme.h"
#include "base/quantity.h"
#include "base/text_encoding.h"

/// Where each byte, narrow character or space takes one column (one byte, one column in code
/// page 437; ASCII under any rules): the columns of `count` of them, and how many of them
/// `columns` (not below 0) holds.
constexpr Columns narrowColumns(std::size_t count) { return Columns{static_cast<int>(count)}; }
constexpr std::size_t narrowCount(Columns columns) {
  return static_cast<std::size_t>(columns.value);
}

struct TextRules {
  TextEncoding encoding = TextEncoding::cp437;  ///< bytes or UTF-8 clusters
  /// Tab stops every so many columns (1 to 16); 0: a tab is a control character like others.
  Columns tabStops{0};

  /// True for the rules of code page 437 without tab stops: one byte, one column.
  constexpr bool bytewise() const {
    return encoding == TextEncoding::cp437 && tabStops == Columns{0};
  }
  /// True when a tab is measured to its stop.
  constexpr bool tabsStop() const { return tabStops > Columns{0}; }
  /// The columns a tab at `column` takes to the next stop.
  constexpr Columns tabWidthAt(LineColumn column) const {
    const int stop = tabStops.value;
    return Columns{stop - (column - LineColumn{1}).value % stop};
  }
};

/// The unit of `text` at `at` (before its end) that stands at `column`: under tab stops a tab
/// is a space as wide as the way to its stop; otherwise firstUnit.
inline Grapheme unitAt(std::string_view text, std::size_t at, LineColumn column,
                       const TextRules& rules) {
  if (rules.tabsStop() && text[at] == '\t') {
    return Grapheme{1, rules.tabWidthAt(column), GraphemeKind::space};
  }
  return firstUnit(text.substr(at), rules.encoding);
}

/// What stands in front of a line's first visible unit under `rules`.
struct LeadingUnits {
  std::size_t bytes = 0;  ///< the offset of the first visible unit, or the line's length
  Columns columns{0};     ///< the columns in front of it
  int controls = 0;       ///< the control units in front of it (C0 and C1)
  int units = 0;          ///< the units in front of it
  bool visible = false;   ///< a visible unit was found
};

namespace text_rules_detail {
/// The ASCII spaces at the front of `line`, counted eight bytes at a time.
inline std::size_t spacesAtFront(std::string_view line) {
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t spaces = 0x2020202020202020;
    for (; at + 8 <= line.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, line.data() + at, 8);
      // The first byte that is no space is the lowest one left by the exclusive or.
      if (word != spaces) return at + static_cast<std::size_t>(std::countr_zero(word ^ spaces)) / 8;
    }
  }
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

/// Whether the character at `at` of `line` (before its end) is plain and no space: the
/// cluster it begins shows, whatever follows it.
inline bool beginsShowingCluster(std::string_view line, std::size_t at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  if (bytes[at] < 0x80) return bytes[at] > ' ';
  std::uint8_t info = 0;
  if (GraphemeCursor::plainSequence(bytes + at, bytes + line.size(), info) == 0) return false;
  return (info & unicode_plane::spaceBit) == 0;
}
}  // namespace text_rules_detail

/// The units in front of the first visible unit of `line`.
inline LeadingUnits leadingUnits(std::string_view line, const TextRules& rules) {
  LeadingUnits leading;
  // An ASCII space before another ASCII byte is a unit of one column under every rule: most
  // indentation is passed without a look at the units. The last space before a byte above 127
  // (which may join it: a mark) and a space that ends the line are left to the units.
  std::size_t spaces = text_rules_detail::spacesAtFront(line);
  if (spaces > 0 && (spaces == line.size() || static_cast<unsigned char>(line[spaces]) >= 0x80)) {
    --spaces;
  }
  leading.bytes = spaces;
  leading.columns = narrowColumns(spaces);
  leading.units = static_cast<int>(spaces);
  // Without tab stops a UTF-8 line's units are its clusters, stepped through in one go.
  const bool clusters = !rules.tabsStop() && rules.encoding == TextEncoding::utf8;
  if (clusters && leading.bytes < line.size()) {
    // Most lines go on with a plain character that shows, perhaps behind one more space
    // (which nothing then joins): that is the first visible cluster.
    using text_rules_detail::beginsShowingCluster;
    const bool spaceFirst = line[leading.bytes] == ' ' && leading.bytes + 1 < line.size();
    if (spaceFirst && beginsShowingCluster(line, leading.bytes + 1)) {
      ++leading.bytes;
      leading.columns += Columns{1};
      ++leading.units;
      leading.visible = true;
      return leading;
    }
    if (!spaceFirst && beginsShowingCluster(line, leading.bytes)) {
      leading.visible = true;
      return leading;
    }
  }
  GraphemeCursor cursor(line.substr(leading.bytes));
  while (leading.bytes < line.size()) {
    const Grapheme unit =
        clusters ? cursor.next() : unitAt(line, leading.bytes, LineColumn{1} + leading.columns, rules);
    if (isVisible(unit.kind)) {
      leading.visible = true;
      return leading;
    }
    if (unit.kind == GraphemeKind::control || unit.kind == GraphemeKind::c1Control) {
      ++leading.controls;
    }
    leading.columns += unit.width;
    leading.bytes += unit.bytes;
    ++leading.units;
  }
  return leading;
}

/// Whether `line` holds fewer than `count` units under `rules`.
inline bool hasFewerUnits(std::string_view line, std::size_t count, const TextRules& rules) {
  if (line.size() < count) return true;
  if (rules.encoding == TextEncoding::cp437) return false;
  std::size_t at = 0;
  for (std::size_t seen = 0; seen < count; ++seen) {
    if (at >= line.size()) return true;
    at += firstUnit(line.substr(at), rules.encoding).bytes;
  }
  return false;
}
