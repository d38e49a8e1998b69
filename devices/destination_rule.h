#pragma once
// Which files a run may take as its destination, across the runs of one command line.

#include <algorithm>
#include <vector>

#include "base/run_error.h"
#include "devices/file_identity.h"

/// The files a destination must not be: under no-clobber every file that exists already,
/// and always one that an earlier run of the same command line wrote (two sources that
/// make the same output name would otherwise leave the second result only).
class DestinationRule {
 public:
  explicit DestinationRule(bool noClobber = false) : noClobber_(noClobber) {}

  /// Whether a destination must be a file made by its opening.
  bool mustBeNew() const { return noClobber_; }
  /// Error 58 when the file of `identity` was written by an earlier run.
  void checkNotWrittenBefore(const FileIdentity& identity) const {
    if (std::find(written_.begin(), written_.end(), identity) != written_.end()) {
      raiseError(errors::fileAlreadyExists);
    }
  }
  /// Notes the file of `identity` as a run's destination.
  void noteWritten(const FileIdentity& identity) { written_.push_back(identity); }

 private:
  bool noClobber_;
  std::vector<FileIdentity> written_;
};
