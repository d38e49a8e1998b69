#pragma once
// The lines of a file open for reading: its blocks cut into lines by one line-end rule.

#include <memory>

#include "devices/block_source.h"
#include "devices/line_splitter.h"
#include "base/text.h"

class LineReader {
 public:
  /// Reads the blocks of `source` as lines by `rule`.
  LineReader(std::unique_ptr<BlockSource> source, LineEndRule rule)
      : source_(std::move(source)), splitter_(rule) {}

  /// True when no byte is left before the end of the data (the end of the file, or byte 26
  /// and everything behind it); consumes nothing of the next line.
  bool atEndOfData() {
    rest_ = rest_.subspan(splitter_.settle(rest_));
    if (rest_.empty()) return atEndOfBlocks();
    return rest_.front() == LineSplitter::endOfDataByte;
  }
  /// The next line without its line end (see LineSplitter::split). Error 62 at the end of
  /// the data, 5 for a line past 32,767 bytes.
  Text readLine();
  /// The same into `line`, whose room is used again (its old contents are replaced).
  void readLine(Text& line);
  /// True when reading lines ahead of their use takes nothing from the file that anybody
  /// could miss (see BlockSource::readsAhead).
  bool readsAhead() const { return source_->readsAhead(); }

 private:
  /// The next block into rest_; false at the end of the file.
  bool refill();
  /// atEndOfData with the current block used up.
  bool atEndOfBlocks();

  std::unique_ptr<BlockSource> source_;
  LineSplitter splitter_;
  ByteBlock rest_;  ///< what is left of the current block; byte 26 stays at its front
};
