#pragma once
// Plain bytes out to a descriptor that is not the terminal's renderer: reports, usage texts,
// the transcript.

#include <string_view>

/// Writes all of `bytes` to `fd`, again after a write a signal cut short; gives up quietly
/// when the descriptor takes nothing more (its reader has gone: nothing is left to tell).
void writeAll(int fd, std::string_view bytes);
