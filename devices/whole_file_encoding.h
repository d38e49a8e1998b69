#pragma once
// The encoding of a whole regular file, found by reads of its own on a thread of its own
// while the file's lines are read and measured: the check costs the reading of the lines no
// time where a processor is free for it.

#include <atomic>
#include <memory>
#include <thread>

#include "base/text_encoding.h"

class WholeFileEncoding {
 public:
  /// Starts finding the encoding of the regular file open on `fd` (not owned; open until
  /// this is gone), read from its start by pread; a host that starts no thread leaves the
  /// work to encoding().
  static std::unique_ptr<WholeFileEncoding> start(int fd);
  /// Stops the reading where it is and waits for the thread.
  ~WholeFileEncoding();
  WholeFileEncoding(const WholeFileEncoding&) = delete;
  WholeFileEncoding& operator=(const WholeFileEncoding&) = delete;

  /// The encoding of the whole file (see WholeSourceEncoding), once the reading has met the
  /// end of its data; waits for it. A read the host refuses ends the data there: the reading
  /// of the lines raises that error itself.
  TextEncoding encoding();

 private:
  explicit WholeFileEncoding(int fd) : fd_(fd) {}
  /// Reads the file, as long as it was at the start, into the check until its verdict is
  /// settled or the data end. Read, not mapped: a file cut short meanwhile ends the reading,
  /// where a mapping would end the program.
  void readAll();

  int fd_;
  WholeSourceEncoding check_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool done_ = false;  ///< the reading is over and the thread joined
};
