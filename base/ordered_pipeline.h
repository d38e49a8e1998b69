#pragma once
// Slots that pass from thread to thread in the order they were filled: one producer thread
// fills them one after another; a worker thread per lane, where there are workers, works on
// the slots of its lane; the caller takes them, holds each until it takes the next, and so
// gives each back. Each slot carries its cargo: what the producer handed on with it that must
// last as long as the caller may read the slot (the blocks of a file its texts lie in).
//
// The rules of the hand-over are kept here, not by the users:
// - Order: slot k goes through lane k mod lanes, for the producer, the lane's worker and the
//   caller alike, so the caller takes the slots in the order they were filled.
// - One hand at a time: a slot is the producer's until it is handed over, then its worker's
//   until passed on, then the caller's until given back (base/slot_queue.h); no thread looks
//   at a slot once it has handed it on, so whether it was the last is noted beside it, by the
//   pipeline, as it is handed over.
// - Cargo: the pipeline lets a slot's cargo go when the caller gives the slot back, on the
//   caller's thread, in the order filled: what the producer hands on with slot k is needed by
//   no slot before it, so cargo k may also serve slots after k up to the one that carries it
//   on.
// - The end: a thread stops after the last slot; the pipeline's end stops every thread
//   wherever it waits, waits for them, and lets go the cargo of every slot not taken.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/helper_thread.h"
#include "base/slot_queue.h"

/// The cargo of slots that carry none.
struct NoCargo {
  void clear() {}
};

/// `depth` slots of type `Slot` in each lane, with a `Cargo` (with `clear()`) beside each.
template <typename Slot, std::size_t depth, typename Cargo = NoCargo>
class OrderedPipeline {
 public:
  /// Fills `slot` (as the caller gave it back, or as made) and puts beside it in `cargo`
  /// (empty) what must last while the slot is read; true when another slot follows. Throws
  /// nothing: what it meets goes with the slot, for the caller.
  using Fill = std::function<bool(Slot& slot, Cargo& cargo)>;
  /// Works on `slot`, one of lane `lane`'s; throws nothing, as Fill.
  using Work = std::function<void(std::size_t lane, Slot& slot)>;

  /// How the slots go: through `workers` worker threads (each one lane's), or with none
  /// straight from the producer to the caller in one lane; a producer that found a lane full
  /// waits until `refillAt` of its slots are free.
  struct Shape {
    std::size_t workers = 0;
    std::size_t refillAt = 1;
  };

  /// Starts the producer thread with `fill` and the worker threads with `work`, as helper
  /// threads (base/helper_thread.h); nullptr when a thread cannot be started (none is left
  /// running).
  static std::unique_ptr<OrderedPipeline> start(Fill fill, Work work, Shape shape) {
    std::unique_ptr<OrderedPipeline> pipeline(
        new OrderedPipeline(std::move(fill), std::move(work), shape));
    if (!pipeline->startThreads()) return nullptr;
    return pipeline;
  }
  /// Stops every thread wherever it waits and waits for them.
  ~OrderedPipeline() {
    for (const auto& lane : lanes_) lane->queue.stop();
    if (producer_.joinable()) producer_.join();
    for (const auto& lane : lanes_) {
      if (lane->worker.joinable()) lane->worker.join();
    }
  }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  /// Gives back the slot held, its cargo let go first, then takes the next slot in the order
  /// filled, waiting for it. Not after the last slot.
  Slot& next() {
    if (taken_ > 0) {
      Queue& held = lanes_[(taken_ - 1) % lanes_.size()]->queue;
      held.held()->cargo.clear();
      held.giveBack();
    }
    Place& place = lanes_[taken_ % lanes_.size()]->queue.take();
    ++taken_;
    return place.slot;
  }
  /// The slot the caller holds: the one next gave last (nullptr before the first).
  Slot* held() {
    if (taken_ == 0) return nullptr;
    return &lanes_[(taken_ - 1) % lanes_.size()]->queue.held()->slot;
  }

 private:
  /// A slot with its cargo, and whether the producer handed it over as the last.
  struct Place {
    Slot slot;
    Cargo cargo;
    bool last = false;
  };
  using Queue = SlotQueue<Place, depth>;
  /// One lane's slots, and the thread that works on them, if any.
  struct Lane {
    Lane(std::size_t refillAt, QueueWorker between) : queue(refillAt, between) {}
    Queue queue;
    std::thread worker;
  };

  OrderedPipeline(Fill fill, Work work, Shape shape)
      : fill_(std::move(fill)), work_(std::move(work)), workers_(shape.workers > 0) {
    const QueueWorker between = workers_ ? QueueWorker::between : QueueWorker::none;
    for (std::size_t i = 0; i < std::max<std::size_t>(shape.workers, 1); ++i) {
      lanes_.push_back(std::make_unique<Lane>(shape.refillAt, between));
    }
  }

  /// Starts the workers, then the producer; false when one cannot be started.
  bool startThreads() {
    for (std::size_t i = 0; workers_ && i < lanes_.size(); ++i) {
      std::optional<std::thread> thread = startHelperThread([this, i] { workAll(i); });
      if (!thread) return false;
      lanes_[i]->worker = std::move(*thread);
    }
    std::optional<std::thread> thread = startHelperThread([this] { fillAll(); });
    if (!thread) return false;
    producer_ = std::move(*thread);
    return true;
  }

  /// The producer: fills slot after slot, each in the next lane in turn, until the last or
  /// the end of the pipeline.
  void fillAll() {
    for (std::size_t filled = 0;; ++filled) {
      Queue& queue = lanes_[filled % lanes_.size()]->queue;
      Place* place = queue.toFill();
      if (place == nullptr) return;
      place->last = !fill_(place->slot, place->cargo);
      const bool last = place->last;  // the slot is not ours once handed over
      queue.handOver();
      if (last) return;
    }
  }

  /// Lane `lane`'s worker: works on its slots until the last or the end of the pipeline.
  void workAll(std::size_t lane) {
    Queue& queue = lanes_[lane]->queue;
    while (Place* place = queue.toWork()) {
      work_(lane, place->slot);
      const bool last = place->last;
      queue.passOn();
      if (last) return;
    }
  }

  Fill fill_;
  Work work_;
  bool workers_;  ///< each lane has a worker thread
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::size_t taken_ = 0;  ///< slots taken by the caller
  std::thread producer_;
};
