/*
 * Keeps a run's open text files in a table indexed by channel number and passes each read or write
 * to the file open there. An opening first claims an empty slot, then builds the channel, and
 * stores it only once its checks have passed, so a refused opening leaves the slot empty. Every
 * later operation finds its channel through the same lookup, which turns a bad or unopened number
 * into an error. Standard streams, when chosen, must be set up before the openings they are to
 * replace.
 */
#include "devices/file_channels.h"

#include <unistd.h>

#include <optional>

#include "base/line_end.h"
#include "base/run_error.h"
#include "devices/destination_rule.h"
#include "devices/file_channel.h"
#include "devices/host_names.h"
#include "devices/standard_input_copy.h"

// Defined here, where FileChannel and StandardInputCopy are complete types, as destroying a
// unique_ptr to them requires.
FileChannels::FileChannels() = default;
FileChannels::~FileChannels() = default;

// The number is the index itself, so entry 0 is never handed out: 0 and 256 raise the error, 1 and
// 255 pass. The reference lets callers fill or empty the entry.
std::unique_ptr<FileChannel>& FileChannels::slot(ChannelNumber channel) {
  if (channel.value < 1 || channel.value > 255) raiseError(errors::badFileNameOrNumber);
  return table_[static_cast<std::size_t>(channel.value)];
}

FileChannel& FileChannels::openChannel(ChannelNumber channel) {
  const std::unique_ptr<FileChannel>& open = slot(channel);
  if (!open) raiseError(errors::badFileNameOrNumber);
  return *open;
}

std::unique_ptr<FileChannel>& FileChannels::freeSlot(ChannelNumber channel) {
  std::unique_ptr<FileChannel>& free = slot(channel);
  if (free) raiseError(errors::fileAlreadyOpen);
  return free;
}

bool FileChannels::isOpenAnywhere(const std::string& fullName) const {
  for (const auto& open : table_) {
    if (open && open->fullName() == fullName) return true;
  }
  return false;
}

// Finds a file reached through another name or a link, which the comparison of full names misses.
bool FileChannels::isOpenAnywhere(const FileIdentity& identity) const {
  for (const auto& open : table_) {
    if (open && open->identity() == identity) return true;
  }
  return false;
}

namespace {
// The names the standard streams are told apart by from every file opened by name, which
// are absolute.
const HostName standardInput{"", "<standard input>"};
const HostName standardOutput{"", "<standard output>"};
}  // namespace

void FileChannels::useStandardStreams(std::string standardInputSpelling) {
  standardStreams_ = true;
  standardInputSpelling_ = std::move(standardInputSpelling);
  standardInput_ = std::make_unique<StandardInputCopy>();
}

SourceForm FileChannels::openForReading(ChannelNumber channel, const FileName& name,
                                        LineEndChoice choice, EncodingChoice encoding) {
  std::unique_ptr<FileChannel>& free = freeSlot(channel);
  if (standardStreams_ && name.spelling == standardInputSpelling_) {
    // The copy is read from its start at each opening, so standard input can be opened again after
    // it was read through.
    free = FileChannel::readFromDescriptor(standardInput_->descriptor(), standardInput, choice,
                                           encoding);
  } else {
    free = FileChannel::openForReading(mapFileName(name), choice, encoding, stopWanted_);
  }
  return free->sourceForm();
}

void FileChannels::openForWriting(ChannelNumber channel, const FileName& name, LineEndRule rule) {
  std::unique_ptr<FileChannel>& free = freeSlot(channel);
  // Here `name` is not used and the destination rule is not asked.
  if (standardStreams_ && channel == destinationChannel) {
    std::unique_ptr<FileChannel> opened =
        FileChannel::writeToDescriptor(STDOUT_FILENO, standardOutput, rule);
    // Standard output that is the source itself (>> source) would be read as it grows.
    if (isOpenAnywhere(opened->identity())) raiseError(errors::fileAlreadyOpen);
    free = std::move(opened);
    return;
  }
  const HostName hostName = mapFileName(name);
  // Asked before the opening: under no-clobber, a destination that is also the open source would
  // otherwise fail as existing (58) instead of as already open (55).
  if (isOpenAnywhere(hostName.fullName)) raiseError(errors::fileAlreadyOpen);
  const bool mustBeNew = destinationRule_ != nullptr && destinationRule_->mustBeNew();
  // Opening cuts nothing, so a file found open under another name or link, or refused by
  // the destination rule, is left untouched.
  std::unique_ptr<FileChannel> opened = FileChannel::openForWriting(hostName, rule, mustBeNew);
  // `opened` is not in the table yet, so it cannot match itself. When this raises, its descriptor
  // is closed and the lock goes with it.
  if (isOpenAnywhere(opened->identity())) raiseError(errors::fileAlreadyOpen);
  if (destinationRule_ != nullptr) {
    // The check comes before the note, or each destination would be refused as its own
    // predecessor. If two sources make the same output name, the first run notes the file and the
    // second gets error 58.
    destinationRule_->checkNotWrittenBefore(opened->identity());
    destinationRule_->noteWritten(opened->identity());
  }
  free = std::move(opened);
}

// The reference points into the channel and ends with it.
const FileVersion& FileChannels::version(ChannelNumber channel) {
  return openChannel(channel).version();
}

bool FileChannels::atEndOfFile(ChannelNumber channel) {
  return openChannel(channel).reader().atEndOfData();
}

Text FileChannels::readLine(ChannelNumber channel) {
  return openChannel(channel).reader().readLine();
}

void FileChannels::readLine(ChannelNumber channel, Text& line) {
  openChannel(channel).reader().readLine(line);
}

LineReader& FileChannels::reader(ChannelNumber channel) {
  return openChannel(channel).reader();
}

int FileChannels::readDescriptor(ChannelNumber channel) {
  FileChannel& open = openChannel(channel);
  open.reader();  // error 52 for a channel that writes
  return open.descriptor();
}

std::string_view FileChannels::readLineView(ChannelNumber channel, Text& room) {
  return openChannel(channel).reader().readLineView(room);
}

void FileChannels::writeLine(ChannelNumber channel, std::string_view text) {
  write(channel, text, true);
}

void FileChannels::writeText(ChannelNumber channel, std::string_view text) {
  write(channel, text, false);
}

void FileChannels::write(ChannelNumber channel, std::string_view text, bool endLine) {
  FileChannel& open = openChannel(channel);
  BlockWriter& writer = open.writer();
  try {
    writer.write(text);
    if (endLine) {
      writer.write(lineEndOf(open.lineEnds()));
      writer.endLine();
    }
  } catch (const RunError& error) {
    // This destroys what `open` and `writer` refer to, so neither may be used afterwards. With the
    // slot empty, closeAll does not try the full disk again.
    if (error.number() == errors::diskFull) slot(channel).reset();  // closed and freed
    throw;
  }
}

void FileChannels::closeAll() {
  std::optional<RunError> firstError;
  for (std::size_t channel = 0; channel < table_.size(); ++channel) {
    if (!table_[channel]) continue;
    // Moved out first, so the slot is empty even when closing fails.
    const std::unique_ptr<FileChannel> closing = std::move(table_[channel]);
    try {
      closing->close();
    } catch (RunError& error) {
      error.about(static_cast<int>(channel) == sourceChannel.value ? ErrorSubject::source
                                                                   : ErrorSubject::destination);
      // Later errors are dropped but their channels still closed: if 3 and 7 both fail, the error
      // of 3 is thrown after the loop.
      if (!firstError) firstError = error;
    }
  }
  if (firstError) throw *firstError;
}
