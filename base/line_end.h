#pragma once
// The line end that files, the printer and reports write.

#include <string_view>

/// Carriage return and line feed.
inline constexpr std::string_view crlf = "\r\n";
