#include "text/layout_rules.h"

#include <algorithm>
#include <array>

#include "base/grapheme.h"

#include "base/byte_find.h"
#include "base/character_runs.h"
#include "base/line_breaks.h"
#include "base/program_steps.h"
#include "text/characters.h"
#include "base/bounded_text.h"
#include "base/unicode_plane.h"
#include "console/cell_cluster.h"
#include "console/row_fill.h"

namespace {
/// The bytes of `text` from `at` on, `at` at most its size: a view made in place, where
/// substr would be a call (it may throw), and the text passed to it would have to lie in memory.
std::string_view tailOf(std::string_view text, std::size_t at) {
  return std::string_view(text.data() + at, text.size() - at);
}

constexpr std::string_view hyphenJoint = "-\r\n";

void requireTextLength(std::size_t length) {
  if (length > Text::maxLength) raiseError(errors::illegalFunctionCall);
}

/// Breaks `out` after the space (or tab) at 0-based `space`; the continuation starts with that
/// same character again, behind its margin.
std::size_t breakAfterSpace(std::string& out, std::size_t space, std::size_t margin) {
  return atStep(steps::spaceBreak, [&] {
    requireTextLength(out.size() + layout::lineBreak.size() + margin + 1);
    const std::size_t joint = space + 1;
    const char unit = out[space];
    out.insert(joint, margin + 1, ' ');
    out[joint + margin] = unit;
    out.insert(joint, layout::lineBreak);
    return joint;
  });
}

/// Breaks `out` after its first `joint` bytes, a hyphen closing the first part and opening the
/// second.
std::size_t breakHard(std::string& out, std::size_t margin, std::size_t joint) {
  return atStep(steps::hardBreak, [&] {
    requireTextLength(out.size() + hyphenJoint.size() + margin + 1);
    out.insert(joint, 1, '-');
    out.insert(joint, margin, ' ');
    out.insert(joint, hyphenJoint);
    return joint + 1;  // behind the hyphen
  });
}

/// Breaks `out` after its first `joint` bytes, where the line may be broken between wide
/// characters: no mark on either side, the continuation behind `margin` + 1 spaces.
std::size_t breakBetween(std::string& out, std::size_t joint, std::size_t margin) {
  return atStep(steps::hardBreak, [&] {
    requireTextLength(out.size() + layout::lineBreak.size() + margin + 1);
    out.insert(joint, margin + 1, ' ');
    out.insert(joint, layout::lineBreak);
    return joint;
  });
}
}  // namespace

Columns indentDrop(Columns minimumIndent, Columns pruned) {
  return std::max(Columns{0}, minimumIndent - pruned);
}

std::size_t indentCut(std::string_view line, std::size_t drop) {
  const std::size_t most = std::min(drop, line.size());
  std::size_t at = text_rules_detail::spacesAtFront(std::string_view(line.data(), most));
  while (at < most && !characters::isVisible(static_cast<unsigned char>(line[at]))) ++at;
  return at;
}

std::string_view echoText(std::string_view line, std::size_t drop, std::string& scratch) {
  const std::string_view kept = tailOf(line, std::min(drop, line.size()));
  const auto* from = reinterpret_cast<const unsigned char*>(kept.data());
  const auto* to = from + kept.size();
  constexpr auto isFormFeed = [](unsigned char b) { return b == characters::formFeed; };
  if (byte_scan::findStop<characters::formFeed + 1>(from, to, isFormFeed) == to) return kept;
  scratch.assign(kept);
  std::replace(scratch.begin(), scratch.end(), static_cast<char>(characters::formFeed),
               static_cast<char>(characters::space));
  return scratch;
}

LineColumn endColumn(std::string_view echo, LineColumn leftMargin) {
  return leftMargin + narrowColumns(echo.size());
}

namespace {
/// The spaces in front of a continuation: one for each column before the left margin (those
/// in front of the first part), and one more.
std::size_t marginSpaces(LineColumn leftMargin) {
  return narrowCount(leftMargin - LineColumn{1}) + 1;
}

/// The soft break of `text`, one byte per column, whose first byte stands at output column
/// `firstColumn`: the offset of its first space in the soft break's window, or npos.
std::size_t softBreakOfBytes(std::string_view text, LineColumn firstColumn) {
  // The window's offsets in `text`, a byte a column: from its first column to one past its last.
  const auto offset = [firstColumn](LineColumn column) {
    return narrowCount(std::max(Columns{0}, column - firstColumn));
  };
  const std::size_t from = offset(layout::softBreakFirst);
  const std::size_t end = std::min(text.size(), offset(layout::softBreakLast + Columns{1}));
  if (end <= from) return std::string::npos;
  const std::size_t space = std::string_view(text.data() + from, end - from).find(' ');
  return space == std::string::npos ? space : from + space;
}
}  // namespace

