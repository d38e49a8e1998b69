#pragma once
// One open text file of the channel table: its descriptor, its identity and its buffer.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "base/line_end.h"
#include "base/bounded_text.h"
#include "base/text_encoding.h"
#include "devices/block_writer.h"
#include "devices/file_identity.h"
#include "devices/host_names.h"
#include "devices/line_reader.h"
#include "devices/unique_fd.h"

class FileChannel {
 public:
  /// Opens the existing file `name` for reading, its lines read by the rule `choice` gives
  /// and in the encoding `encoding` gives (for `automatic`, those of its first block), a
  /// UTF-8 byte-order mark left out; errors 53, 70, 75, 76 and the medium's. A FIFO's opening
  /// waits for no writer: its reads wait, until `stopWanted` or a signal.
  static std::unique_ptr<FileChannel> openForReading(const HostName& name, LineEndChoice choice,
                                                     EncodingChoice encoding,
                                                     const StopWatch& stopWanted = {});
  /// Opens or creates `name` for writing lines ended by `rule`, without cutting it yet, and
  /// holds it with an exclusive lock until it is closed; error 70 when another holds it, and
  /// errors 67, 75, 76. `mustBeNew`: only a file this opening creates, else error 58.
  static std::unique_ptr<FileChannel> openForWriting(const HostName& name, LineEndRule rule,
                                                     bool mustBeNew = false);

  /// Reads the file open on `fd` from its start (the descriptor stays the caller's), as
  /// openForReading does; `name` tells it apart from the files opened by name.
  static std::unique_ptr<FileChannel> readFromDescriptor(int fd, const HostName& name,
                                                         LineEndChoice choice,
                                                         EncodingChoice encoding);
  /// Writes lines to what `fd` leads to (the descriptor stays the caller's), without cutting
  /// it: after what it holds when it is a file open for appending, else where it stands.
  static std::unique_ptr<FileChannel> writeToDescriptor(int fd, const HostName& name,
                                                        LineEndRule rule);
  bool isReading() const { return reader_.has_value(); }
  /// The descriptor of the open file, for reads of its own at given offsets (pread), which
  /// leave the channel's own reading alone.
  int descriptor() const { return fd_.get(); }
  const std::string& fullName() const { return fullName_; }
  FileIdentity identity() const { return version_.identity; }
  /// The state the file was in when the channel opened it.
  const FileVersion& version() const { return version_; }
  /// The rule the channel's lines end by, read or written.
  LineEndRule lineEnds() const { return lineEnds_; }
  /// How the channel's source is read (its line ends alone for a channel that writes).
  SourceForm sourceForm() const {
    return {lineEnds_, encoding_, byteOrderMark_, encodingSettled_};
  }

  /// Error 52 unless the channel reads, as for every operation of the other mode.
  LineReader& reader() {
    if (!reader_) raiseBadMode();
    return *reader_;
  }
  /// Error 52 unless the channel writes.
  BlockWriter& writer() {
    if (!writer_) raiseBadMode();
    return *writer_;
  }
  /// Writes out what is buffered and closes; the descriptor is released even on error.
  void close();

 private:
  FileChannel(UniqueFd fd, const HostName& name, FileVersion version, LineEndRule lineEnds);
  /// The channel that reads the open file `fd`; its waits end also when `stopWanted` says so.
  static std::unique_ptr<FileChannel> reading(UniqueFd fd, const HostName& name,
                                              LineEndChoice choice, EncodingChoice encoding,
                                              const StopWatch& stopWanted);
  /// The error of an operation the channel's mode does not allow.
  [[noreturn]] static void raiseBadMode();

  UniqueFd fd_;
  std::string fullName_;
  FileVersion version_;
  LineEndRule lineEnds_;
  TextEncoding encoding_ = TextEncoding::cp437;
  bool byteOrderMark_ = false;
  bool encodingSettled_ = true;
  std::optional<LineReader> reader_;
  std::optional<BlockWriter> writer_;
};
