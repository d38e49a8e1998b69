#pragma once
// Source lines read and worked out on a thread of their own, a batch at a time, while the
// caller takes the lines before them. The thread raises nothing and touches nothing but the
// reader, the work and its batches: what it meets (a failed read, a line too long) goes with
// its batch, for the caller to raise when it comes to that line. Only for a source that gives
// the same bytes whenever it is read (a regular file): reading ahead takes nothing from it
// that anybody could miss.
//
// `Work` names its record type `Line` and works out each line with
// `void prepare(std::string_view line, std::int16_t number, LineBatch<Line>& batch)`, which
// adds the line's record and ends the batch (`ended`) where no line may follow.

#include <sched.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "base/quiet_thread.h"
#include "base/run_error.h"
#include "base/text.h"
#include "devices/line_reader.h"
#include "text/characters.h"
#include "text/line_batch.h"

/// What one side changes as it goes must live apart from what the other side reads: a cache
/// line shared by two cores that both use it passes back and forth at every change.
inline constexpr std::size_t cacheLine = 64;

template <typename Work>
class LinesAhead {
 public:
  using Batch = LineBatch<typename Work::Line>;
  /// Batches worked out ahead of the one the caller holds, and the lines in each: the thread
  /// is at most depth * batchLines lines ahead of the caller.
  static constexpr std::size_t depth = 4;
  static constexpr std::size_t batchLines = 256;
  /// A batch also ends once its texts pass this size, so that long lines keep the memory of
  /// the batches small (the longest line adds three texts of at most 32 KiB each).
  static constexpr std::size_t batchBytes = 128 * 1024;

  /// Starts reading `reader` from where it stands, each line under program line `readStep`,
  /// and working its lines out with `work`, numbered on from `lastNumber`, on a thread that
  /// blocks every signal; nullptr when no thread can be started. Nobody else may use the
  /// reader or the work until the LinesAhead is gone.
  static std::unique_ptr<LinesAhead> start(LineReader& reader, Work& work, ProgramLine readStep,
                                           std::int16_t lastNumber) {
    std::unique_ptr<LinesAhead> ahead(new LinesAhead(reader, work, readStep, lastNumber));
    std::optional<std::thread> thread = startQuietThread([raw = ahead.get()] { raw->fillAll(); });
    if (!thread) return nullptr;
    ahead->thread_ = std::move(*thread);
    return ahead;
  }
  /// Stops the thread and waits for it.
  ~LinesAhead() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    freed_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  LinesAhead(const LinesAhead&) = delete;
  LinesAhead& operator=(const LinesAhead&) = delete;

  /// How often a waiting side looks before it sleeps: some tens of microseconds' worth where
  /// the calling thread may run on two processors or more; none on one, where looking only
  /// keeps the other side from running.
  static int looksBeforeSleep() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const bool several = ::sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) > 1;
    return several ? 4096 : 0;
  }

  /// The next batch in line order, waiting for it; valid until the next call, which gives its
  /// room back to the thread. The batch with `ended` set is the last.
  const Batch& next() {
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

 private:
  LinesAhead(LineReader& reader, Work& work, ProgramLine readStep, std::int16_t lastNumber)
      : reader_(reader), work_(work), readStep_(readStep), number_(lastNumber) {}



  /// The thread: fills batch after batch until one ends or stop is asked.
  void fillAll() {
    while (true) {
      await(freed_, [&] { return stop_ || produced_ - released_ < depth; });
      if (stop_) return;
      Batch& batch = slots_[produced_ % depth].batch;
      fill(batch);
      {
        const std::lock_guard lock(mutex_);
        ++produced_;
      }
      filled_.notify_one();
      if (batch.ended) return;
    }
  }

  /// Reads and works out up to batchLines lines into `batch`.
  void fill(Batch& batch) {
    batch.clear();
    try {
      while (batch.lines.size() < batchLines && batch.bytes.size() < batchBytes &&
             !batch.ended) {
        std::string_view line;
        const bool atEnd = atLine(readStep_, [&] {
          if (reader_.atEndOfData()) return true;
          line = reader_.readLineView(room_);
          return false;
        });
        if (atEnd) {
          batch.ended = true;
          batch.dataEnded = true;
          return;
        }
        number_ = nextLineNumber(number_);
        work_.prepare(line, number_, batch);
      }
    } catch (...) {  // the reading failed, or memory ran out
      batch.keepFailure();
    }
  }

  /// Waits until `ready()` holds: looks for a while, where the other side can run at the
  /// same time, then sleeps on `changed` under mutex_.
  template <typename Ready>
  void await(std::condition_variable& changed, Ready ready) {
    for (int i = 0; i < looks_; ++i) {
      if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    std::unique_lock lock(mutex_);
    changed.wait(lock, ready);
  }

  struct alignas(cacheLine) Slot {
    Batch batch;
  };

  LineReader& reader_;
  Work& work_;
  ProgramLine readStep_;
  std::int16_t number_;  ///< the number of the last line read (the thread's own)
  Text room_;            ///< the room of a line that cannot be viewed where it lies
  std::array<Slot, depth> slots_;
  std::mutex mutex_;
  std::condition_variable filled_;  ///< a batch was filled
  std::condition_variable freed_;   ///< a batch was given back (or stop was asked)
  // Changed under mutex_; read without it too, by a side that looks for a while before it
  // sleeps: waking a sleeping thread costs more than a batch takes to fill.
  alignas(cacheLine) std::atomic<std::size_t> produced_ = 0;  ///< batches filled, from the start
  alignas(cacheLine) std::atomic<std::size_t> released_ = 0;  ///< batches the caller gave back
  std::atomic<bool> stop_ = false;
  alignas(cacheLine) std::size_t consumed_ = 0;  ///< batches taken by the caller
  std::thread thread_;
  const int looks_ = looksBeforeSleep();  ///< see looksBeforeSleep
};
