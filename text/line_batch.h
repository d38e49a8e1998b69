#pragma once
// Source lines worked out one after another, a batch at a time: each line's record, the texts
// the records point into, and the error met on the way, kept to be raised when the line it
// belongs to is taken. A batch is handed from one thread to another whole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_scan.h"
#include "base/run_error.h"

/// A text kept in a batch's bytes: where it starts and how long it is.
struct BatchText {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

/// Bytes added at the end of those before them, in room that grows by doubling and stays
/// when they are cleared: no byte is written but those added.
class BatchBytes {
 public:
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
  BatchBytes bytes;            ///< the texts of the lines
  std::exception_ptr failure;  ///< the error met, if any
  ProgramLine failureLine{0};  ///< the program line it was met under
  bool ended = false;          ///< no line follows
  bool dataEnded = false;      ///< it ended at the end of the data

  void clear() {
    lines.clear();
    bytes.clear();
    failure = nullptr;
    ended = false;
    dataEnded = false;
  }
  /// Keeps `text` in the batch's bytes.
  BatchText keep(std::string_view text) {
    const BatchText kept = room(text.size());
    if (!text.empty()) std::memcpy(bytes.at(kept.at), text.data(), text.size());
    return kept;
  }
  /// keep, telling in `hasControl` whether a byte of `text` is below the space.
  BatchText keepNotingControls(std::string_view text, bool& hasControl) {
    const BatchText kept = room(text.size());
    hasControl = byte_scan::copyNoting<32, false>(
                     bytes.at(kept.at), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size())
                     .below;
    return kept;
  }
  /// keep, telling in `notes` whether a byte of `text` is below the space (`below`) and
  /// whether one is above 127 (`high`).
  BatchText keepNoting(std::string_view text, byte_scan::CopyNotes& notes) {
    const BatchText kept = room(text.size());
    notes = byte_scan::copyNoting<32, true>(
        bytes.at(kept.at), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return kept;
  }
  /// Puts `text`, as long as the text kept there, in place of it.
  void rewrite(BatchText kept, std::string_view text) {
    if (!text.empty()) std::memcpy(bytes.at(kept.at), text.data(), kept.size);
  }
  std::string_view text(BatchText kept) const {
    return bytes.view().substr(kept.at, kept.size);
  }
  /// Keeps the error being handled, with the program line it was met under, and ends here.
  void keepFailure() {
    failure = std::current_exception();
    failureLine = currentLine();  // the step that failed left its line marked
    ended = true;
  }

 private:
  /// Room for a text of `size` bytes at the end of the bytes.
  BatchText room(std::size_t size) {
    const BatchText kept{static_cast<std::uint32_t>(bytes.size()),
                         static_cast<std::uint32_t>(size)};
    bytes.extend(size);
    return kept;
  }
};
