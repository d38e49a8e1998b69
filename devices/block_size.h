#pragma once
// The unit in which text files move between the host and a channel.

#include <cstddef>

/// Bytes per host read or write of a file channel: one host read or write per block, and
/// blocks big enough (64 KiB) that the cost of the host calls is nothing next to the bytes.
inline constexpr std::size_t blockSize = 64 * 1024;
