/*
 * Fills a ring of four batch slots on a second thread and hands them to the caller in line order.
 * Three running counts steer it: the thread raises produced_, while the caller raises consumed_ on
 * taking a batch and released_ on asking for another. The thread waits while the ring is full and
 * ends after a batch that nothing can follow.
 */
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
    // Set under the mutex so that the change cannot fall between a sleeper's test and its sleep,
    // which would lose the notification and leave the join waiting.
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

// After the batch that ended the thread, another call would wait forever, as produced_ no longer
// grows.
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
    // With batches 0 to 3 filled and batch 0 still held, 4 - 0 is not below 4; once released_ is
    // 1, batch 4 goes into slot 0.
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

bool PassAhead::fill(PreparedBatch& batch) {
  batch.clear();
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
      preparer_.prepare(line, number_, batch);
      if (batch.ended) return false;  // the layout failed: the pass ends at this line
    }
  } catch (...) {  // the reading failed, or memory ran out
    batch.keepFailure();
    return false;
  }
  return true;
}
