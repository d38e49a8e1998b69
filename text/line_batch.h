#pragma once
// Source lines worked out one after another, a batch at a time: each line's record, the texts
// the records point into, and the error met on the way, kept to be raised when the line it
// belongs to is taken. A batch is handed from one thread to another whole; where its lines are
// read on one thread and worked out on another, it carries the source texts between them:
// where they were read, in blocks of the file kept while the batch is in use (lines_ahead.h
// keeps them), or, where they could not stay there, in its bytes. A text worked out that is (part of) a source text as it
// came stays where that lies: it is kept once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/noting_copy.h"
#include "base/cache_prefetch.h"
#include "base/run_error.h"

/// A text kept in a batch: in the batch's bytes, or where it was read, in one of the blocks of
/// the source the batch holds; where it starts and how long it is.
struct BatchTextHandle {
  /// The offset of its first byte in the batch's bytes, or, with a top byte k above 0, in the
  /// k-th block lent to the batch.
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

/// Bytes added at the end of those before them, in room that grows by doubling and stays
/// when they are cleared: no byte is written but those added.
class BatchBytes {
 public:
  BatchBytes() = default;
  /// A copy holds the same bytes, in room of its own.
  BatchBytes(const BatchBytes& other) { append(other.view()); }
  BatchBytes& operator=(const BatchBytes& other) {
    if (this != &other) {
      clear();
      append(other.view());
    }
    return *this;
  }
  /// A move leaves no bytes and no room behind.
  BatchBytes(BatchBytes&& other) noexcept
      : data_(std::move(other.data_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  BatchBytes& operator=(BatchBytes&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  /// Room for `count` bytes in all, made now (the bytes added so far kept).
  void reserve(std::size_t count) {
    if (capacity_ < count) grow(count);
  }
  /// Room for `count` more bytes at the end, which count as added.
  unsigned char* extend(std::size_t count) {
    if (capacity_ - size_ < count) grow(size_ + count);
    unsigned char* at = data_.get() + size_;
    size_ += count;
    return at;
  }
  unsigned char* at(std::size_t offset) { return data_.get() + offset; }
  /// Adds `text` at the end.
  void append(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(extend(text.size()), text.data(), text.size());
  }
  /// The bytes; never a null pointer, even before any room was made (as a string's).
  std::string_view view() const {
    if (!data_) return std::string_view("", 0);
    return std::string_view(reinterpret_cast<const char*>(data_.get()), size_);
  }

 private:
  void grow(std::size_t least) {
    const std::size_t capacity = std::max(least, 2 * capacity_);
    auto data = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<unsigned char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Records of type `Line` with their texts. A batch ends at an error (the working out's, on
/// its last line, or the reading's, behind it), at the end of the data, or where the work
/// needs no more lines.
template <typename Line>
struct LineBatch {
  std::vector<Line> lines;
  BatchBytes bytes;  ///< the texts of the lines, and the source texts kept for a later working out
  /// Texts that lie in here (the block of the source being read) are kept where they lie, the
  /// block lent to the batch from then on, not copied.
  std::string_view lendable;
  /// The blocks texts of the batch lie in where they were read, in the order first used.
  std::vector<std::string_view> lent;
  std::exception_ptr failure;  ///< the error met, if any
  ProgramStep failureLine{0};  ///< the program line it was met under
  bool ended = false;          ///< no line follows
  bool dataEnded = false;      ///< it ended at the end of the data

  /// A new record behind the others. The room of a record some places on is asked for
  /// ahead: a batch's records were last read by the thread that took the batch before, on
  /// another processor, and a store into a record whose cache line is still there waits for it.
  Line& addLine() {
    const std::size_t ahead = lines.size() + recordsAhead;
    if (ahead < lines.capacity()) prefetchForWriting(lines.data() + ahead);
    return lines.emplace_back();
  }
  void clear() {
    lines.clear();
    bytes.clear();
    lendable = {};
    lent.clear();
    failure = nullptr;
    ended = false;
    dataEnded = false;
  }
  /// Keeps `text` in the batch's bytes; a text the batch holds already, or one that lies in
  /// `lendable`, is kept where it lies (so is it by every way of keeping: the room made for a
  /// copy could move it).
  BatchTextHandle keep(std::string_view text) {
    if (const BatchTextHandle held = lending(text); held.at != nowhere) return held;
    const BatchTextHandle kept = room(text.size());
    if (!text.empty()) std::memcpy(bytes.at(kept.at), text.data(), text.size());
    return kept;
  }
  /// keep, telling in `hasControl` whether a byte of `text` is below the space.
  BatchTextHandle keepNotingControls(std::string_view text, bool& hasControl) {
    byte_scan::CopyNotes notes{};
    const BatchTextHandle kept = keepWithNotes<false>(text, notes);
    hasControl = notes.below;
    return kept;
  }
  /// keep, telling in `notes` whether a byte of `text` is below the space (`below`) and
  /// whether one is above 127 (`high`).
  BatchTextHandle keepNoting(std::string_view text, byte_scan::CopyNotes& notes) {
    return keepWithNotes<true>(text, notes);
  }
  /// Where `text` lies in the batch's bytes or in a block lent to it, if it lies there whole (a
  /// source text, or part of one): it can be kept where it is. Else `at` is `nowhere`.
  BatchTextHandle holding(std::string_view text) const {
    const std::string_view all = bytes.view();
    if (within(text, all)) {
      return BatchTextHandle{static_cast<std::uint32_t>(text.data() - all.data()),
                       static_cast<std::uint32_t>(text.size())};
    }
    for (std::size_t block = lent.size(); block > 0; --block) {
      if (within(text, lent[block - 1])) return lentText(block, text);
    }
    return BatchTextHandle{nowhere, 0};
  }
  /// Puts `text`, as long as the text kept there, in place of it, and tells where it is kept
  /// now: nothing is done when it is that text, and a text lent to the batch is left as it was
  /// read, the new one kept in the batch's bytes.
  BatchTextHandle rewrite(BatchTextHandle kept, std::string_view text) {
    if (text.empty() || text.data() == this->text(kept).data()) return kept;
    if ((kept.at >> lentShift) != 0) {
      const BatchTextHandle copy = room(kept.size);
      std::memcpy(bytes.at(copy.at), text.data(), kept.size);
      return copy;
    }
    std::memcpy(bytes.at(kept.at), text.data(), kept.size);
    return kept;
  }
  std::string_view text(BatchTextHandle kept) const {
    const std::uint32_t block = kept.at >> lentShift;
    if (block == 0) return bytes.view().substr(kept.at, kept.size);
    return std::string_view(lent[block - 1].data() + (kept.at & offsetMask), kept.size);
  }
  /// Keeps the error being handled, with the program line it was met under, and ends here.
  void keepFailure() {
    failure = std::current_exception();
    failureLine = currentStep();  // the step that failed left its line marked
    ended = true;
  }

 private:
  /// The `at` of no place: a text not held. (An std::optional here passed through memory, its
  /// flag stored as a byte and read back as a word, which waits for every store before it.)
  static constexpr std::uint32_t nowhere = ~std::uint32_t{0};
  /// How far ahead addLine asks for a record's room, in records (some 1.5 KB of PreparedLine).
  static constexpr std::size_t recordsAhead = 32;
  /// Where `text` can be kept where it lies: in the batch's bytes, in a block lent to it, or
  /// in `lendable`, lent from now on (unless the batch has as many lent blocks as it may).
  BatchTextHandle lending(std::string_view text) {
    if (const BatchTextHandle held = holding(text); held.at != nowhere) return held;
    if (text.empty() || !within(text, lendable) || lent.size() == lentBlocks) {
      return BatchTextHandle{nowhere, 0};
    }
    lent.push_back(lendable);
    return lentText(lent.size(), text);
  }
  /// keep, noting what the bytes of `text` hold (above 127 only with `noteHigh`): as they
  /// are copied, or, for a text kept where it lies, as they are read.
  template <bool noteHigh>
  BatchTextHandle keepWithNotes(std::string_view text, byte_scan::CopyNotes& notes) {
    const auto* from = reinterpret_cast<const unsigned char*>(text.data());
    if (const BatchTextHandle held = lending(text); held.at != nowhere) {
      notes = byte_scan::noting<32, noteHigh>(from, text.size());
      return held;
    }
    const BatchTextHandle kept = room(text.size());
    notes = byte_scan::copyNoting<32, noteHigh>(bytes.at(kept.at), from, text.size());
    return kept;
  }
  /// The top byte of BatchTextHandle::at tells the lent block; the bytes of a batch stay far below
  /// 16 MiB (up to three texts of at most 32 KiB for each of a few hundred lines).
  static constexpr unsigned lentShift = 24;
  static constexpr std::uint32_t offsetMask = (std::uint32_t{1} << lentShift) - 1;
  /// Blocks lent to one batch at most: the batch copies source texts beyond them.
  static constexpr std::size_t lentBlocks = 255;

  /// Whether `text` lies whole in `bytes`.
  static bool within(std::string_view text, std::string_view bytes) {
    const std::less<const char*> before;
    return !before(text.data(), bytes.data()) &&
           !before(bytes.data() + bytes.size(), text.data()) &&
           static_cast<std::size_t>(bytes.data() + bytes.size() - text.data()) >= text.size();
  }
  /// `text`, lying in the `block`-th lent block, kept there.
  BatchTextHandle lentText(std::size_t block, std::string_view text) const {
    return BatchTextHandle{static_cast<std::uint32_t>(block << lentShift) |
                         static_cast<std::uint32_t>(text.data() - lent[block - 1].data()),
                     static_cast<std::uint32_t>(text.size())};
  }
  /// Room for a text of `size` bytes at the end of the bytes.
  BatchTextHandle room(std::size_t size) {
    const BatchTextHandle kept{static_cast<std::uint32_t>(bytes.size()),
                         static_cast<std::uint32_t>(size)};
    bytes.extend(size);
    return kept;
  }
};