std::size_t composeOutput(std::string_view echo, LineColumn leftMargin, std::string& out) {
  return atStep(steps::echo, [&] {
    // The margin is made of leftMargin - 1 spaces: a count below 0 is an illegal call.
    if (leftMargin < LineColumn{1}) raiseError(errors::illegalFunctionCall);
    const std::size_t margin = marginSpaces(leftMargin);
    requireTextLength(margin - 1 + echo.size());
    out.clear();
    if (margin > 1) out.append(margin - 1, ' ');  // no call for the usual margin of 1
    out.append(echo);
    if (endColumn(echo, leftMargin) < layout::wrapColumn) return layout::noJoint;
    const std::size_t space = softBreakOfBytes(out, LineColumn{1});
    if (space != std::string::npos) return breakAfterSpace(out, space, margin);
    return breakHard(out, margin, narrowCount(layout::hardBreakLength));
  });
}

namespace {
using layout::lastColumnOfFirstPart;

/// The break points of a line of one byte per column (no tab measured): as the bytes fall.
void placeBytewise(std::string_view echo, LineColumn leftMargin, LineMeasure& measure) {
  measure.softBreak = softBreakOfBytes(echo, leftMargin);
  const Columns firstPart = lastColumnOfFirstPart + Columns{1} - leftMargin;
  measure.hardBreak = std::min(echo.size(), narrowCount(std::max(Columns{0}, firstPart)));
}

/// The screen cells of `unit`, the cluster at `at` of `text`: its width, but one cell where it
/// shows as a replacement character. No single character of two columns does; a cluster of
/// several may (a prepended format character before a flag), and only such a one is looked at.
int cellsOf(std::string_view text, std::size_t at, const Grapheme& unit) {
  if (unit.kind == GraphemeKind::ignorable) return 1;
  if (unit.width.value < 2 || unit.bytes < 4) return unit.width.value;
  const std::string_view cluster = text.substr(at, unit.bytes);
  if (firstCodePoint(cluster).bytes == unit.bytes) return unit.width.value;
  return showsAsReplacement(cluster, unit) ? 1 : 2;
}

/// A plain character below U+10000 at the front of a walk: its bytes (0 for anything else)
/// and columns.
struct PlainStep {
  std::size_t length;
  Columns width;
};

/// The plain character at `at` (before `end`): printable ASCII, or a plain one of the table;
/// a length of 0 for a control or anything that is not plain. Inline in the walk's loops,
/// whose counters then stay in registers.
[[gnu::always_inline]] inline PlainStep plainStepAt(const unsigned char* at,
                                                    const unsigned char* end) {
  const unsigned char lead = *at;
  if (lead < 0x80) {
    return {lead >= 32 ? std::size_t{1} : 0, Columns{1}};  // a control has rules of its own
  }
  std::uint8_t info = 0;
  const std::size_t length = GraphemeCursor::plainSequence(at, end, info);
  return {length, Columns{info & unicode_plane::widthBits}};
}

/// walkClusters for a line whose characters are all plain ones below U+10000 (most lines of
/// most scripts): each is a cluster of its own, of the width the table gives, so one pass
/// needs no cluster rule. Puts what walkClusters puts and answers true; answers false, with
/// nothing put, at the first character that is not plain (a mark, an emoji, a control, a byte
/// that is no character), for walkClusters to measure the line.
bool walkPlainCharacters(std::string_view echo, LineColumn& column, bool countRows,
                         LineMeasure& measure, std::size_t& hardUnit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(echo.data());
  const unsigned char* end = bytes + echo.size();
  const std::size_t size = echo.size();
  LineColumn reached = column;
  std::size_t at = 0;
  std::size_t softBreak = std::string::npos;
  std::size_t hardBreak = measure.hardBreak;
  std::size_t lastUnit = hardUnit;
  RowFill rows;
  std::size_t length = 1;
  Columns width{1};
  // The plain character at `at` into length and width; false for anything else. Inline in
  // each of the three loops below, or the counters it sets would live in memory.
  const auto plainAt = [&]() __attribute__((always_inline)) {
    const PlainStep step = plainStepAt(bytes + at, end);
    length = step.length;
    width = step.width;
    return length != 0;
  };
  const auto lookForSoftBreak = [&] {
    if (softBreak == std::string::npos && bytes[at] == ' ' && layout::inSoftBreakWindow(reached)) {
      softBreak = at;
    }
  };
  const auto pass = [&] {
    reached += width;
    if (countRows) rows.place(width.value);  // a plain character takes its columns in cells
    at += length;
  };
  // Narrow characters (a column and a cluster each) are passed a vector at a time: up to the
  // column where the search for the soft break begins, and once both breaks are settled.
  const auto narrowRun = [&](std::size_t most) {
    return byte_scan::narrowRun(bytes + at, size - at, unicode_plane::narrowLeads, most);
  };
  // So are wide ones (two columns and a cluster each), wherever a run of them begins.
  const auto wideRun = [&](std::size_t most) -> std::size_t {
    // A look at the lead first: most characters begin no run, and the scan costs a call.
    if (!byte_scan::isWideLead(bytes[at], unicode_plane::wideLeads)) return 0;
    const std::size_t count =
        byte_scan::wideRun(bytes + at, size - at, unicode_plane::wideLeads, most);
    at += 3 * count;
    reached += narrowColumns(2 * count);
    if (countRows) rows.placeDoubles(count);
    return count;
  };
  if (reached < layout::softBreakFirst) {
    // A narrow character takes one column: the columns to go are the characters.
    const byte_scan::NarrowRun run =
        narrowRun(narrowCount(layout::softBreakFirst - reached));
    // All of them fit the hard break's first part, which ends past them: the loop below
    // steps on to its last unit (unless the line ends first, and needs no break).
    if (run.characters > 0) {
      hardBreak = run.bytes;
      at = run.bytes;
      reached += narrowColumns(run.characters);
      if (countRows) rows.placeSingles(run.characters);
    }
  }
  // In stretches that each keep track only of what is still open: the hard break's first
  // part (to the first character past it), then the soft break, then the rows alone.
  while (at < size) {
    // The wide characters that all fit the first part.
    const Columns room = lastColumnOfFirstPart - reached + Columns{1};
    if (room >= Columns{2} && wideRun(narrowCount(room) / 2) > 0) {
      lastUnit = at - 3;
      hardBreak = at;
      continue;
    }
    if (!plainAt()) return false;
    lookForSoftBreak();
    const bool fits = reached + width - Columns{1} <= lastColumnOfFirstPart;
    if (fits) {
      lastUnit = at;
      hardBreak = at + length;
    }
    pass();
    if (!fits) break;
  }
  // Up to the end of the soft break's window, unless its space was found.
  while (at < size && softBreak == std::string::npos && reached <= layout::softBreakLast) {
    const Columns left = layout::softBreakLast - reached + Columns{1};
    if (wideRun((narrowCount(left) + 1) / 2) > 0) continue;  // no space among them
    if (!plainAt()) return false;
    lookForSoftBreak();
    pass();
  }
  // Past the first part with a soft break found, the rest changes nothing but the rows. A
  // line whose characters are not narrow (a wide script) is not looked at for runs again.
  bool runs = true;
  while (countRows && at < size) {
    if (runs) {
      const byte_scan::NarrowRun run = narrowRun(size);
      at += run.bytes;
      reached += narrowColumns(run.characters);
      rows.placeSingles(run.characters);
      runs = run.characters > 0;
      if (at == size) break;
    }
    if (wideRun(size) > 0) continue;
    if (!plainAt()) return false;
    pass();
  }
  // A walk that stopped early has not looked at the next character, which may yet belong to
  // the cluster of the last one passed (a mark after the soft break's space): the cluster walk
  // decides then.
  if (at < size && plainStepAt(bytes + at, end).length == 0) return false;
  measure.softBreak = softBreak;
  measure.hardBreak = hardBreak;
  hardUnit = lastUnit;
  if (countRows) {
    measure.cellRows = rows.rows();
  } else {
    measure.cutShort = at < size;
  }
  column = reached;
  return true;
}

/// measureLine's walk through the clusters of a UTF-8 line without tabs, from `column`, in
/// stretches that each keep track only of what is still open: the hard break's first part,
/// then the soft break, then (with `countRows`) the columns and rows alone. Puts the breaks,
/// whether it stopped short and the rows into `measure`, where the hard break's last unit
/// begins into `hardUnit`; answers the column past the last unit walked.
LineColumn walkClusters(std::string_view echo, LineColumn column, bool countRows, LineMeasure& measure,
                 std::size_t& hardUnit) {
  GraphemeCursor cursor(echo);
  const std::size_t size = echo.size();
  std::size_t at = 0;
  std::size_t softBreak = std::string::npos;
  RowFill rows;
  const auto lookForSoftBreak = [&](const Grapheme& unit) {
    if (softBreak == std::string::npos && layout::inSoftBreakWindow(column) && unit.bytes == 1 &&
        echo[at] == ' ') {
      softBreak = at;
    }
  };
  const auto placeCells = [&](const Grapheme& unit) { rows.place(cellsOf(echo, at, unit)); };
  bool firstPartFull = false;
  while (at < size && !firstPartFull) {
    const Grapheme unit = cursor.next();
    lookForSoftBreak(unit);
    if (column + unit.width - Columns{1} <= lastColumnOfFirstPart) {
      hardUnit = at;
      measure.hardBreak = at + unit.bytes;
    } else {
      firstPartFull = true;
    }
    column += unit.width;
    if (countRows) placeCells(unit);
    at += unit.bytes;
  }
  while (at < size && softBreak == std::string::npos && column <= layout::softBreakLast) {
    const Grapheme unit = cursor.next();
    lookForSoftBreak(unit);
    column += unit.width;
    if (countRows) placeCells(unit);
    at += unit.bytes;
  }
  measure.softBreak = softBreak;
  // Past the wrap column with both breaks settled, the rest changes nothing but the rows.
  if (!countRows) {
    measure.cutShort = at < size;
    return column;
  }
  while (at < size) {
    const Grapheme unit = cursor.next();
    column += unit.width;
    placeCells(unit);
    at += unit.bytes;
  }
  measure.cellRows = rows.rows();
  return column;
}

/// Whether `unit` at `at` of `text` is one the soft break may follow.
bool isBreakUnit(std::string_view text, std::size_t at, const Grapheme& unit,
                 const TextRules& rules) {
  if (unit.bytes != 1) return false;
  return text[at] == ' ' || (rules.tabsStop() && text[at] == '\t');
}
/// measureLine's walk through the units of a line under tab stops (or of code page 437), from
/// `column`, until both breaks are settled and the wrap column is passed; puts what it found
/// into `measure` and `hardUnit` as walkClusters does, and answers the column it reached.
LineColumn walkUnits(std::string_view echo, LineColumn column, const TextRules& rules, LineMeasure& measure,
              std::size_t& hardUnit) {
  std::size_t at = 0;
  bool firstPartFull = false;
  while (at < echo.size()) {
    const Grapheme unit = unitAt(echo, at, column, rules);
    if (measure.softBreak == std::string::npos && layout::inSoftBreakWindow(column) &&
        isBreakUnit(echo, at, unit, rules)) {
      measure.softBreak = at;
    }
    if (!firstPartFull && column + unit.width - Columns{1} <= lastColumnOfFirstPart) {
      hardUnit = at;
      measure.hardBreak = at + unit.bytes;
    } else {
      firstPartFull = true;
    }
    column += unit.width;
    at += unit.bytes;
    // Past the wrap column and the soft break's window, the rest changes nothing.
    if (column >= layout::wrapColumn && column > layout::softBreakLast) {
      measure.cutShort = at < echo.size();
      break;
    }
  }
  return column;
}

/// A place from column 70 to 75 where the first part of a broken line may end: its offset
/// in the echo, and whether a unit of two columns stands before or after it.
struct BreakPlace {
  std::size_t at;
  bool wideSide;
};

/// Passes the runs of plain characters, narrow or wide, at `at` of `echo` (before `end`) that
/// end before column 68 (the places from column 70 on are then all walked), then steps back
/// over the last one passed, which a mark after it would belong to.
void passRunsBeforeWindow(std::string_view echo, std::size_t end, std::size_t& at,
                          LineColumn& column) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(echo.data());
  constexpr LineColumn stop = layout::softBreakFirst - Columns{2};
  std::size_t lastLength = 0;
  Columns lastWidth{0};
  while (column < stop) {
    const std::size_t room = narrowCount(stop - column);
    const std::size_t wide =
        room >= 2 ? byte_scan::wideRun(bytes + at, end - at, unicode_plane::wideLeads, room / 2)
                  : 0;
    if (wide > 0) {
      at += 3 * wide;
      column += narrowColumns(2 * wide);
      lastLength = 3;
      lastWidth = Columns{2};
      continue;
    }
    const byte_scan::NarrowRun narrow =
        byte_scan::narrowRun(bytes + at, end - at, unicode_plane::narrowLeads, room);
    if (narrow.characters == 0) break;
    at += narrow.bytes;
    column += narrowColumns(narrow.characters);
    lastLength = bytes[at - 1] < 0x80 ? 1 : 2;  // ASCII, or a letter of two bytes
    lastWidth = Columns{1};
  }
  at -= lastLength;
  column = column - lastWidth;
}

