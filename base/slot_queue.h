#pragma once
// A bounded queue of slots between two threads: a producer fills the free slots one after
// another and hands each over; a consumer takes them in the same order and gives each back.
// A queue may have a worker between the two, a third thread that works on each slot handed
// over, in the same order, and passes it on to the consumer. The slots are made with the queue
// and used again and again: nothing is copied or allocated on the way.
//
// The rule of reuse: the consumer holds the slot it took last until it takes the next one or
// gives it back; the producer writes only into slots given back; the worker only into the slot
// it is working on, between its handing over and its passing on. A slot is thus in one
// thread's hands at a time, and what it holds needs no lock of its own.
//
// A side that finds nothing to do waits as Patience says: it looks again for a while where the
// wait is short (yielding its processor between looks, in the end, where it waits among more
// threads), and sleeps until the other side wakes it.

#include <sched.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

/// What one side changes as it goes must live apart from what the other side reads: a cache
/// line shared by two cores that both use it passes back and forth at every change.
inline constexpr std::size_t cacheLine = 64;

/// The processors the calling thread may run on now (as many as it likes when the host
/// cannot tell).
inline int processorsOfThisThread() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return CPU_SETSIZE;
  return CPU_COUNT(&cpus);
}

/// How a side waits for the other. A side that waits for one slot looks again and again for
/// some tens of microseconds, as the other side mostly fills or takes one sooner than a
/// sleeping thread wakes, then sleeps; but only where the waiting thread may run on two
/// processors or more: on one, looking only keeps the other side from running. A producer
/// that waits for several slots to come free waits as long as the consumer takes over them:
/// it sleeps at once (looking there took the processor from the threads it waits for).
///
/// A side of a queue between more threads looks briefly, then goes on looking for a while
/// longer, giving its processor up between looks to any thread that wants it, before it
/// sleeps. Such a side waits about as long as the others take over their batches, a little
/// longer than the looks last; and waking a sleeping thread costs the side that wakes it
/// some microseconds (on a virtual machine, as long as a third of its work on a batch), while
/// a thread that gives its processor up takes little from a thread that needs one.
class Patience {
 public:
  /// The patience of a side that waits for `slots` slots, on the processors the calling
  /// thread may run on now. With `briefly`, a side that looks does so an eighth as long and
  /// then yields between its looks: for the queues between more threads, which several
  /// processes run side by side (many files cleaned at once) may make more than the
  /// processors, when a look only keeps the thread waited for from running.
  static Patience waitingFor(std::size_t slots, bool briefly = false) {
    if (slots > 1) return Patience(0, {});
    if (processorsOfThisThread() < 2) return Patience(0, {});
    if (briefly) return Patience(512, yieldingFor);
    return Patience(4096, {});
  }

  /// Returns once `ready()` holds; the other side changes what `ready` reads under `mutex`,
  /// then notifies `changed`.
  template <typename Ready>
  void await(std::mutex& mutex, std::condition_variable& changed, Ready ready) const {
    for (int i = 0; i < looks_; ++i) {
      if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (yielding_ > std::chrono::microseconds{0}) {
      const auto until = std::chrono::steady_clock::now() + yielding_;
      do {
        if (ready()) return;
        ::sched_yield();
      } while (std::chrono::steady_clock::now() < until);
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, ready);
  }

 private:
  /// How long a brief side goes on looking, yielding between its looks.
  static constexpr std::chrono::microseconds yieldingFor{200};

  Patience(int looks, std::chrono::microseconds yielding) : looks_(looks), yielding_(yielding) {}
  int looks_;                           ///< looks before sleeping (or yielding)
  std::chrono::microseconds yielding_;  ///< then looks between yields for so long, then sleeps
};

/// Whether the slots of a queue pass a worker between its producer and its consumer.
enum class QueueWorker : bool { none, between };

/// `depth` slots of type `Slot`, each on cache lines of its own, for one producer thread, one
/// consumer thread and, with QueueWorker::between, one worker thread; all wait with the
/// patience of the processors of the thread that made the queue (briefly, with a worker).
template <typename Slot, std::size_t depth>
class SlotQueue {
 public:
  /// A producer that found every slot full waits until `refillAt` (1 to depth) are free
  /// again, so that it wakes once per refillAt slots given back.
  explicit SlotQueue(std::size_t refillAt = 1, QueueWorker worker = QueueWorker::none)
      : refillAt_(refillAt),
        worker_(worker == QueueWorker::between),
        onePatience_(Patience::waitingFor(1, worker_)),
        refillPatience_(Patience::waitingFor(refillAt, worker_)) {}
  SlotQueue(const SlotQueue&) = delete;
  SlotQueue& operator=(const SlotQueue&) = delete;

