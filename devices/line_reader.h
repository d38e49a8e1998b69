#pragma once
// The lines of a file open for reading: its blocks cut into lines by one line-end rule.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/byte_scan.h"
#include "base/text.h"
#include "devices/block_size.h"
#include "devices/block_source.h"
#include "devices/line_splitter.h"

class LineReader {
 public:
  /// Reads the blocks of `source` as lines by `rule`.
  LineReader(std::unique_ptr<BlockSource> source, LineEndRule rule)
      : source_(std::move(source)), splitter_(rule), rule_(rule) {}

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
  /// The same line, errors and state as readLine, without a copy where it can: a view into
  /// the current block when the line and its line end lie whole in it and it holds no byte
  /// that needs more than cutting (a zero byte, byte 26, under the DOS rule a line feed);
  /// otherwise the line is gathered into `room` and the view is of `room`. Valid until the
  /// next call on this reader (the block source keeps its current block until then) or until
  /// `room` changes.
  std::string_view readLineView(Text& room);

 private:
  /// The next block into rest_; false at the end of the file.
  bool refill();
  /// atEndOfData with the current block used up.
  bool atEndOfBlocks();
  /// The next line when it lies whole in the current block and needs only cutting out, its
  /// line end then taken; otherwise nothing, and nothing is taken.
  std::optional<std::string_view> wholeLineInBlock();
  /// The next line gathered into `line` by the splitter, across blocks where it goes on.
  void gatherLine(Text& line);

  std::unique_ptr<BlockSource> source_;
  LineSplitter splitter_;
  LineEndRule rule_;
  ByteBlock block_;  ///< the current block, whole
  ByteBlock rest_;   ///< what is left of it; byte 26 stays at its front
  /// Where the bytes that end or break up a line under rule_ stand in block_ (line ends, zero
  /// bytes, byte 26), 64 bytes to a word; made when a line is first looked for in it.
  std::array<std::uint64_t, byte_scan::markWordsFor(blockSize)> marks_{};
  bool marked_ = false;  ///< marks_ is that of block_
};
