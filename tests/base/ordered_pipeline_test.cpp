// The ordered pipeline between real threads: slots come to the caller in the order filled
// through one lane or several, each worked on by its lane's worker in between; nothing is
// filled after the last; a slot's cargo goes when the slot is given back, in order, on the
// caller's thread; and the end stops every thread wherever it waits, with no cargo left.

#include "base/ordered_pipeline.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../support/marked_slot.h"
#include "../support/one_processor.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t depth = 4;

/// A slot filled whole with one item's number (with a worker, then with its mark).
using Item = MarkedSlot;

/// Cargo that tells where and when it was let go, and how many are held at all.
struct Tracked {
  struct Log {
    std::mutex mutex;
    std::vector<std::size_t> letGo;  ///< items, in the order let go
    std::vector<std::thread::id> threads;
    std::atomic<int> held = 0;
  };
  Log* log = nullptr;
  std::size_t item = 0;

  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() {
    if (log != nullptr) --log->held;
  }
  void hold(Log& to, std::size_t number) {
    log = &to;
    item = number;
    ++log->held;
  }
  void clear() {
    if (log == nullptr) return;
    {
      const std::lock_guard lock(log->mutex);
      log->letGo.push_back(item);
      log->threads.push_back(std::this_thread::get_id());
    }
    --log->held;
    log = nullptr;
  }
};

using Pipeline = OrderedPipeline<Item, depth, Tracked>;

/// The shapes a pipeline takes: straight through, refilled a few at a time, or through one to
/// three workers.
constexpr Pipeline::Shape shapes[] = {{0, 1}, {0, depth / 2}, {1, 1}, {2, 1}, {3, 1}};

/// Now and then a side dawdles, so that the others run ahead or wait.
void dawdle(std::size_t item, std::size_t every) {
  if (item % every == 0) std::this_thread::sleep_for(100us);
}

// Every item comes once and in order, through every lane; with workers, each item passed its
// own lane's worker (item k the worker of lane k mod lanes) after the producer and before the
// caller; nothing is filled after the last, and every thread has ended by then.
TEST(OrderedPipeline, SlotsComeInTheOrderFilledThroughEveryLane) {
  for (const Pipeline::Shape shape : shapes) {
    for (const bool oneProcessor : {false, true}) {
      const auto run = [&] {
        constexpr std::size_t count = 2000;
        const std::size_t lanes = shape.workers > 0 ? shape.workers : 1;
        const std::size_t mark = shape.workers > 0 ? count : 0;
        std::atomic<std::size_t> filled = 0;
        std::atomic<std::size_t> wrongLane = 0;
        Tracked::Log log;
        auto pipeline = Pipeline::start(
            [&](Item& slot, Tracked& cargo) {
              const std::size_t item = filled++;
              slot.marks.fill(item);
              cargo.hold(log, item);
              dawdle(item, 89);
              return item + 1 < count;
            },
            [&](std::size_t lane, Item& slot) {
              const std::size_t item = slot.marks[0];
              if (item % lanes != lane || !slot.holds(item)) ++wrongLane;
              dawdle(item, 83);
              slot.marks.fill(item + count);
            },
            shape);
        ASSERT_NE(pipeline, nullptr);
        for (std::size_t item = 0; item < count; ++item) {
          const Item& slot = pipeline->next();
          ASSERT_TRUE(slot.holds(item + mark))
              << "item " << item << ", workers " << shape.workers << ", one processor "
              << oneProcessor;
          EXPECT_EQ(pipeline->held(), &slot);
          dawdle(item, 97);
          ASSERT_TRUE(slot.holds(item + mark)) << "item " << item << " written while held";
        }
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(filled, count) << "filled past the last";
        EXPECT_EQ(wrongLane, 0u) << "workers " << shape.workers;
      };
      if (oneProcessor) {
        onOneProcessor(run);
      } else {
        run();
      }
    }
  }
}

// The cargo of slot k goes when the caller takes slot k + 1 (which gives slot k back), on the
// caller's thread, after every cargo before it and before any after it.
TEST(OrderedPipeline, CargoGoesWhenItsSlotIsGivenBackInTheOrderFilled) {
  for (const Pipeline::Shape shape : shapes) {
    constexpr std::size_t count = 500;
    Tracked::Log log;
    std::size_t filled = 0;
    auto pipeline = Pipeline::start(
        [&](Item& slot, Tracked& cargo) {
          slot.marks.fill(filled);
          cargo.hold(log, filled);
          return ++filled < count;
        },
        [](std::size_t, Item&) {}, shape);
    ASSERT_NE(pipeline, nullptr);
    for (std::size_t item = 0; item < count; ++item) {
      pipeline->next();
      const std::lock_guard lock(log.mutex);
      ASSERT_EQ(log.letGo.size(), item) << "workers " << shape.workers;
      if (item > 0) {
        ASSERT_EQ(log.letGo.back(), item - 1);
      }
    }
    pipeline.reset();
    EXPECT_EQ(log.held, 0);
    for (const std::thread::id thread : log.threads) {
      ASSERT_EQ(thread, std::this_thread::get_id());
    }
  }
}

// Left after a few slots, with the producer waiting on full lanes and the workers on their
// slots or at work: the end stops them all and lets every cargo go, taken or not.
TEST(OrderedPipeline, TheEndStopsEveryThreadWhereverItWaitsAndLetsAllCargoGo) {
  for (const Pipeline::Shape shape : shapes) {
    for (const std::size_t taken : {0, 1, 2, 5}) {
      Tracked::Log log;
      std::atomic<std::size_t> filled = 0;
      auto pipeline = Pipeline::start(
          [&](Item& slot, Tracked& cargo) {
            slot.marks.fill(filled);
            cargo.hold(log, filled);
            ++filled;
            return true;  // without end
          },
          [](std::size_t, Item& slot) { dawdle(slot.marks[0], 2); }, shape);
      ASSERT_NE(pipeline, nullptr);
      for (std::size_t item = 0; item < taken; ++item) pipeline->next();
      std::this_thread::sleep_for(2ms);
      pipeline.reset();
      EXPECT_EQ(log.held, 0) << "workers " << shape.workers << ", taken " << taken;
      EXPECT_LE(filled, taken + 1 + depth * (shape.workers > 0 ? shape.workers : 1));
    }
  }
}

}  // namespace
