#include "devices/file_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "signals/signal_table.h"
#include "devices/host_faults.h"
#include "base/run_error.h"

namespace {
constexpr ErrorNumber badFileMode{54};

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// Opens `name` with `flags`; a refusal becomes the error of `operation`.
UniqueFd openHost(const HostName& name, int flags, HostOperation operation) {
  int fd = -1;
  do {
    fd = ::open(name.path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EINTR) checkFileWaitEnded();  // a FIFO waits here for its reader
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    raiseHostFault(operation, err, !isDirectory(parentDirectory(name.path)));
  }
  return UniqueFd(fd);
}

/// Takes the exclusive lock of the file `fd` writes, which stays until the descriptor is
/// closed, so that two runs never write one destination; error 70 when another run holds it.
/// A file system without locks writes unlocked.
void holdExclusively(const UniqueFd& fd) {
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  raiseError(errors::permissionDenied);
}

UniqueFd duplicate(int fd, HostOperation operation) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) raiseHostFault(operation, errno);
  return UniqueFd(copy);
}

struct stat describe(const UniqueFd& fd, HostOperation operation) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) raiseHostFault(operation, errno);
  return info;
}

/// The rule `choice` gives for the file `source` reads: for `automatic`, the rule of its
/// first block, which the source keeps for the first read.
LineEndRule ruleOf(LineEndChoice choice, BlockSource& source) {
  switch (choice) {
    case LineEndChoice::automatic:
      return lineEndsOf(source.peekFirstBlock());
    case LineEndChoice::unix:
      return LineEndRule::unix;
    case LineEndChoice::dos:
      break;
  }
  return LineEndRule::dos;
}
}  // namespace

FileChannel::FileChannel(UniqueFd fd, const HostName& name, FileVersion version,
                         LineEndRule lineEnds)
    : fd_(std::move(fd)), fullName_(name.fullName), version_(version), lineEnds_(lineEnds) {}

std::unique_ptr<FileChannel> FileChannel::openForReading(const HostName& name,
                                                         LineEndChoice choice,
                                                         EncodingChoice encoding,
                                                         const StopWatch& stopWanted) {
  // Non-blocking: the opening of a FIFO does not wait for a writer, a wait no signal could
  // end; the reads wait instead (a regular file never waits).
  return reading(openHost(name, O_RDONLY | O_NONBLOCK, HostOperation::openingForReading), name,
                 choice, encoding, stopWanted);
}

std::unique_ptr<FileChannel> FileChannel::readFromDescriptor(int fd, const HostName& name,
                                                             LineEndChoice choice,
                                                             EncodingChoice encoding) {
  UniqueFd own = duplicate(fd, HostOperation::openingForReading);
  if (::lseek(own.get(), 0, SEEK_SET) < 0) raiseHostFault(HostOperation::reading, errno);
  return reading(std::move(own), name, choice, encoding, StopWatch{});
}

std::unique_ptr<FileChannel> FileChannel::writeToDescriptor(int fd, const HostName& name,
                                                            LineEndRule rule) {
  UniqueFd own = duplicate(fd, HostOperation::openingForWriting);
  const struct stat info = describe(own, HostOperation::openingForWriting);
  std::unique_ptr<FileChannel> channel(
      new FileChannel(std::move(own), name, versionOf(info), rule));
  channel->writer_.emplace(channel->fd_.get(), false);
  return channel;
}

std::unique_ptr<FileChannel> FileChannel::reading(UniqueFd fd, const HostName& name,
                                                  LineEndChoice choice, EncodingChoice encoding,
                                                  const StopWatch& stopWanted) {
  const struct stat info = describe(fd, HostOperation::openingForReading);
  if (S_ISDIR(info.st_mode)) raiseError(errors::pathFileAccessError);
  auto source = std::make_unique<BlockSource>(fd.get(), stopWanted);
  const LineEndRule rule = ruleOf(choice, *source);
  // The first block is looked at only where a rule asks for it: a source read as given is
  // read only as its lines are taken.
  const ByteBlock first =
      encoding == EncodingChoice::cp437 ? ByteBlock{} : source->peekFirstBlock();
  // Under the automatic choice the first bytes' guess stands only where they settle it.
  const FirstBytesEncoding told = encoding == EncodingChoice::automatic
                                      ? firstBytesEncoding(first)
                                      : FirstBytesEncoding{encodingFor(encoding, first), true};
  const TextEncoding textEncoding = told.encoding;
  const bool mark = textEncoding == TextEncoding::utf8 &&
                    startsWithByteOrderMark(std::string_view(
                        reinterpret_cast<const char*>(first.data()), first.size()));
  std::unique_ptr<FileChannel> channel(
      new FileChannel(std::move(fd), name, versionOf(info), rule));
  channel->encoding_ = textEncoding;
  channel->byteOrderMark_ = mark;
  channel->reader_.emplace(std::move(source), rule, choice == LineEndChoice::automatic);
  channel->encodingSettled_ = told.settled;
  if (mark) channel->reader_->skipFirstBytes(byteOrderMark.size());
  return channel;
}

std::unique_ptr<FileChannel> FileChannel::openForWriting(const HostName& name, LineEndRule rule,
                                                         bool mustBeNew) {
  const int flags = O_WRONLY | O_CREAT | (mustBeNew ? O_EXCL : 0);
  UniqueFd fd = openHost(name, flags, HostOperation::openingForWriting);
  holdExclusively(fd);
  const struct stat info = describe(fd, HostOperation::openingForWriting);
  std::unique_ptr<FileChannel> channel(
      new FileChannel(std::move(fd), name, versionOf(info), rule));
  channel->writer_.emplace(channel->fd_.get(), true);
  return channel;
}

void FileChannel::raiseBadMode() {
  raiseError(badFileMode);
}

void FileChannel::close() {
  if (writer_) {
    try {
      writer_->writeOut();
    } catch (const RunError&) {
      fd_.reset();
      throw;
    }
  }
  reader_.reset();  // its reading ahead stops before the descriptor goes
  const int err = fd_.closeReportingError();
  if (err != 0 && writer_) raiseHostFault(HostOperation::writingOut, err);
}
