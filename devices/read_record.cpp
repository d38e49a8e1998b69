/*
 * Digests a reading chunk by chunk with XXH3, so that a later reading can be compared with it
 * without keeping the bytes. ReadRecorder stores a digest for each chunk it completes, and
 * ReadCheck cuts its bytes at the same boundaries and answers false at a digest that differs.
 * Blocks may have any size; one that is exactly a chunk and starts on a boundary can bring its
 * digest ready made.
 */
#include "devices/read_record.h"

#include <xxhash.h>

#include <algorithm>
#include <new>

std::uint64_t digestOf(ByteBlock bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

struct ChunkDigest::State {
  XXH3_state_t* xxh = XXH3_createState();
  ~State() { XXH3_freeState(xxh); }
};

ChunkDigest::ChunkDigest() : state_(std::make_unique<State>()) {
  if (!state_->xxh) throw std::bad_alloc();
  restart();
}

ChunkDigest::~ChunkDigest() = default;

void ChunkDigest::add(ByteBlock bytes) {
  XXH3_64bits_update(state_->xxh, bytes.data(), bytes.size());
}

std::uint64_t ChunkDigest::digest() const {
  return XXH3_64bits_digest(state_->xxh);
}

void ChunkDigest::restart() {
  XXH3_64bits_reset(state_->xxh);
}

namespace {
/// How many of `bytes` belong to the chunk that `offset` stands in.
std::size_t inChunk(std::uint64_t offset, std::size_t bytes) {
  // Never 0: on a boundary the room is a whole chunk. Ten bytes before a boundary, with 25 bytes
  // at hand, the answer is 10 and the caller's loop takes the other 15 next.
  const std::uint64_t room = ReadRecord::chunkBytes - offset % ReadRecord::chunkBytes;
  return static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes));
}
}  // namespace

void ReadRecorder::add(ByteBlock bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = inChunk(bytes_, bytes.size());
    chunk_.add(bytes.first(piece));
    bytes = bytes.subspan(piece);
    bytes_ += piece;
    if (bytes_ % ReadRecord::chunkBytes == 0) {
      digests_.push_back(chunk_.digest());
      chunk_.restart();
    }
  }
}

void ReadRecorder::add(ByteBlock bytes, std::uint64_t digest) {
  if (bytes_ % ReadRecord::chunkBytes != 0 || bytes.size() != ReadRecord::chunkBytes) {
    return add(bytes);
  }
  digests_.push_back(digest);
  bytes_ += bytes.size();
}

ReadRecord ReadRecorder::record() const {
  ReadRecord record{bytes_, ended_, digests_, std::nullopt};
  // The unfinished chunk gets a digest of its own; taking it leaves the running state intact, so
  // more bytes can still be added afterwards.
  if (bytes_ % ReadRecord::chunkBytes != 0) record.digests.push_back(chunk_.digest());
  return record;
}

bool ReadCheck::add(ByteBlock bytes) {
  while (!bytes.empty()) {
    // Past the bytes recorded there is nothing to compare: only an end met, or the file's
    // size when it was first read, says more.
    if (bytes_ >= expected_.bytes) return addPastTheRecord(bytes.size());
    // A piece stops at the chunk's end or at the recorded bytes' end, where a digest waits.
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(inChunk(bytes_, bytes.size()), expected_.bytes - bytes_));
    chunk_.add(bytes.first(piece));
    bytes = bytes.subspan(piece);
    bytes_ += piece;
    if (bytes_ % ReadRecord::chunkBytes == 0 || bytes_ == expected_.bytes) {
      // bytes_ already counts the piece, hence the minus 1: after exactly one chunk the index is
      // 0, and one byte later it is 1.
      const std::size_t chunk = static_cast<std::size_t>((bytes_ - 1) / ReadRecord::chunkBytes);
      if (chunk_.digest() != expected_.digests[chunk]) return false;
      chunk_.restart();
    }
  }
  return true;
}

bool ReadCheck::addPastTheRecord(std::size_t more) {
  if (expected_.ended) return false;
  bytes_ += more;
  return !expected_.size || bytes_ <= *expected_.size;
}

bool ReadCheck::add(ByteBlock bytes, std::uint64_t digest) {
  // A block reaching past the recorded bytes goes the slow way, since the last recorded digest may
  // cover only part of a chunk.
  if (bytes_ % ReadRecord::chunkBytes != 0 || bytes.size() != ReadRecord::chunkBytes ||
      bytes_ + bytes.size() > expected_.bytes) {
    return add(bytes);
  }
  if (digest != expected_.digests[static_cast<std::size_t>(bytes_ / ReadRecord::chunkBytes)]) {
    return false;
  }
  bytes_ += bytes.size();
  return true;
}
