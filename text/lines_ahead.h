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
// threads at once, each batch by one, in turn.
// The batches go from thread to thread in an ordered pipeline (base/ordered_pipeline.h), which
// keeps their order. Lines that lie whole in a block read ahead stay where they were read, and
// so do the texts worked out of them that are (part of) them as they came: the blocks a batch
// was the last to read from are its cargo there, let go when the caller gives it back (no
// later batch reads them; the earlier ones were given back already).

#include <sys/types.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "base/ordered_pipeline.h"
#include "base/slot_queue.h"
#include "base/bounded_text.h"
#include "devices/kept_block.h"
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
  /// The lines of a batch laid out on a thread of its own: with twice the batches on their
  /// way (two lanes), each holds half the lines, so that the memory they take stays about
  /// that of one lane.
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

  /// Processors from which a layout outweighing the classifying is done by layoutThreads
  /// threads of their own; on fewer, the reading thread does all. Each plan was timed against
  /// the reading thread alone (bench/RESULTS.md): two layout threads take some 0.7 of its time
  /// from four processors on, and on two they lose; a third thread gained nothing on four
  /// processors or on fifteen.
  static constexpr int layoutFrom = 4;
  static constexpr std::size_t layoutThreads = 2;

  /// The layout plan for `work` on a source of `sourceBytes` bytes, on the processors the
  /// calling thread may run on: layout threads where the work splits, its layout outweighs
  /// its classifying (where the classifying weighs as much, more hands only pass the lines
  /// on) and there are layoutFrom processors or more; else the reading thread does all.
  static LayoutPlan layoutPlanHere(const Work& work, off_t sourceBytes) {
    if constexpr (!SplitWork<Work>) {
      return {};
    } else {
      if (!work.layoutOutweighsClassifying() || sourceBytes < spreadFrom) return {};
      if (processorsOfThisThread() < layoutFrom) return {};
      return {layoutThreads};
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
    std::unique_ptr<LinesAhead> ahead(new LinesAhead(reader, work, readStep, lastNumber));
    if (ahead->startPipeline(plan.threads)) return ahead;
    if (plan.threads > 0 && ahead->startPipeline(0)) return ahead;
    return nullptr;
  }
  /// Stops the threads, waits for them and gives the work back.
  ~LinesAhead() {
    pipeline_.reset();
    owner_ = std::move(work_);
  }
  LinesAhead(const LinesAhead&) = delete;
  LinesAhead& operator=(const LinesAhead&) = delete;

  /// The next batch in line order, waiting for it; valid until the next call, which gives it
  /// back, with the blocks it held. The batch with `ended` set is the last.
  const Batch& next() { return pipeline_->next(); }

 private:
  /// The blocks of the source that hold source texts of a batch (and perhaps of the batches
  /// before it, which are given back first): the batch's cargo in the pipeline.
  using Blocks = std::vector<KeptBlock>;
  using Pipeline = OrderedPipeline<Batch, depth, Blocks>;
  /// A layout thread's copy of the work, apart from what the other threads change.
  struct alignas(cacheLine) LayoutWork {
    std::optional<Work> work;
  };

  LinesAhead(LineReader& reader, Work& work, ProgramStep readStep, std::int16_t lastNumber)
      : work_(std::move(work)),
        reader_(reader),
        owner_(work),
        readStep_(readStep),
        number_(lastNumber),
        keeps_(reader.readsAhead()) {}

  /// Starts the reading thread and `threads` layout threads; false when one cannot be started.
  bool startPipeline(std::size_t threads) {
    split_ = threads > 0;
    layouts_ = std::vector<LayoutWork>(threads);
    for (LayoutWork& layout : layouts_) layout.work.emplace(work_);
    pipeline_ = Pipeline::start(
        [this](Batch& batch, Blocks& blocks) { return fill(batch, blocks); },
        [this](std::size_t lane, Batch& batch) { layOut(*layouts_[lane].work, batch); },
        {.workers = threads, .refillAt = 1});
    return pipeline_ != nullptr;
  }

  /// The reading thread's part: reads and works out (or classifies) the next lines into
  /// `batch`, the blocks it went past into `blocks`; false once the batch ended.
  bool fill(Batch& batch, Blocks& blocks) {
    fillLines(batch);
    // The blocks gone past hold no line of a later batch: they last as long as this one.
    if (keeps_) blocks = reader_.takeLeftBlocks();
    return !batch.ended;
  }

  /// A layout thread's part: lays out the classified lines of `batch` with `work`.
  static void layOut(Work& work, Batch& batch) {
    if constexpr (SplitWork<Work>) {
      try {
        work.layOut(batch);  // into the room the reading thread made for the batch
      } catch (...) {  // memory ran out
        batch.keepFailure();
      }
    }
  }

  /// Reads and works out (or classifies) up to batchLines lines (laidOutBatchLines, for layout
  /// threads) into `batch`.
  void fillLines(Batch& batch) {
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

  // The reading thread's own, on cache lines apart from what the caller reads as it takes lines:
  // the work changes at every line.
  alignas(cacheLine) Work work_;  ///< the work, while the thread has it
  LineReader& reader_;
  Work& owner_;  ///< where the work goes back to
  ProgramStep readStep_;
  std::int16_t number_;  ///< the number of the last line read
  bool split_ = false;   ///< the lines are classified here and laid out later
  bool keeps_;           ///< texts are kept where they were read, their blocks held
  Text room_;            ///< the room of a line that cannot be viewed where it lies
  std::vector<LayoutWork> layouts_;  ///< one per layout thread
  std::unique_ptr<Pipeline> pipeline_;
};
