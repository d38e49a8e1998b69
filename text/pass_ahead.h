#pragma once
// The cleaning pass's source lines read and prepared on a thread of their own, a batch at a
// time, while the caller shows the lines before them. The thread raises nothing and touches
// nothing but the reader, the preparer and its batches: what it meets (a failed read, a line
// too long) goes with its batch, for the caller to raise when it comes to that line. Only
// for a source that gives the same bytes whenever it is read (a regular file): reading ahead
// takes nothing from it that anybody could miss.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "text/prepared_line.h"

class LineReader;
class LinePreparer;

class PassAhead {
 public:
  /// Batches prepared ahead of the one the caller holds, and the lines in each: the thread is
  /// at most depth * batchLines lines ahead of the screen.
  static constexpr std::size_t depth = 4;
  static constexpr std::size_t batchLines = 256;

  /// Starts reading `reader` from where it stands and preparing its lines with `preparer`,
  /// numbered on from `lastNumber`, on a thread that blocks every signal; nullptr when no
  /// thread can be started. Nobody else may use either until the PassAhead is gone.
  static std::unique_ptr<PassAhead> start(LineReader& reader, LinePreparer& preparer,
                                          std::int16_t lastNumber);
  /// Stops the thread and waits for it.
  ~PassAhead();
  PassAhead(const PassAhead&) = delete;
  PassAhead& operator=(const PassAhead&) = delete;

  /// The next batch in line order, waiting for it; valid until the next call, which gives its
  /// room back to the thread. The batch with `ended` set is the last.
  const PreparedBatch& next();

  /// What one side changes as it goes must live apart from what the other side reads: a
  /// cache line shared by two cores that both use it passes back and forth at every change.
  static constexpr std::size_t cacheLine = 64;

 private:
  PassAhead(LineReader& reader, LinePreparer& preparer, std::int16_t lastNumber)
      : reader_(reader), preparer_(preparer), number_(lastNumber) {}
  /// The thread: fills batch after batch until the end of the data, a failure or stop.
  void prepareBatches();
  /// Reads and prepares up to batchLines lines into `batch`; false when none can follow.
  bool fill(PreparedBatch& batch);
  /// Waits until `ready()` holds: looks for a while, then sleeps on `changed` under mutex_.
  template <typename Ready>
  void await(std::condition_variable& changed, Ready ready);

  struct alignas(cacheLine) Slot {
    PreparedBatch batch;
  };

  LineReader& reader_;
  LinePreparer& preparer_;
  std::int16_t number_;  ///< the number of the last line read (the thread's own)
  Text line_;            ///< the room of a line that cannot be viewed where it lies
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
};
