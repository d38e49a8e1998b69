#pragma once
// The unit in which text files move between the host and a channel.

#include <cstddef>

/// Bytes per host read or write of a file channel: one read or write per block.
inline constexpr std::size_t blockSize = 512;
