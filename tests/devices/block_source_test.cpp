// The block source on regular files (read ahead on a thread) against the same bytes read
// without reading ahead (a pipe), and its failures raised where the block is asked for.

#include "devices/block_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "devices/unique_fd.h"

namespace {

class BlockSourceTest : public DeviceFixture {};

/// Every block of `source` to its end: their sizes and their bytes joined.
std::pair<std::vector<std::size_t>, std::string> readAll(BlockSource& source) {
  std::vector<std::size_t> sizes;
  std::string bytes;
  while (true) {
    const ByteBlock block = source.nextBlock();
    if (block.empty()) break;
    sizes.push_back(block.size());
    bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
  }
  return {sizes, bytes};
}

/// The blocks a plain read of a regular file of `size` bytes gives: full blocks, then the rest.
std::vector<std::size_t> fullBlocks(std::size_t size) {
  std::vector<std::size_t> sizes(size / blockSize, blockSize);
  if (size % blockSize != 0) sizes.push_back(size % blockSize);
  return sizes;
}

// Files of random bytes and of sizes around block and ring boundaries, each read whole, with
// and without a peek first, and the ends repeated: the same bytes in the same blocks.
TEST_F(BlockSourceTest, ReadingAheadGivesTheBytesOfAPlainRead) {
  std::mt19937 random(1223);
  const std::size_t ring = ReadAhead::depth * blockSize;
  std::vector<std::size_t> sizes = {0,        1,    blockSize - 1, blockSize,    blockSize + 1,
                                    ring - 1, ring, ring + 1,      3 * ring + 17};
  for (int i = 0; i < 6; ++i) sizes.push_back(random() % (5 * ring));
  for (const std::size_t size : sizes) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    writeFile("f", bytes);
    for (const bool peek : {false, true}) {
      const UniqueFd fd(::open("f", O_RDONLY | O_CLOEXEC));
      BlockSource source(fd.get());
      if (peek) {
        const ByteBlock first = source.peekFirstBlock();
        ASSERT_EQ(first.size(), std::min(size, blockSize));
      }
      const auto [blocks, read] = readAll(source);
      EXPECT_EQ(blocks, fullBlocks(size)) << "size " << size << (peek ? " after a peek" : "");
      ASSERT_EQ(read, bytes) << "size " << size;
      EXPECT_TRUE(source.nextBlock().empty()) << "the end stays";
    }
  }
}

// A thread reads ahead only for a file big enough to gain from it; a smaller one, or one
// just at the bound, is read by the caller alone, and gives the same bytes all the same.
TEST_F(BlockSourceTest, OnlyAFileAboveTheBoundIsReadAhead) {
  const auto bound = static_cast<std::size_t>(BlockSource::readAheadAbove);
  for (const std::size_t size : {std::size_t{0}, std::size_t{2500}, bound, bound + 1}) {
    const std::string bytes(size, 'r');
    writeFile("f", bytes);
    const UniqueFd fd(::open("f", O_RDONLY | O_CLOEXEC));
    BlockSource source(fd.get());
    EXPECT_EQ(source.readsAhead(), size > bound) << "size " << size;
    EXPECT_EQ(readAll(source).second, bytes) << "size " << size;
  }
}

