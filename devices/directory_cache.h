#pragma once
// What the case-blind search of names has learnt of each directory: read at most once per
// command line (a process), so that the cost of a name does not grow with the number of files
// that share its directory. A file the run makes there later is found by its own spelling,
// which the search looks for on the disk before it asks here.

#include <optional>
#include <string>
#include <string_view>

/// The first entry of `directory` (a host path) in byte order that equals `component`
/// without regard to the case of a to z; nullopt when none does or the directory cannot be
/// listed. The directory is read at its first question only; later questions are answered
/// from what was read then.
std::optional<std::string> firstCaseVariant(const std::string& directory,
                                            std::string_view component);
