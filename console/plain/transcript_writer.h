#pragma once
// The transcript's bytes written on a thread of their own: one batch goes out while the next
// is gathered, so that copying them into a file or a pipe does not hold up the run.

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TranscriptWriter {
 public:
  /// A write to `fd` that failed for the host's reason `err` (errno); `fd` gets no more.
  struct Failure {
    int fd;
    int err;
  };

  /// Writes to `fds` (the caller's descriptors), on a thread of its own where one can be
  /// started, else on the calling thread.
  explicit TranscriptWriter(std::vector<int> fds);
  /// Waits until everything handed over is written.
  ~TranscriptWriter();
  TranscriptWriter(const TranscriptWriter&) = delete;
  TranscriptWriter& operator=(const TranscriptWriter&) = delete;

  /// Hands `bytes` over (it is left empty) once the batch before it is written; returns the
  /// failures met since the last call.
  std::vector<Failure> send(std::string& bytes);
  /// Waits until every batch handed over is written; returns the failures met since the
  /// last call. A signal that ends the run ends the wait (TerminationRequest).
  std::vector<Failure> wait();

 private:
  struct Shared;
  static void work(Shared& shared);

  std::shared_ptr<Shared> shared_;  ///< the thread's too, so that it can outlive this
  std::optional<std::thread> thread_;
};
