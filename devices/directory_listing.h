#pragma once
// The entries of a directory that match a mask, for the built-in DIR command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/host_encoding.h"

/// One listed entry: its name in code page 437 and in capitals, whether it is a directory,
/// its size in bytes.
struct ListedEntry {
  std::string name;
  bool directory = false;
  std::uint64_t size = 0;
};

/// True when `name` matches `pattern`: "*" any run, "?" any one byte, letters without
/// regard to case; a pattern ending in ".*" also matches the name without an extension.
bool matchesMask(std::string_view pattern, std::string_view name);

/// The entries that mask `mask` (as typed: "d:\path\pattern", the path mapped like file
/// names, no path meaning the working directory) names, sorted by name; "." and ".." left
/// out. Names cross from the host's character set `host` to code page 437 before they are
/// matched and shown; a character without a glyph there, and a control byte, shows as "?".
/// Empty when nothing matches or no such path.
std::vector<ListedEntry> listDirectory(std::string_view mask,
                                       const HostEncoding& host = HostEncoding::ofLocale());
