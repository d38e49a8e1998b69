#pragma once
// The channel table: text files read and written line by line through blocks of blockSize.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/line_end.h"
#include "base/quantity.h"
#include "base/text_encoding.h"
#include "base/bounded_text.h"
#include "devices/input_wait.h"
#include "devices/host_names.h"

/// A channel number, 1 to 255: 1 for the source, 2 for the destination.
struct ChannelNumberTag {};
using ChannelNumber = Quantity<ChannelNumberTag>;

inline constexpr ChannelNumber sourceChannel{1};
inline constexpr ChannelNumber destinationChannel{2};

class DestinationRule;
class FileChannel;
class StandardInputCopy;
class LineReader;
struct FileIdentity;
struct FileVersion;

class FileChannels {
 public:
  FileChannels();
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  /// Makes every wait of a source opened from now on end also when `stopWanted` says so.
  void watchWaits(StopWatch stopWanted) { stopWanted_ = std::move(stopWanted); }
  /// The filter mode: the source spelled `standardInputSpelling` is standard input, read
  /// through one copy of it however often it is opened; the destination channel writes to
  /// standard output, which is never cut.
  void useStandardStreams(std::string standardInputSpelling);
  /// Opens the existing file `name` for reading on a free channel, its lines ended by the
  /// rule `choice` gives, its encoding the one `encoding` gives (both decided from its first
  /// block where they are automatic); answers that form. A UTF-8 source's byte-order mark is
  /// left out of its first line.
  SourceForm openForReading(ChannelNumber channel, const FileName& name,
                            LineEndChoice choice = LineEndChoice::dos,
                            EncodingChoice encoding = EncodingChoice::cp437);
  /// Opens `name` for writing on a free channel, creating it, for lines ended by `rule`; its
  /// old contents are cut away at the first write-out or the close. Error 55 when that file
  /// is open on any channel; error 58 when the destination rule refuses it.
  void openForWriting(ChannelNumber channel, const FileName& name,
                      LineEndRule rule = LineEndRule::dos);
  /// Makes every opening for writing follow `rule` (which outlives this table) and note
  /// its file there.
  void followDestinationRule(DestinationRule& rule) { destinationRule_ = &rule; }
  /// True when no byte is left to read on `channel`; consumes nothing.
  bool atEndOfFile(ChannelNumber channel);
  /// The next line of `channel`, without its line end.
  Text readLine(ChannelNumber channel);
  /// The next line of `channel` into `line`, reusing its room from one line to the next.
  void readLine(ChannelNumber channel, Text& line);
  /// The line reader of `channel`, for a reading that goes on elsewhere (another thread)
  /// while nothing else uses the channel. Error 54 when it is not open for reading.
  LineReader& reader(ChannelNumber channel);
  /// The next line of `channel` without a copy where it can (see LineReader::readLineView),
  /// gathered into `room` where it cannot; valid until the next call on that channel.
  std::string_view readLineView(ChannelNumber channel, Text& room);
  /// Writes `text` and then the line end of the channel's rule to `channel`.
  void writeLine(ChannelNumber channel, std::string_view text);
  /// Writes `text` alone to `channel` (a byte-order mark in front of the first line).
  void writeText(ChannelNumber channel, std::string_view text);
  /// The descriptor of the file open for reading on `channel`, for reads at given offsets
  /// (pread) that leave the channel's position alone. Error 54 when it is not open.
  int readDescriptor(ChannelNumber channel);
  /// The state of the file open on `channel` when it was opened.
  const FileVersion& version(ChannelNumber channel);
  /// True when the file of `identity` is open on any channel.
  bool isOpenAnywhere(const FileIdentity& identity) const;
  /// Writes out and closes every open channel and frees it; the first failure is raised
  /// after all of them are closed.
  void closeAll();

 private:
  std::unique_ptr<FileChannel>& slot(ChannelNumber channel);
  FileChannel& openChannel(ChannelNumber channel);
  std::unique_ptr<FileChannel>& freeSlot(ChannelNumber channel);
  bool isOpenAnywhere(const std::string& fullName) const;
  /// Writes `text` to `channel`, then its line end when `endLine`; a full disk closes it.
  void write(ChannelNumber channel, std::string_view text, bool endLine);
  std::array<std::unique_ptr<FileChannel>, 256> table_;
  DestinationRule* destinationRule_ = nullptr;
  StopWatch stopWanted_;
  bool standardStreams_ = false;
  std::string standardInputSpelling_;
  std::unique_ptr<StandardInputCopy> standardInput_;
};