/// Whether `unit` takes two columns.
bool isWide(const Grapheme& unit) { return unit.width == Columns{2}; }

/// The places where the first part of `echo` behind `leftMargin` may end, at most
/// `hardBreak` into it, the last ones first-in-last-out: those that end at column 70
/// to 75, margin included.
class BreakPlaces {
 public:
  BreakPlaces(std::string_view echo, LineColumn leftMargin, const TextRules& rules,
              std::size_t hardBreak) {
    LineColumn column = leftMargin;  // where the next unit begins
    std::size_t at = 0;
    if (!rules.tabsStop()) passRunsBeforeWindow(echo, hardBreak, at, column);
    GraphemeCursor cursor(tailOf(echo, at));
    const auto nextUnit = [&] {
      return rules.tabsStop() ? unitAt(echo, at, column, rules) : cursor.next();
    };
    while (at < hardBreak) {
      const Grapheme unit = nextUnit();
      if (count_ > 0 && places_[last()].at == at) places_[last()].wideSide |= isWide(unit);
      column += unit.width;
      at += unit.bytes;
      const LineColumn lastColumn = column - Columns{1};
      if (lastColumn >= layout::softBreakFirst && lastColumn <= lastColumnOfFirstPart) {
        places_[count_ % capacity] = {at, isWide(unit)};
        ++count_;
      }
    }
    if (count_ > 0 && places_[last()].at == at && at < echo.size()) {
      places_[last()].wideSide |= isWide(nextUnit());
    }
  }

