#pragma once
// The cleaning pass's work on each source line that needs neither the screen nor the files:
// classification, the blank-line rule and the layout, line after line in order. The layout
// depends on no line but its own: it may be done later, a batch at a time, by a copy of the
// preparer on another thread, while this one classifies the lines that follow.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/characters.h"
#include "text/line_classifier.h"
#include "text/line_layout.h"
#include "text/prepared_line.h"

struct PassSettings;

class LinePreparer {
 public:
  using Line = PreparedLine;

  LinePreparer(const PassSettings& settings, Columns minimumIndent, LineColumn leftMargin);

  /// Prepares source line `line`, numbered `number`, at the end of `batch`.
  void prepare(std::string_view line, std::int16_t number, PreparedBatch& batch);
  /// prepare without the layout: classifies the line and applies the blank-line rule at the
  /// end of `batch`, keeping what a kept line keeps of its text as a source text of the batch.
  void classifyAhead(std::string_view line, std::int16_t number, PreparedBatch& batch);
  /// Lays out the kept lines of a batch of classified lines, in order, as prepare would have; an
  /// echo that is its source text as it stands stays where that lies. A failed layout ends
  /// the batch at its line: the lines classified behind it are dropped.
  void layOut(PreparedBatch& batch);
  /// Whether laying a line out costs more than classifying it: where a line is measured in
  /// columns (UTF-8 clusters, tab stops), not in its bytes.
  bool layoutOutweighsClassifying() const { return !bytewise_; }

 private:
  /// What the classification leaves of a line: whether the rule keeps it, whether controls
  /// were pruned, and what is left of a kept line after pruning: the blank marker, the line
  /// from `prunedBytes` on, or (spaces kept between pruned controls) the preparer's copy.
  /// Scalars only, so that the text is made where it is used and no copy of it passes
  /// through memory.
  struct Classified {
    bool kept = false;
    bool pruned = false;
    bool blank = false;
    bool copied = false;
    std::size_t prunedBytes = 0;
    Columns prunedColumns{0};

    std::string_view textOf(std::string_view line, const std::string& copy) const {
      // In place: substr would be a call (it may throw), with the line in memory for it.
      if (blank) return blankMarker;
      if (copied) return copy;
      return std::string_view(line.data() + prunedBytes, line.size() - prunedBytes);
    }
  };
  /// The classification and the blank-line rule of `line` into `prepared` (the rows too, for
  /// a deleted line).
  Classified classify(std::string_view line, std::int16_t number, PreparedLine& prepared);
  /// The layout of kept line `kept` (`prunedColumns` pruned in front of it) into `prepared`
  /// and `batch`, and the rows it takes.
  void layOutKept(std::string_view kept, Columns prunedColumns, bool pruned,
                  PreparedLine& prepared, PreparedBatch& batch);

  LayoutTargets targets_;
  Columns minimumIndent_;
  LineColumn leftMargin_;
  BlankRule blankRule_;
  TextRules rules_;
  bool bytewise_;  ///< one byte one column: the way of code page 437 without tab stops
  LineLayout layout_;
  std::string pruned_;  ///< a pruned line that is no tail of its source line
};
