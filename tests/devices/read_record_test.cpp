// The record of a reading and the check of a second one against it: the same bytes in any
// pieces, whole chunks digested apart or not, agree; a change is found in the chunk it lies in, and
// not before; fewer bytes, or more after an end, disagree.

#include "devices/read_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t chunk = ReadRecord::chunkBytes;

std::vector<std::uint8_t> randomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

/// The record of `bytes` given in pieces of `piece`, the end met when `ended`; each piece
/// given with its digest made apart when `digested`, as a reader thread gives full blocks.
ReadRecord recordOf(const std::vector<std::uint8_t>& bytes, std::size_t piece, bool ended,
                    bool digested = false) {
  ReadRecorder recorder;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const ByteBlock part = ByteBlock(bytes).subspan(at, std::min(piece, bytes.size() - at));
    if (digested) {
      recorder.add(part, digestOf(part));
    } else {
      recorder.add(part);
    }
  }
  if (ended) recorder.end();
  return recorder.record();
}

/// Where a check of `bytes` in pieces of `piece` against `earlier` first disagrees: the end
/// of the piece that showed it, or bytes.size() + 1 when only the end disagrees, or 0 when
/// all agrees.
std::size_t firstDisagreement(const ReadRecord& earlier, const std::vector<std::uint8_t>& bytes,
                              std::size_t piece, bool digested = false) {
  ReadCheck check(earlier);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    const ByteBlock part = ByteBlock(bytes).subspan(at, size);
    if (!(digested ? check.add(part, digestOf(part)) : check.add(part))) return at + size;
  }
  return check.endAgrees() ? 0 : bytes.size() + 1;
}

TEST(ReadRecord, TheSameBytesInOtherPiecesAgree) {
  const std::vector<std::uint8_t> bytes = randomBytes(3 * chunk + 1234);
  for (const std::size_t recorded : {std::size_t{1000}, chunk, 3 * chunk}) {
    for (const bool digested : {false, true}) {
      const ReadRecord record = recordOf(bytes, recorded, true, digested);
      EXPECT_EQ(record.bytes, bytes.size());
      EXPECT_EQ(record.digests.size(), 4u);
      for (const std::size_t checked : {std::size_t{777}, chunk, 5 * chunk}) {
        EXPECT_EQ(firstDisagreement(record, bytes, checked, !digested), 0u)
            << recorded << " " << checked << " " << digested;
      }
    }
  }
  EXPECT_EQ(firstDisagreement(recordOf({}, 1, true), {}, 1), 0u);
}

TEST(ReadRecord, ADifferenceIsFoundInItsChunk) {
  const std::vector<std::uint8_t> bytes = randomBytes(3 * chunk + 1234);
  const ReadRecord ended = recordOf(bytes, chunk, true);
  const ReadRecord stoppedEarly =
      recordOf({bytes.begin(), bytes.begin() + 2 * chunk + 10}, chunk, false);
  std::vector<std::uint8_t> grown = bytes;
  grown.push_back('x');
  const struct {
    const char* name;
    const ReadRecord& earlier;
    std::vector<std::uint8_t> now;
    std::size_t disagreesAt;  ///< with pieces of one chunk
  } cases[] = {
      {"one byte in the second chunk", ended,
       [&] {
         auto b = bytes;
         b[chunk + 5] ^= 1;
         return b;
       }(),
       2 * chunk},
      {"the last byte", ended,
       [&] {
         auto b = bytes;
         b.back() ^= 1;
         return b;
       }(),
       bytes.size()},
      {"cut short inside the last chunk", ended, {bytes.begin(), bytes.end() - 1}, bytes.size()},
      {"emptied", ended, {}, 1},
      {"grown after the end", ended, grown, bytes.size() + 1},
      {"grown past a reading that stopped early", stoppedEarly, bytes, 0},
      {"changed past a reading that stopped early", stoppedEarly,
       [&] {
         auto b = bytes;
         b[2 * chunk + 10] ^= 1;
         return b;
       }(),
       0},
      {"changed just before a reading that stopped early", stoppedEarly,
       [&] {
         auto b = bytes;
         b[2 * chunk + 9] ^= 1;
         return b;
       }(),
       3 * chunk},
  };
  for (const auto& c : cases) {
    for (const bool digested : {false, true}) {
      EXPECT_EQ(firstDisagreement(c.earlier, c.now, chunk, digested), c.disagreesAt) << c.name;
    }
  }
}

// A reading that stopped early, but knew the file's size: a second reading must end there.
TEST(ReadRecord, AReadingThatStoppedEarlyStillHoldsTheSecondToTheFilesSize) {
  const std::vector<std::uint8_t> bytes = randomBytes(3 * chunk + 1234);
  ReadRecord stoppedEarly = recordOf({bytes.begin(), bytes.begin() + 10}, chunk, false);
  stoppedEarly.size = bytes.size();
  std::vector<std::uint8_t> grown = bytes;
  grown.push_back('x');
  const struct {
    const char* name;
    std::vector<std::uint8_t> now;
    std::size_t disagreesAt;  ///< with pieces of one chunk
  } cases[] = {
      {"the same bytes", bytes, 0},
      {"emptied", {}, 1},
      {"cut short past the bytes read", {bytes.begin(), bytes.end() - 1}, bytes.size()},
      {"grown past the size", grown, bytes.size() + 1},
  };
  for (const auto& c : cases) {
    for (const bool digested : {false, true}) {
      EXPECT_EQ(firstDisagreement(stoppedEarly, c.now, chunk, digested), c.disagreesAt) << c.name;
    }
  }
}

}  // namespace
