#pragma once
// Blocks of a file kept where they were read: a line that lies whole in a block read ahead
// can be handed on as a view into it, instead of copied, once the block's bytes are taken out
// of the ring the reading ahead fills again. A few spare buffers take their place there; the
// bytes kept go back to the spares when their holder lets them go, on whatever thread that is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "devices/block_size.h"

/// The bytes of one block.
using BlockBuffer = std::array<std::uint8_t, blockSize>;

/// Spare block buffers, made as they are asked for up to a number, and given back for use
/// again; safe to use from several threads at once.
class BlockPool {
 public:
  /// Makes at most `most` buffers. Giving one back never allocates (the room for all of them
  /// is made here), so that it may be done where nothing may throw.
  explicit BlockPool(std::size_t most) : most_(most) { spares_.reserve(most); }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  /// A spare buffer (its bytes undefined), or nullptr when all that may be made are in use.
  std::unique_ptr<BlockBuffer> take() {
    const std::lock_guard lock(mutex_);
    if (!spares_.empty()) {
      std::unique_ptr<BlockBuffer> spare = std::move(spares_.back());
      spares_.pop_back();
      return spare;
    }
    if (made_ == most_) return nullptr;
    ++made_;
    return std::make_unique_for_overwrite<BlockBuffer>();
  }
  /// Takes `buffer` back as a spare.
  void giveBack(std::unique_ptr<BlockBuffer> buffer) {
    const std::lock_guard lock(mutex_);
    spares_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<BlockBuffer>> spares_;
  std::size_t most_;
  std::size_t made_ = 0;
};

/// Gives kept bytes back to the pool they came from, which must outlive them.
struct BackToPool {
  BlockPool* pool = nullptr;
  void operator()(BlockBuffer* bytes) const { pool->giveBack(std::unique_ptr<BlockBuffer>(bytes)); }
};

/// The bytes of a block kept out of the ring, with one holder at a time: the block source
/// while it reads them, then the batch of lines that read them last (which, being given back
/// after every batch before it, is the last to need them).
using KeptBlock = std::unique_ptr<BlockBuffer, BackToPool>;

/// `bytes` kept, going back to `pool` when their holder lets go.
inline KeptBlock keptInPool(BlockPool& pool, std::unique_ptr<BlockBuffer> bytes) {
  return KeptBlock(bytes.release(), BackToPool{&pool});
}
