#pragma once
// The cleaning pass's work on each source line that needs neither the screen nor the files:
// classification, the blank-line rule and the layout, line after line in order.

#include <cstdint>
#include <string_view>

#include "text/line_classifier.h"
#include "text/line_layout.h"
#include "text/prepared_line.h"

struct PassSettings;

class LinePreparer {
 public:
  using Line = PreparedLine;

  LinePreparer(const PassSettings& settings, std::int16_t minimumIndent, std::int16_t leftMargin);

  /// Prepares source line `line`, numbered `number`, at the end of `batch`.
  void prepare(std::string_view line, std::int16_t number, PreparedBatch& batch);

 private:
  LayoutTargets targets_;
  std::int16_t minimumIndent_;
  std::int16_t leftMargin_;
  BlankRule blankRule_;
  TextRules rules_;
  bool bytewise_;  ///< one byte one column: the way of code page 437 without tab stops
  LineLayout layout_;
};