  bool empty() const { return count_ == 0 || taken_ == held(); }
  /// The last place not taken yet.
  const BreakPlace& back() const { return places_[(count_ - 1 - taken_) % capacity]; }
  void pop() { ++taken_; }
  /// The first place kept.
  std::size_t front() const { return places_[(count_ - held()) % capacity].at; }
  bool anyWide() const {
    for (std::size_t k = 0; k < held(); ++k) {
      if (places_[(count_ - 1 - k) % capacity].wideSide) return true;
    }
    return false;
  }

 private:
  // Columns 70 to 75 hold six places of one column each, more where units of none lie
  // between: the last so many are kept.
  static constexpr std::size_t capacity = 32;
  std::size_t last() const { return (count_ - 1) % capacity; }
  std::size_t held() const { return std::min(count_, capacity); }

  std::array<BreakPlace, capacity> places_{};
  std::size_t count_ = 0;
  std::size_t taken_ = 0;
};

/// What the first plane's table tells of a break at offset `at` of `text`, without the
/// library: allowed between two ideographs and after a character that never begins a line
/// before an ideograph, forbidden before such a character after one of three bytes that is
/// no space; unknown otherwise (and wherever the character before is not of three bytes).
enum class TableTells : std::uint8_t { allowed, forbidden, unknown };

