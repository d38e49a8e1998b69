#include "console/plain/transcript_writer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "base/helper_thread.h"
#include "base/write_all.h"
#include "signals/signal_table.h"

struct TranscriptWriter::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::string batch;  ///< the batch being written, while busy
  bool busy = false;
  bool stop = false;
  std::vector<int> fds;            ///< the outputs that still take bytes; the writer's while busy
  std::vector<Failure> failures;   ///< met and not yet told
};

namespace {
/// Writes `bytes` to every one of `fds`, dropping those that fail into `failures`.
void writeBatch(const std::string& bytes, std::vector<int>& fds,
                std::vector<TranscriptWriter::Failure>& failures) {
  for (auto fd = fds.begin(); fd != fds.end();) {
    const int err = writeAll(*fd, bytes);
    if (err == 0) {
      ++fd;
      continue;
    }
    failures.push_back({*fd, err});
    fd = fds.erase(fd);
  }
}

/// How long a wait for the writer goes before it looks for a signal that ends the run.
constexpr std::chrono::milliseconds signalLook{20};
}  // namespace

TranscriptWriter::TranscriptWriter(std::vector<int> fds) : shared_(std::make_shared<Shared>()) {
  shared_->fds = std::move(fds);
  if (shared_->fds.empty()) return;
  thread_ = startHelperThread([shared = shared_] { work(*shared); });
}

TranscriptWriter::~TranscriptWriter() {
  if (!thread_) return;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return !shared_->busy; });
    shared_->stop = true;
  }
  shared_->changed.notify_all();
  thread_->join();
}

void TranscriptWriter::work(Shared& shared) {
  std::unique_lock lock(shared.mutex);
  while (true) {
    shared.changed.wait(lock, [&] { return shared.busy || shared.stop; });
    if (!shared.busy) return;
    std::vector<Failure> failures;
    lock.unlock();
    writeBatch(shared.batch, shared.fds, failures);
    lock.lock();
    shared.failures.insert(shared.failures.end(), failures.begin(), failures.end());
    shared.batch.clear();
    shared.busy = false;
    shared.changed.notify_all();
  }
}

std::vector<TranscriptWriter::Failure> TranscriptWriter::send(std::string& bytes) {
  if (!thread_) {
    writeBatch(bytes, shared_->fds, shared_->failures);
    bytes.clear();
    return std::exchange(shared_->failures, {});
  }
  std::vector<Failure> failures = wait();
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->batch.swap(bytes);  // the room of the batch written before comes back
    shared_->busy = true;
  }
  shared_->changed.notify_all();
  return failures;
}

std::vector<TranscriptWriter::Failure> TranscriptWriter::wait() {
  std::unique_lock lock(shared_->mutex);
  while (!shared_->changed.wait_for(lock, signalLook, [this] { return !shared_->busy; })) {
    lock.unlock();
    checkTermination();  // an output that takes nothing keeps no signal from ending the run
    lock.lock();
  }
  return std::exchange(shared_->failures, {});
}
