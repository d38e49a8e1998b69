#include "text/pass_ahead.h"

#include "base/program_lines.h"
#include "base/quiet_thread.h"
#include "devices/line_reader.h"
#include "text/characters.h"
#include "text/line_preparer.h"

std::unique_ptr<PassAhead> PassAhead::start(LineReader& reader, LinePreparer& preparer,
                                            std::int16_t lastNumber) {
  std::unique_ptr<PassAhead> ahead(new PassAhead(reader, preparer, lastNumber));
  std::optional<std::thread> thread = startQuietThread([raw = ahead.get()] {
    raw->prepareBatches();
  });
  if (!thread) return nullptr;
  ahead->thread_ = std::move(*thread);
  return ahead;
}

PassAhead::~PassAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  freed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

template <typename Ready>
void PassAhead::await(std::condition_variable& changed, Ready ready) {
  constexpr int looks = 4096;  // some tens of microseconds
  for (int i = 0; i < looks; ++i) {
    if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::unique_lock lock(mutex_);
  changed.wait(lock, ready);
}

const PreparedBatch& PassAhead::next() {
  if (consumed_ > released_) {
    {
      const std::lock_guard lock(mutex_);
      released_ = consumed_;  // the batch held until now goes back
    }
    freed_.notify_one();
  }
  await(filled_, [&] { return produced_ > consumed_; });
  return slots_[consumed_++ % depth].batch;
}

void PassAhead::prepareBatches() {
  while (true) {
    await(freed_, [&] { return stop_ || produced_ - released_ < depth; });
    if (stop_) return;
    const bool more = fill(slots_[produced_ % depth].batch);
    {
      const std::lock_guard lock(mutex_);
      ++produced_;
    }
    filled_.notify_one();
    if (!more) return;
  }
}

namespace {
/// Asks for the cache lines of `size` bytes at `at` to be made this core's own for writing,
/// all at once: the caller's core read them last, and taking them back one by one, at the
/// first write to each, stalls the thread at every line.
void claimForWriting(const void* at, std::size_t size) {
  const auto* bytes = static_cast<const char*>(at);
  for (std::size_t i = 0; i < size; i += 64) __builtin_prefetch(bytes + i, 1);
}
}  // namespace

bool PassAhead::fill(PreparedBatch& batch) {
  batch.clear();
  claimForWriting(batch.lines.data(), batch.lines.capacity() * sizeof(PreparedLine));
  claimForWriting(batch.bytes.data(), batch.bytes.capacity());
  bool preparing = false;
  try {
    while (batch.lines.size() < batchLines) {
      std::string_view line;
      const bool atEnd = atLine(lines::passRead, [&] {
        if (reader_.atEndOfData()) return true;
        line = reader_.readLineView(line_);
        return false;
      });
      if (atEnd) {
        batch.ended = true;
        return false;
      }
      number_ = nextLineNumber(number_);
      preparing = true;
      preparer_.prepare(line, number_, batch);
      preparing = false;
    }
  } catch (...) {  // out of memory, or the reading failed
    if (preparing && !batch.lines.empty()) batch.lines.pop_back();  // half made

    batch.readFailure = std::current_exception();
    batch.readFailureLine = currentLine();
    batch.ended = true;
    return false;
  }
  return true;
}
