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
// adds the line's record and ends the batch (`ended`) where no line may follow. Work whose
// lines depend on the lines before them only in part may split it: `classifyAhead(line, number,
// batch)` does that part as the lines are read, and `layOut(batch)` the rest of a whole batch,
// later and on another thread, on a copy of the work. Batches are then laid out by several
// threads at once, each batch by one, in turn, and taken in line order.
// Lines that lie whole in a block read ahead stay where they were read, and so do the texts
// worked out of them that are (part of) them as they came: each batch holds the blocks it was
// the last to read from, and lets them go when the caller gives it back (no batch after it
// reads them; those before it were given back already).

#include <sys/types.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/helper_thread.h"
#include "base/run_error.h"
#include "base/slot_queue.h"
#include "base/bounded_text.h"
#include "devices/line_reader.h"
#include "text/characters.h"
#include "text/line_batch.h"

/// Whether `Work` splits its working out into classifyAhead and layOut (see above).
template <typename Work>
concept SplitWork = requires(Work work, std::string_view line, std::int16_t number,
                             LineBatch<typename Work::Line>& batch) {
  work.classifyAhead(line, number, batch);
  work.layOut(batch);
  { work.layoutOutweighsClassifying() } -> std::convertible_to<bool>;
};

template <typename Work>
class LinesAhead {
 public:
  using Batch = LineBatch<typename Work::Line>;
  /// Batches worked out ahead of the one the caller holds in each lane (one lane, or one per
  /// layout thread), and the lines in each: the reading is at most lanes * depth * batchLines
  /// lines ahead of the caller.
  static constexpr std::size_t depth = 4;
  static constexpr std::size_t batchLines = 256;
  /// The lines of a batch laid out on a thread of its own: with two or three times the
  /// batches on their way, each holds half the lines, so that the memory they take stays
  /// about that of one lane.
  static constexpr std::size_t laidOutBatchLines = batchLines / 2;
  /// A batch also ends once its texts pass this size, so that long lines keep the memory of
  /// the batches small (the longest line adds three texts of at most 32 KiB each).
  static constexpr std::size_t batchBytes = 128 * 1024;
  /// The room a batch's texts can take: up to batchBytes, then the texts of one more line.
  /// It is made whole before the first line, and only the pages the texts reach are ever
  /// touched: a batch holds the memory of the most its lines used, never twice that as room
  /// that doubles would, and no text is copied on.
  static constexpr std::size_t batchRoom = batchBytes + 3 * Text::maxLength;

  /// Who lays out the batches of work that splits: `threads` threads of their own; with none,
  /// the reading thread works every line out whole.
  struct LayoutPlan {
    std::size_t threads = 0;
  };

  /// A source smaller than this is worked out whole by the reading thread: more threads
  /// would cost more to start than they save.
  static constexpr off_t spreadFrom = 1 << 20;

  /// The layout plan for `work` on a source of `sourceBytes` bytes, on the processors the
  /// calling thread may run on, where the work splits and its layout outweighs its classifying
  /// (where the classifying weighs as much, more hands only pass the lines on): up to three
  /// processors, the reading thread does all (every other batch laid out by the caller gained
  /// nothing on two); two threads of their own on four or five, and three from six on (three
  /// keep up with one reading thread).
  static LayoutPlan layoutPlanHere(const Work& work, off_t sourceBytes) {
    if constexpr (!SplitWork<Work>) {
      return {};
    } else {
      if (!work.layoutOutweighsClassifying() || sourceBytes < spreadFrom) return {};
      const int processors = processorsOfThisThread();
      if (processors >= 6) return {3};
      if (processors >= 4) return {2};
      return {};
    }
  }

  /// Starts reading `reader` from where it stands, each line under program line `readStep`,
  /// and working its lines out with `work`, numbered on from `lastNumber`, on a thread that
  /// blocks every signal, laid out as `plan` says (anything but the plain plan only for work
  /// that splits); nullptr when no thread can be started. Without the threads the plan asks
  /// for, the reading thread does all. The threads keep the work while they run and give it
  /// back when the LinesAhead is gone; nobody else may use the reader or the work until then.
  static std::unique_ptr<LinesAhead> start(LineReader& reader, Work& work, ProgramStep readStep,
                                           std::int16_t lastNumber, LayoutPlan plan = {}) {
    for (;; plan = {}) {
      std::unique_ptr<LinesAhead> ahead(new LinesAhead(reader, work, readStep, lastNumber, plan));
      if (ahead->startThreads()) return ahead;
      if (plan.threads == 0) return nullptr;
    }
  }
  /// Stops the threads, waits for them and gives the work back.
  ~LinesAhead() {
    for (const auto& lane : lanes_) lane->batches.stop();
    if (thread_.joinable()) thread_.join();
    for (const auto& lane : lanes_) {
      if (lane->thread.joinable()) lane->thread.join();
    }
    owner_ = std::move(work_);
  }
  LinesAhead(const LinesAhead&) = delete;
  LinesAhead& operator=(const LinesAhead&) = delete;

