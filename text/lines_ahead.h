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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/quiet_thread.h"
#include "base/run_error.h"
#include "base/slot_queue.h"
#include "base/text.h"
#include "devices/line_reader.h"
#include "text/characters.h"
#include "text/line_batch.h"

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
  /// The room a batch's texts can take: up to batchBytes, then the texts of one more line.
  /// It is made whole before the first line, and only the pages the texts reach are ever
  /// touched: a batch holds the memory of the most its lines used, never twice that as room
  /// that doubles would, and no text is copied on.
  static constexpr std::size_t batchRoom = batchBytes + 3 * Text::maxLength;

  /// Starts reading `reader` from where it stands, each line under program line `readStep`,
  /// and working its lines out with `work`, numbered on from `lastNumber`, on a thread that
  /// blocks every signal; nullptr when no thread can be started. The thread keeps the work
  /// while it runs and gives it back when the LinesAhead is gone; nobody else may use the
  /// reader or the work until then.
  static std::unique_ptr<LinesAhead> start(LineReader& reader, Work& work, ProgramLine readStep,
                                           std::int16_t lastNumber) {
    std::unique_ptr<LinesAhead> ahead(new LinesAhead(reader, work, readStep, lastNumber));
    std::optional<std::thread> thread = startQuietThread([raw = ahead.get()] { raw->fillAll(); });
    if (!thread) return nullptr;
    ahead->thread_ = std::move(*thread);
    return ahead;
  }
  /// Stops the thread, waits for it and gives the work back.
  ~LinesAhead() {
    batches_.stop();
    if (thread_.joinable()) thread_.join();
    owner_ = std::move(work_);
  }
  LinesAhead(const LinesAhead&) = delete;
  LinesAhead& operator=(const LinesAhead&) = delete;

  /// The next batch in line order, waiting for it; valid until the next call, which gives its
  /// room back to the thread. The batch with `ended` set is the last.
  const Batch& next() { return batches_.take(); }

 private:
  LinesAhead(LineReader& reader, Work& work, ProgramLine readStep, std::int16_t lastNumber)
      : work_(std::move(work)),
        reader_(reader),
        owner_(work),
        readStep_(readStep),
        number_(lastNumber) {}

  /// The thread: fills batch after batch until one ends or stop is asked.
  void fillAll() {
    while (Batch* batch = batches_.toFill()) {
      fill(*batch);
      const bool ended = batch->ended;
      batches_.handOver();
      if (ended) return;
    }
  }

  /// Reads and works out up to batchLines lines into `batch`.
  void fill(Batch& batch) {
    batch.clear();
    try {
      batch.bytes.reserve(batchRoom);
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

  SlotQueue<Batch, depth> batches_;
  // The thread's own, on cache lines apart from what the caller reads as it takes lines: the
  // work changes at every line.
  alignas(cacheLine) Work work_;  ///< the work, while the thread has it
  LineReader& reader_;
  Work& owner_;  ///< where the work goes back to
  ProgramLine readStep_;
  std::int16_t number_;  ///< the number of the last line read
  Text room_;            ///< the room of a line that cannot be viewed where it lies
  std::thread thread_;
};
