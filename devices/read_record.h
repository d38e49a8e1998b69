#pragma once
// What one reading of a regular file gave, so that a second reading can be held to it: how
// many bytes, whether the end of the file came after them, and a digest of each 64 KiB of
// them (XXH3, 64 bits, from libxxhash; the last chunk may be shorter). The second reading is
// compared as it goes, a chunk at a time, and at its end.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devices/line_splitter.h"

/// The record of a reading.
struct ReadRecord {
  /// Bytes per digest.
  static constexpr std::uint64_t chunkBytes = 64 * 1024;
  std::uint64_t bytes = 0;             ///< how many bytes the reading gave
  bool ended = false;                  ///< whether it met the end of the file after them
  std::vector<std::uint64_t> digests;  ///< one per chunk begun, in order
  /// The file's size when the reading began, where known: a reading that stopped early
  /// still tells that a second reading of the unchanged file ends there.
  std::optional<std::uint64_t> size;
};

/// The digest of `bytes` as one chunk (the same as ChunkDigest's of the same bytes).
std::uint64_t digestOf(ByteBlock bytes);

/// The digest of the chunk being read: bytes added in any pieces, the digest of those so far.
class ChunkDigest {
 public:
  ChunkDigest();
  ~ChunkDigest();
  ChunkDigest(const ChunkDigest&) = delete;
  ChunkDigest& operator=(const ChunkDigest&) = delete;
  void add(ByteBlock bytes);
  /// The digest of the bytes added since the last restart.
  std::uint64_t digest() const;
  void restart();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Records a reading: its bytes given in order, in pieces of any size.
class ReadRecorder {
 public:
  void add(ByteBlock bytes);
  /// As add, with `digest`, made elsewhere (a reader thread), used when `bytes` is a whole
  /// chunk at a chunk's start.
  void add(ByteBlock bytes, std::uint64_t digest);
  /// The reading met the end of the file.
  void end() { ended_ = true; }
  /// The record of the reading so far.
  ReadRecord record() const;

 private:
  ChunkDigest chunk_;
  std::uint64_t bytes_ = 0;
  bool ended_ = false;
  std::vector<std::uint64_t> digests_;  ///< of the whole chunks
};

/// Holds a reading to the record of an earlier one: its bytes given in order, in pieces of
/// any size.
class ReadCheck {
 public:
  explicit ReadCheck(ReadRecord expected) : expected_(std::move(expected)) {}
  /// Takes the next bytes; false at the first difference they show: a chunk whose digest
  /// differs, or bytes past the end the earlier reading met or past the file's size then.
  bool add(ByteBlock bytes);
  /// As add, with `digest` of `bytes` made elsewhere (see ReadRecorder::add).
  bool add(ByteBlock bytes, std::uint64_t digest);
  /// Whether every byte taken so far was compared with the earlier reading's.
  bool withinTheRecord() const { return bytes_ <= expected_.bytes; }
  /// Whether an end met now agrees: false when fewer bytes came than the earlier reading gave.
  /// Also false when the earlier reading stopped early and the file's size then is known, but
  /// the bytes come to another count.
  bool endAgrees() const {
    return bytes_ >= expected_.bytes &&
           (expected_.ended || !expected_.size || bytes_ == *expected_.size);
  }

 private:
  /// Takes `more` bytes past those recorded: false past the end or the size known.
  bool addPastTheRecord(std::size_t more);

  ReadRecord expected_;
  ChunkDigest chunk_;
  std::uint64_t bytes_ = 0;
};