  /// The next batch in line order, waiting for it; valid until the next call, which gives its
  /// room back to the thread. The batch with `ended` set is the last.
  const Batch& next() {
    if (taken_ > 0) {
      held_->blocks.clear();  // the blocks no later batch reads go back to the spares now
      lanes_[(taken_ - 1) % lanes_.size()]->batches.giveBack();
    }
    Lane& lane = *lanes_[taken_ % lanes_.size()];
    Batch& batch = lane.batches.take();
    held_ = &batch;
    ++taken_;
    return batch;
  }

 private:
  /// The batches that one thread lays out (or, with no such thread, all of them), and that
  /// thread with its copy of the work.
  struct Lane {
    explicit Lane(QueueWorker worker) : batches(1, worker) {}
    SlotQueue<Batch, depth> batches;
    // The layout thread's own, apart from what the other threads change.
    alignas(cacheLine) std::optional<Work> layout;
    std::thread thread;
  };

  LinesAhead(LineReader& reader, Work& work, ProgramStep readStep, std::int16_t lastNumber,
             LayoutPlan plan)
      : work_(std::move(work)),
        reader_(reader),
        owner_(work),
        readStep_(readStep),
        number_(lastNumber),
        split_(plan.threads > 0),
        keeps_(reader.readsAhead()) {
    const QueueWorker worker = plan.threads > 0 ? QueueWorker::between : QueueWorker::none;
    for (std::size_t i = 0; i < std::max<std::size_t>(plan.threads, 1); ++i) {
      lanes_.push_back(std::make_unique<Lane>(worker));
      if (split_) lanes_.back()->layout.emplace(work_);
    }
  }

  /// Starts the layout threads, then the reading thread; false when one cannot be started.
  bool startThreads() {
    if constexpr (SplitWork<Work>) {
      for (const auto& lane : lanes_) {
        if (!split_) break;
        std::optional<std::thread> thread =
            startHelperThread([raw = lane.get()] { layOutAll(*raw); });
        if (!thread) return false;
        lane->thread = std::move(*thread);
      }
    }
    std::optional<std::thread> thread = startHelperThread([this] { fillAll(); });
    if (!thread) return false;
    thread_ = std::move(*thread);
    return true;
  }

  /// The reading thread: fills batch after batch, each in the next lane in turn, until one
  /// ends or stop is asked.
  void fillAll() {
    for (std::size_t filled = 0;; ++filled) {
      SlotQueue<Batch, depth>& batches = lanes_[filled % lanes_.size()]->batches;
      Batch* batch = batches.toFill();
      if (batch == nullptr) return;
      fill(*batch);
      // The blocks gone past hold no line of a later batch: they are held as long as this one.
      if (keeps_) batch->blocks = reader_.takeLeftBlocks();
      const bool ended = batch->ended;
      batches.handOver();
      if (ended) return;
    }
  }

  /// Lays out the classified lines of `batch` with `work`.
  static void layOut(Work& work, Batch& batch) {
    if constexpr (SplitWork<Work>) {
      try {
        work.layOut(batch);  // into the room the reading thread made for the batch
      } catch (...) {  // memory ran out
        batch.keepFailure();
      }
    }
  }

  /// A layout thread: lays out the batches of its lane until one ends or stop is asked.
  static void layOutAll(Lane& lane) {
    while (Batch* batch = lane.batches.toWork()) {
      layOut(*lane.layout, *batch);
      const bool ended = batch->ended;
      lane.batches.passOn();
      if (ended) return;
    }
  }

  /// Reads and works out (or sorts) up to batchLines lines (laidOutBatchLines, for layout
  /// threads) into `batch`.
  void fill(Batch& batch) {
    batch.clear();
    try {
      batch.bytes.reserve(batchRoom);
      const std::size_t most = split_ ? laidOutBatchLines : batchLines;
      // The texts of a batch laid out later are added behind its source texts on the layout
      // thread.
      while (batch.lines.size() < most && batch.bytes.size() < batchBytes && !batch.ended) {
        std::string_view line;
        const bool atEnd = atStep(readStep_, [&] {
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
        // A line that lies whole in a block read ahead stays there, the block kept.
        if (keeps_) batch.lendable = reader_.keptBlockOf(line);
        if constexpr (SplitWork<Work>) {
          if (split_) {
            work_.classifyAhead(line, number_, batch);
            continue;
          }
        }
        work_.prepare(line, number_, batch);
      }
    } catch (...) {  // the reading failed, or memory ran out
      batch.keepFailure();
    }
  }

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::size_t taken_ = 0;  ///< batches taken by the caller
  Batch* held_ = nullptr;  ///< the batch the caller took last
  // The reading thread's own, on cache lines apart from what the caller reads as it takes lines:
  // the work changes at every line.
  alignas(cacheLine) Work work_;  ///< the work, while the thread has it
  LineReader& reader_;
  Work& owner_;  ///< where the work goes back to
  ProgramStep readStep_;
  std::int16_t number_;  ///< the number of the last line read
  bool split_;           ///< the lines are classified here and laid out later
  bool keeps_;           ///< texts are kept where they were read, their blocks held
  Text room_;            ///< the room of a line that cannot be viewed where it lies
  std::thread thread_;
};