  // ---- The producer's side ----

  /// The next slot to fill, waiting while every slot is full; nullptr once stop was asked.
  Slot* toFill() {
    if (produced_ - released_ == depth) {
      refillPatience_.await(mutex_, freed_, [&] { return stop_ || free() >= refillAt_; });
    }
    if (stop_) return nullptr;
    return &slots_[produced_ % depth].slot;
  }
  /// Hands the slot toFill gave over to the worker, or to the consumer where there is none.
  void handOver() {
    {
      const std::lock_guard lock(mutex_);
      ++produced_;
    }
    filled_.notify_one();
  }

  // ---- The worker's side ----

  /// The next slot handed over, waiting for it; nullptr once stop was asked.
  Slot* toWork() {
    onePatience_.await(mutex_, filled_, [&] { return stop_ || produced_ > worked_; });
    if (stop_) return nullptr;
    return &slots_[worked_ % depth].slot;
  }
  /// Passes the slot toWork gave on to the consumer.
  void passOn() {
    {
      const std::lock_guard lock(mutex_);
      ++worked_;
    }
    passed_.notify_one();
  }

  // ---- The consumer's side ----

  /// Gives back the slot held, then takes the next slot handed over (passed on, where there
  /// is a worker), waiting for it.
  Slot& take() {
    giveBack();
    if (worker_) {
      onePatience_.await(mutex_, passed_, [&] { return worked_ > consumed_; });
    } else {
      onePatience_.await(mutex_, filled_, [&] { return produced_ > consumed_; });
    }
    return slots_[consumed_++ % depth].slot;
  }
  /// The slot the consumer took last and holds, if any (nullptr once given back).
  Slot* held() { return consumed_ == released_ ? nullptr : &slots_[(consumed_ - 1) % depth].slot; }
  /// Gives back the slot held, if any, for the producer to fill again.
  void giveBack() {
    if (consumed_ == released_) return;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      released_ = consumed_;
      wake = free() == refillAt_;  // a producer waiting for free slots has them now
    }
    if (wake) freed_.notify_one();
  }
  /// Asks the producer and the worker to stop: toFill and toWork give nullptr from now on,
  /// also to a side that waits in them.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    freed_.notify_one();
    filled_.notify_all();
  }

 private:
  std::size_t free() const { return depth - (produced_ - released_); }

  struct alignas(cacheLine) Place {
    Slot slot;
  };

  std::array<Place, depth> slots_;
  std::size_t refillAt_;
  bool worker_;              ///< a worker stands between producer and consumer
  Patience onePatience_;     ///< of a side that waits for one slot
  Patience refillPatience_;  ///< of the producer that waits for refillAt_
  std::mutex mutex_;
  std::condition_variable filled_;  ///< a slot was handed over (or stop was asked)
  std::condition_variable passed_;  ///< a slot was passed on by the worker
  std::condition_variable freed_;   ///< a slot was given back (or stop was asked)
  // Changed under mutex_; read without it too, by a side that looks for a while before it
  // sleeps.
  alignas(cacheLine) std::atomic<std::size_t> produced_ = 0;  ///< slots handed over, from the start
  alignas(cacheLine) std::atomic<std::size_t> worked_ = 0;    ///< slots passed on by the worker
  alignas(cacheLine) std::atomic<std::size_t> released_ = 0;  ///< slots given back
  std::atomic<bool> stop_ = false;
  alignas(cacheLine) std::size_t consumed_ = 0;  ///< slots taken (the consumer's own)
};
