// The slot queue between two real threads: every item comes once and in order, a slot the
// consumer holds is never written, the producer runs as far ahead as the free slots allow and
// no further, it refills only once enough slots are free, and it stops when asked; with a
// worker thread between them, each item in the hands of one side after another; the patience
// of a waiting side on one processor and on several.

#include "base/slot_queue.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "../support/marked_slot.h"
#include "../support/one_processor.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t depth = 4;

/// A slot the producer fills whole with one item's number.
using Item = MarkedSlot;

using Queue = SlotQueue<Item, depth>;

/// The producer: fills items 0 to count - 1 in turn, counting those handed over, until the
/// count or stop.
std::thread produce(Queue& queue, std::size_t count, std::atomic<std::size_t>& handedOver) {
  return std::thread([&queue, count, &handedOver] {
    for (std::size_t item = 0; item < count; ++item) {
      Item* slot = queue.toFill();
      if (slot == nullptr) return;
      slot->marks.fill(item);
      queue.handOver();
      ++handedOver;
    }
  });
}

/// Waits up to some seconds for `done()`.
template <typename Done>
bool within(Done done) {
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

// Items taken one after another, the consumer now and then holding its slot for a while: it
// stays as the producer left it, the producer is never more than the free slots ahead, and
// every item comes once, in order.
TEST(SlotQueue, AHeldSlotIsNeverWrittenAndItemsComeInOrder) {
  struct Case {
    std::size_t refillAt;
    bool oneProcessor;
  };
  for (const Case c : {Case{1, false}, Case{depth / 2, false}, Case{depth, false},
                       Case{1, true}, Case{depth / 2, true}}) {
    const auto run = [&] {
      Queue queue(c.refillAt);
      constexpr std::size_t count = 3000;
      std::atomic<std::size_t> handedOver = 0;
      std::thread producer = produce(queue, count, handedOver);
      for (std::size_t item = 0; item < count; ++item) {
        const Item& slot = queue.take();
        ASSERT_TRUE(slot.holds(item)) << "item " << item << ", refill at " << c.refillAt;
        if (item % 97 == 0) std::this_thread::sleep_for(200us);  // the producer runs ahead
        EXPECT_LE(handedOver, item + depth) << "item " << item;
        ASSERT_TRUE(slot.holds(item)) << "item " << item << " written while held";
      }
      producer.join();
    };
    if (c.oneProcessor) {
      onOneProcessor(run);
    } else {
      run();
    }
  }
}

// Holding one item, the consumer lets the producer fill every other slot; the producer then
// goes on only once refillAt slots are free again, and by as many.
TEST(SlotQueue, AFullQueueIsRefilledOnceEnoughSlotsAreFree) {
  for (const std::size_t refillAt : {std::size_t{1}, depth / 2, depth}) {
    Queue queue(refillAt);
    std::atomic<std::size_t> handedOver = 0;
    std::thread producer = produce(queue, 1000, handedOver);
    queue.take();
    ASSERT_TRUE(within([&] { return handedOver == depth; })) << handedOver;
    for (std::size_t given = 1; given < refillAt; ++given) queue.take();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(handedOver, depth) << "refill at " << refillAt << ": woken too early";
    queue.take();
    EXPECT_TRUE(within([&] { return handedOver == depth + refillAt; })) << handedOver;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(handedOver, depth + refillAt) << "refill at " << refillAt;
    queue.stop();
    producer.join();
  }
}

// Stop reaches a producer that waits on a full queue; toFill gives no slot after it.
TEST(SlotQueue, StopEndsAProducerWaitingOnAFullQueue) {
  Queue queue;
  std::atomic<std::size_t> handedOver = 0;
  std::thread producer = produce(queue, 1000, handedOver);
  ASSERT_TRUE(within([&] { return handedOver == depth; }));
  queue.stop();
  producer.join();
  EXPECT_EQ(queue.toFill(), nullptr);
}

// With a worker between them, each item passes the producer, then the worker, then the
// consumer, in order: the worker sees only what the producer handed over, the consumer only
// what the worker passed on, and a slot the consumer holds is written by neither.
TEST(SlotQueue, AWorkerBetweenSeesEachItemAfterTheProducerAndBeforeTheConsumer) {
  for (const bool oneProcessor : {false, true}) {
    const auto run = [&] {
      Queue queue(1, QueueWorker::between);
      constexpr std::size_t count = 3000;
      std::atomic<std::size_t> handedOver = 0;
      std::atomic<std::size_t> passedOn = 0;
      std::thread producer = produce(queue, count, handedOver);
      std::thread worker([&] {
        for (std::size_t item = 0; item < count; ++item) {
          Item* slot = queue.toWork();
          if (slot == nullptr) return;
          EXPECT_TRUE(slot->holds(item)) << "item " << item << " before its producer";
          if (item % 89 == 0) std::this_thread::sleep_for(200us);  // the producer runs ahead
          slot->marks.fill(item + count);  // the worker's mark
          queue.passOn();
          ++passedOn;
        }
      });
      for (std::size_t item = 0; item < count; ++item) {
        const Item& slot = queue.take();
        ASSERT_TRUE(slot.holds(item + count)) << "item " << item << " before its worker";
        if (item % 97 == 0) std::this_thread::sleep_for(200us);
        EXPECT_LE(handedOver, item + depth) << "item " << item;
        EXPECT_LE(passedOn, item + depth) << "item " << item;
        ASSERT_TRUE(slot.holds(item + count)) << "item " << item << " written while held";
      }
      producer.join();
      worker.join();
    };
    if (oneProcessor) {
      onOneProcessor(run);
    } else {
      run();
    }
  }
}

// Stop reaches a worker that waits for a slot; toWork gives no slot after it.
TEST(SlotQueue, StopEndsAWorkerWaitingForASlot) {
  Queue queue(1, QueueWorker::between);
  std::atomic<bool> waiting = false;
  std::thread worker([&] {
    waiting = true;
    EXPECT_EQ(queue.toWork(), nullptr);
  });
  ASSERT_TRUE(within([&] { return waiting.load(); }));
  std::this_thread::sleep_for(5ms);
  queue.stop();
  worker.join();
  EXPECT_EQ(queue.toWork(), nullptr);
}

/// How often `ready` was looked at by a side that waited some milliseconds for `slots`.
int looksWhileWaiting(std::size_t slots, bool briefly = false) {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> done = false;
  int looks = 0;
  std::thread other([&] {
    std::this_thread::sleep_for(20ms);
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_one();
  });
  Patience::waitingFor(slots, briefly).await(mutex, changed, [&] {
    ++looks;
    return done.load();
  });
  other.join();
  return looks;
}

// A side that waits for one slot looks again and again before it sleeps where the other side
// can run at the same time. It sleeps at its first look (a look, one on waking, perhaps a
// spurious wake-up) on one processor, leaving the processor to the side it waits for, and
// when it waits for several slots, which take the other side long.
TEST(Patience, AWaitingSideLooksOnlyWhereTheWaitIsShortAndTheOtherSideRunsMeanwhile) {
  constexpr int sleepsAtOnce = 3;
  int onOne = 0;
  onOneProcessor([&] { onOne = looksWhileWaiting(1); });
  EXPECT_LE(onOne, sleepsAtOnce) << "one slot, one processor";
  cpu_set_t cpus;
  ASSERT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
  if (CPU_COUNT(&cpus) < 2) GTEST_SKIP() << "the process runs on one processor";
  EXPECT_GT(looksWhileWaiting(1), 100) << "one slot, several processors";
  EXPECT_LE(looksWhileWaiting(4), sleepsAtOnce) << "several slots";
  // A brief side looks on between yields for a fraction of a millisecond, then sleeps: had it
  // gone on for the 20 ms, it would have looked some hundred thousand times.
  const int brief = looksWhileWaiting(1, true);
  EXPECT_GT(brief, 100) << "one slot among more threads";
  EXPECT_LT(brief, 20'000) << "one slot among more threads";
}

}  // namespace