// The same bytes through a pipe, which is never read ahead, give the same text.
TEST_F(BlockSourceTest, APipeIsReadOnlyWhenABlockIsAsked) {
  std::string bytes(3 * blockSize + 5, 'p');
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const UniqueFd readEnd(ends[0]);
  std::thread writer([&bytes, fd = ends[1]] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  BlockSource source(readEnd.get());
  const auto [blocks, read] = readAll(source);
  writer.join();
  EXPECT_EQ(read, bytes);
}

// Blocks kept where they were read stay as they were read while the ring is filled again many
// times over, as long as anything holds them; a spare takes their place, and once every spare
// is out a block is not kept until held ones are let go. Keeping takes nothing from the
// reading: every block still comes, whole and in order.
TEST_F(BlockSourceTest, KeptBlocksStayAsReadWhileHeldAndTheReadingGoesOn) {
  std::mt19937 random(4711);
  const std::size_t blocks = 5 * ReadAhead::depth;
  std::string bytes(blocks * blockSize, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  writeFile("f", bytes);
  const UniqueFd fd(::open("f", O_RDONLY | O_CLOEXEC));
  BlockSource source(fd.get());
  std::vector<std::string_view> kept;  // views into the kept blocks, in file order
  std::vector<KeptBlock> held;
  std::string read;
  for (std::size_t i = 0; i < blocks; ++i) {
    const ByteBlock block = source.nextBlock();
    ASSERT_EQ(block.size(), blockSize) << "block " << i;
    read.append(reinterpret_cast<const char*>(block.data()), block.size());
    for (KeptBlock& left : source.takeLeftBlocks()) held.push_back(std::move(left));
    if (i == 3 * ReadAhead::depth) {
      for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_TRUE(kept[k] == std::string_view(bytes).substr(k * blockSize, blockSize))
            << "kept block " << k << ", the ring filled again three times since";
      }
      held.clear();  // every spare back
      kept.clear();
    }
    const bool keep = i < BlockSource::keptBlocks + 1 || i == 3 * ReadAhead::depth;
    if (!keep) continue;
    const bool spareLeft = i < BlockSource::keptBlocks || i == 3 * ReadAhead::depth;
    EXPECT_EQ(source.keepCurrentBlock(), spareLeft) << "block " << i;
    EXPECT_EQ(source.keepCurrentBlock(), spareLeft) << "block " << i << ", asked again";
    if (spareLeft) kept.emplace_back(reinterpret_cast<const char*>(block.data()), block.size());
  }
  EXPECT_TRUE(source.nextBlock().empty());
  EXPECT_TRUE(read == bytes);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0] ==
              std::string_view(bytes).substr(3 * ReadAhead::depth * blockSize, blockSize));
  // A pipe is not read ahead: nothing of it is kept.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const UniqueFd readEnd(ends[0]);
  const UniqueFd writeEnd(ends[1]);
  ASSERT_EQ(::write(writeEnd.get(), "abc", 3), 3);
  BlockSource piped(readEnd.get());
  ASSERT_EQ(piped.nextBlock().size(), 3u);
  EXPECT_FALSE(piped.keepCurrentBlock());
}

// Left in the middle of a file, the source stops its reader at once; the descriptor is then
// closed by its owner with no read after it.
TEST_F(BlockSourceTest, ASourceLeftEarlyStopsItsReader) {
  writeFile("f", std::string(20 * blockSize, 'x'));
  for (int i = 0; i < 20; ++i) {
    const UniqueFd fd(::open("f", O_RDONLY | O_CLOEXEC));
    BlockSource source(fd.get());
    ASSERT_EQ(source.nextBlock().size(), blockSize);
  }
}

// A read the host refuses is raised by nextBlock, with the error a plain read gives: a
// regular file open for writing only (read ahead) and the write end of a pipe (not).
TEST_F(BlockSourceTest, AFailedReadIsRaisedWhenItsBlockIsAsked) {
  writeFile("f", std::string(BlockSource::readAheadAbove + 1, 'b'));
  const UniqueFd writeOnly(::open("f", O_WRONLY | O_CLOEXEC));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const UniqueFd readEnd(ends[0]);
  const UniqueFd writeEnd(ends[1]);
  BlockSource aheadSource(writeOnly.get());
  BlockSource plainSource(writeEnd.get());
  ASSERT_TRUE(aheadSource.readsAhead());
  const int plain = raisedError([&] { plainSource.nextBlock(); });
  EXPECT_NE(plain, 0);
  EXPECT_EQ(raisedError([&] { aheadSource.nextBlock(); }), plain);
  EXPECT_EQ(raisedError([&] { aheadSource.nextBlock(); }), plain) << "and again";
}

}  // namespace