TableTells tellByTable(std::string_view text, std::size_t at) {
  if (at < 3 || at >= text.size()) return TableTells::unknown;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t before = 0;
  std::uint8_t after = 0;
  if (GraphemeCursor::plainSequence(bytes + at - 3, bytes + at, before) != 3 ||
      GraphemeCursor::plainSequence(bytes + at, bytes + text.size(), after) == 0) {
    return TableTells::unknown;
  }
  namespace up = unicode_plane;
  const bool ideographAfter = (after & up::ideographicBit) != 0;
  if (ideographAfter && (before & (up::ideographicBit | up::closingBit)) != 0) {
    return TableTells::allowed;
  }
  if ((after & up::closingBit) != 0 && (before & up::spaceBit) == 0) return TableTells::forbidden;
  return TableTells::unknown;
}

/// The breaks of a UTF-8 line that needs one and has no soft break, where wide characters
/// stand: the last place from column 70 to 75 where the line breaking rules of Unicode allow a
/// break, with a unit of two columns on one side of it, into `measure.wideBreak`. Where there
/// is none, a hard break with a wide unit on one side is moved back to the last place from
/// column 70 on that the rules allow, if any.
void placeBetweenWide(std::string_view echo, LineColumn leftMargin, const TextRules& rules,
                      LineMeasure& measure) {
  BreakPlaces places(echo, leftMargin, rules, measure.hardBreak);
  if (places.empty() || !places.anyWide()) return;  // letters alone keep the hard break
  const std::size_t first = places.front();
  const bool hardWide = places.back().at == measure.hardBreak && places.back().wideSide;
  std::size_t allowed = std::string::npos;  // the last place the rules allow
  while (!places.empty()) {
    // Most places in Chinese and Japanese text are told without the library.
    const TableTells told = tellByTable(echo, places.back().at);
    if (told == TableTells::allowed && places.back().wideSide) {
      measure.wideBreak = places.back().at;
      return;
    }
    if (told == TableTells::forbidden) {
      places.pop();
      continue;
    }
    const std::size_t opportunity = line_breaks::lastOpportunity(echo, first, places.back().at);
    if (opportunity == std::string::npos) break;
    // Only between clusters: the rules may allow a break inside one (before a skin tone).
    while (!places.empty() && places.back().at > opportunity) places.pop();
    if (places.empty()) break;
    if (places.back().at == opportunity) {
      if (places.back().wideSide) {
        measure.wideBreak = opportunity;
        return;
      }
      if (allowed == std::string::npos) allowed = opportunity;
      places.pop();
    }
  }
  if (hardWide && allowed != std::string::npos) measure.hardBreak = allowed;
}
}  // namespace

