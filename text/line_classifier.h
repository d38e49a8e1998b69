#pragma once
// The cleaning pass's decisions about one source line, free of the screen and the files:
// is it blank, how many leading characters are pruned, and is it kept or deleted.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_rules.h"

/// What the classification found in one source line.
struct LineClass {
  bool blank = false;             ///< replaced by the blank marker
  std::int16_t controlCount = 0;  ///< control characters before the first visible one
  friend constexpr bool operator==(LineClass, LineClass) = default;
};

/// Classifies `line`: blank when it holds no visible byte (an empty line among them, and a
/// line of one or two characters with none); otherwise counts its leading control bytes.
LineClass classifyLine(std::string_view line);

/// classifyLine under `rules` other than one byte one column: units in place of bytes (UTF-8
/// clusters, where C1 controls count as control characters and spaces and ignorable ones as
/// neither; under tab stops a tab is a space).
[[gnu::noinline]] LineClass classifyLine(std::string_view line, const TextRules& rules);

/// What pruning leaves of a line: the kept part, and the columns the pruned units took within
/// the common indentation (the part of it that the pruning, not the layout, removed).
struct PrunedLine {
  std::string_view kept;
  Columns columns;
};

/// What is kept of a non-blank `line`: its control bytes in front of the first visible one
/// gone, the spaces among them where they stand. A tail of `line` when every control comes
/// before every space, otherwise a copy in `scratch`. The columns are those of the pruned
/// bytes among the first `commonIndent`.
PrunedLine prunedLine(std::string_view line, LineClass lineClass, Columns commonIndent,
                      std::string& scratch);

/// prunedLine's way for a line with units to prune.
PrunedLine prunedUnits(std::string_view line, const TextRules& rules, Columns commonIndent,
                       std::string& scratch);
/// prunedLine under `rules` other than one byte one column: the control units (C0 and C1) in
/// front of the first visible unit gone, the others (spaces, tabs under tab stops, ignorable
/// units) where they stand.
inline PrunedLine prunedLine(std::string_view line, LineClass lineClass, const TextRules& rules,
                             Columns commonIndent, std::string& scratch) {
  // Most lines have nothing to prune: inline, so that nothing passes through memory.
  if (lineClass.controlCount == 0) return {line, Columns{0}};
  return prunedUnits(line, rules, commonIndent, scratch);
}

/// The blank-line rule across the lines of one pass: counts the blank lines since the last
/// line with a visible character and decides which lines are deleted.
class BlankRule {
 public:
  BlankRule(std::int16_t blankLimit, bool removeDoubleSpacing)
      : blankLimit_(blankLimit), removeDoubleSpacing_(removeDoubleSpacing) {}

  /// Takes the next classified line; true when that line is deleted.
  bool deletes(const LineClass& lineClass);

  std::int16_t blankRun() const { return blankRun_; }

 private:
  std::int16_t blankLimit_;
  bool removeDoubleSpacing_;
  std::int16_t blankRun_ = 0;
};
