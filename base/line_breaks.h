#pragma once
// Where the Unicode line breaking algorithm (UAX #14, its default rules) allows a line of
// UTF-8 text to be broken, as ICU's line break iterator reports it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace line_breaks {
/// The last offset of `text` from `from` to `to` (both within it, `from` above 0) before which
/// a line may be broken, or npos when there is none. Bytes that are no UTF-8 count as U+FFFD.
/// Each thread keeps an iterator of its own.
std::size_t lastOpportunity(std::string_view text, std::size_t from, std::size_t to);

/// Every offset of `text` before which a line may be broken, its end included (and none for
/// an empty text).
std::vector<std::size_t> opportunities(std::string_view text);
}  // namespace line_breaks