LineMeasure measureLine(std::string_view echo, LineColumn leftMargin, const TextRules& rules,
                        CellRows cellRows) {
  LineMeasure measure{.endColumn = endColumn(echo, leftMargin)};
  const bool tabs = rules.tabsStop() && echo.find('\t') != std::string_view::npos;
  // Without tabs a line is never wider than its bytes.
  if (!tabs && measure.endColumn < layout::wrapColumn) return measure;
  if (!tabs && (rules.encoding == TextEncoding::cp437 || isAscii(echo))) {
    placeBytewise(echo, leftMargin, measure);
    return measure;
  }
  // Nor wider than its bound, which most lines of letters stay below without a walk. The
  // bound counts a column at least for every two bytes: a line twice as long in bytes as the
  // wrap column reaches it anyway, and is walked without it.
  const Columns halfBytes = narrowColumns(echo.size() / 2);
  if (!tabs && leftMargin + halfBytes < layout::wrapColumn) {
    measure.endColumn = leftMargin + widthBound(echo);
    if (measure.endColumn < layout::wrapColumn) return measure;
  }
  std::size_t hardUnit = 0;  // where the last unit of the hard break's first part begins
  if (!tabs && rules.encoding == TextEncoding::utf8) {
    const bool countRows = cellRows == CellRows::count;
    LineColumn column = leftMargin;
    measure.endColumn = walkPlainCharacters(echo, column, countRows, measure, hardUnit)
                            ? column
                            : walkClusters(echo, leftMargin, countRows, measure, hardUnit);
  } else {
    measure.endColumn = walkUnits(echo, leftMargin, rules, measure, hardUnit);
  }
  if (rules.encoding == TextEncoding::utf8 && measure.hardBreak < echo.size() &&
      leansOnPrevious(tailOf(echo, measure.hardBreak))) {
    measure.hardBreak = hardUnit;  // the unit it leans on goes along to the continuation
  }
  if (rules.encoding == TextEncoding::utf8 && measure.endColumn >= layout::wrapColumn &&
      measure.softBreak == std::string::npos) {
    placeBetweenWide(echo, leftMargin, rules, measure);
  }
  return measure;
}

