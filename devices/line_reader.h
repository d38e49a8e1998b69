#pragma once
// The lines of a file open for reading: its blocks cut into lines by one line-end rule.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/byte_marks.h"
#include "base/bounded_text.h"
#include "devices/block_size.h"
#include "devices/block_source.h"
#include "devices/line_splitter.h"

class LineReader {
 public:
  /// Reads the blocks of `source` as lines by `rule`. `ruleFound`: the rule was found from
  /// the first block, not chosen; a line too long for the DOS rule that holds line feeds
  /// then raises its error 5 with the hint that the Unix rule reads them.
  LineReader(std::unique_ptr<BlockSource> source, LineEndRule rule, bool ruleFound = false)
      : source_(std::move(source)),
        splitter_(rule),
        rule_(rule),
        hintsUnixRule_(ruleFound && rule == LineEndRule::dos) {}

  /// Leaves the first `count` bytes of the file out of its first line (a byte-order mark);
  /// called before any line is read, with bytes the first block holds.
  void skipFirstBytes(std::size_t count) {
    refill();
    rest_ = rest_.subspan(std::min(count, rest_.size()));
  }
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
  /// The record of the bytes read so far (see BlockSource::record).
  ReadRecord record() const { return source_->record(); }
  /// Holds the bytes read from here on to `earlier` (see BlockSource::holdTo).
  void holdTo(ReadRecord earlier) { source_->holdTo(std::move(earlier)); }
  /// True when reading lines ahead of their use takes nothing from the file that anybody
  /// could miss (see BlockSource::readsAhead).
  bool readsAhead() const { return source_->readsAhead(); }
  /// Whether the source is a regular file (see BlockSource::isRegular).
  bool isRegular() const { return source_->isRegular(); }
  /// The same line, errors and state as readLine, without a copy where it can: a view into
  /// the current block when the line and its line end lie whole in it and it holds no byte
  /// that needs more than cutting (a zero byte, byte 26, under the DOS rule a line feed);
  /// otherwise the line is gathered into `room` and the view is of `room`. Valid until the
  /// next call on this reader (the block source keeps its current block until then) or until
  /// `room` changes.
  [[gnu::always_inline]] std::string_view readLineView(Text& room) {
    if (atEndOfData()) raisePastEnd();
    if (const std::optional<std::string_view> whole = wholeLineInBlock()) return *whole;
    return gatherInto(room);
  }
  /// The bytes of the current block, kept where they are (see BlockSource::keepCurrentBlock)
  /// when `line`, a view readLineView gave, lies in them; empty when it does not, or when
  /// they cannot be kept. Views into them stay valid, past later calls, while the blocks
  /// takeLeftBlocks hands on from then are held.
  std::string_view keptBlockOf(std::string_view line) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(line.data());
    const std::less<const std::uint8_t*> before;
    if (block_.empty() || before(at, block_.data()) ||
        before(block_.data() + block_.size(), at + line.size()) || !source_->keepCurrentBlock()) {
      return {};
    }
    return std::string_view(reinterpret_cast<const char*>(block_.data()), block_.size());
  }
  /// The kept blocks this reader has gone past since the last call.
  std::vector<KeptBlock> takeLeftBlocks() { return source_->takeLeftBlocks(); }

 private:
  /// The next block into rest_; false at the end of the file.
  bool refill();
  /// atEndOfData with the current block used up.
  bool atEndOfBlocks();
  /// Error 62: a line asked for at the end of the data.
  [[noreturn]] static void raisePastEnd();
  /// Marks where the bytes that end or break up a line stand in block_.
  void markBlock();
  /// The next line when it lies whole in the current block and needs only cutting out, its
  /// line end then taken; otherwise nothing, and nothing is taken. Inline, as the way most
  /// lines go.
  [[gnu::always_inline]] std::optional<std::string_view> wholeLineInBlock() {
    // atEndOfData has settled a pending line feed and left bytes in rest_.
    const auto start = static_cast<std::size_t>(rest_.data() - block_.data());
    const std::size_t size = block_.size();
    if (!marked_) markBlock();
    std::size_t word = start / byte_scan::markBytes;
    std::uint64_t marks = marks_[word] & (~std::uint64_t{0} << (start % byte_scan::markBytes));
    while (marks == 0) {
      // No mark left: the line goes on past the block.
      if (++word == byte_scan::markWordsFor(size)) return std::nullopt;
      marks = marks_[word];
    }
    const std::size_t stop = word * byte_scan::markBytes + std::countr_zero(marks);
    std::size_t next = stop + 1;
    if (rule_ == LineEndRule::dos) {
      // A carriage return at the block's end leaves its line feed to the splitter.
      if (block_[stop] != LineSplitter::carriageReturn || next == size) return std::nullopt;
      if (block_[next] == LineSplitter::lineFeed) ++next;
    } else if (block_[stop] != LineSplitter::lineFeed) {
      return std::nullopt;
    }
    if (stop - start > Text::maxLength) return std::nullopt;  // error 5, raised by the splitter
    rest_ = block_.subspan(next);
    return std::string_view(reinterpret_cast<const char*>(block_.data() + start), stop - start);
  }
  /// The next line gathered into `line` by the splitter, across blocks where it goes on.
  void gatherLine(Text& line);
  /// gatherLine without the hint of its error.
  void splitLine(Text& line);
  /// gatherLine into `room`, and a view of it.
  std::string_view gatherInto(Text& room);

  std::unique_ptr<BlockSource> source_;
  LineSplitter splitter_;
  LineEndRule rule_;
  bool hintsUnixRule_;
  ByteBlock block_;  ///< the current block, whole
  ByteBlock rest_;   ///< what is left of it; byte 26 stays at its front
  /// Where the bytes that end or break up a line under rule_ stand in block_ (line ends, zero
  /// bytes, byte 26), 64 bytes to a word; made when a line is first looked for in it.
  std::array<std::uint64_t, byte_scan::markWordsFor(blockSize)> marks_{};
  bool marked_ = false;  ///< marks_ is that of block_
};