std::size_t composeOutput(std::string_view echo, LineColumn leftMargin, const LineMeasure& measure,
                          std::string& out) {
  return atStep(steps::echo, [&] {
    if (leftMargin < LineColumn{1}) raiseError(errors::illegalFunctionCall);
    const std::size_t margin = marginSpaces(leftMargin);
    requireTextLength(margin - 1 + echo.size());
    out.clear();
    if (margin > 1) out.append(margin - 1, ' ');
    out.append(echo);
    if (measure.endColumn < layout::wrapColumn) return layout::noJoint;
    if (measure.softBreak != std::string::npos) {
      return breakAfterSpace(out, margin - 1 + measure.softBreak, margin);
    }
    if (measure.wideBreak != std::string::npos) {
      return breakBetween(out, margin - 1 + measure.wideBreak, margin);
    }
    return breakHard(out, margin, margin - 1 + measure.hardBreak);
  });
}

std::string_view cutColumns(std::string_view line, Columns drop, const TextRules& rules,
                            std::string& scratch) {
  const std::size_t dropBytes = narrowCount(drop);
  // Without tab stops, ASCII up to the cut is cut as bytes are.
  if (!rules.tabsStop() &&
      (rules.encoding == TextEncoding::cp437 || cutsAsBytes(line, dropBytes))) {
    return tailOf(line, indentCut(line, dropBytes));
  }
  std::size_t at = 0;
  const LineColumn firstKept = LineColumn{1} + drop;
  LineColumn column{1};  // where the next unit begins in the source line
  while (at < line.size() && column < firstKept) {
    const Grapheme unit = unitAt(line, at, column, rules);
    if (isVisible(unit.kind)) break;  // the cut ends at the text, however short the line
    column += unit.width;
    at += unit.bytes;
  }
  // What is left of a unit the cut split.
  Columns spaces = std::max(Columns{0}, column - firstKept);
  // Under tab stops the indentation that is left is written as spaces, to the same columns.
  const std::size_t indentation = at;
  bool tabbed = false;
  Columns indentColumns{0};
  while (rules.tabsStop() && at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
    const Grapheme unit = unitAt(line, at, column, rules);
    tabbed = tabbed || line[at] == '\t';
    indentColumns += unit.width;
    column += unit.width;
    at += unit.bytes;
  }
  if (tabbed) {
    spaces += indentColumns;
  } else {
    at = indentation;
  }
  if (spaces == Columns{0}) return tailOf(line, at);
  scratch.assign(narrowCount(spaces), ' ');
  scratch.append(tailOf(line, at));
  return scratch;
}

std::string_view formFeedsAsSpaces(std::string_view text, std::string& scratch) {
  if (text.data() != scratch.data()) return echoText(text, 0, scratch);
  std::replace(scratch.begin(), scratch.end(), static_cast<char>(characters::formFeed),
               static_cast<char>(characters::space));
  return scratch;
}

std::string_view echoText(std::string_view line, Columns drop, const TextRules& rules,
                          std::string& scratch) {
  return formFeedsAsSpaces(cutColumns(line, drop, rules, scratch), scratch);
}

void unixForm(std::string& out, std::size_t joint) {
  if (joint != layout::noJoint) out.erase(joint, 1);  // the carriage return
}

void unixForm(std::string& out, const std::vector<std::size_t>& joints) {
  // From the last: the joints before it stay where they are.
  for (auto joint = joints.rbegin(); joint != joints.rend(); ++joint) unixForm(out, *joint);
}

void breakContinuations(std::string& out, std::size_t joint, LineColumn leftMargin,
                        const TextRules& rules, std::vector<std::size_t>& joints) {
  joints.assign(1, joint);
  const std::size_t pad = marginSpaces(leftMargin) - 1;
  std::string broken;
  for (;;) {
    const std::size_t start = joint + layout::lineBreak.size();  // where the last part begins
    // A view: `out` changes only once the part is composed into `broken`.
    const std::string_view part = tailOf(out, start + pad);
    const LineMeasure measure = measureLine(part, leftMargin, rules);
    if (measure.endColumn < layout::wrapColumn) return;
    const std::size_t at = composeOutput(part, leftMargin, measure, broken);
    const bool soft = measure.softBreak != std::string::npos;
    atStep(soft ? steps::spaceBreak : steps::hardBreak,
           [&] { requireTextLength(start + broken.size()); });
    out.resize(start);
    out += broken;
    joint = start + at;
    joints.push_back(joint);
  }
}
