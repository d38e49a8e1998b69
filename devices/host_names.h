#pragma once
// File names as the operator types them (d:\path\name.ext), mapped onto the host's tree.

#include <string>
#include <string_view>

#include "base/text.h"

/// A name mapped onto the host.
struct HostName {
  std::string path;      ///< the host path to open (relative to the working directory or not)
  std::string fullName;  ///< absolute and in capitals, for telling open files apart by name
};

/// Maps operator name `name`: "\" and "/" separate directories, "X:" followed by a separator
/// means the root and "X:" alone the working directory, every component is matched without
/// regard to case (an exact match first), and a component found nowhere is taken in lower
/// case. Error 52 for an empty name, 64 for a mask or a forbidden character.
HostName mapOperatorName(const Text& name);

/// Maps the directory part of a mask (possibly empty: the working directory) the same way,
/// without checking its characters. Answers a host path.
std::string mapOperatorDirectory(std::string_view directory);

/// The host path of the directory that holds `path` ("." when it has no directory part).
std::string parentDirectory(const std::string& path);

/// True when `a` and `b` are equal with the letters a to z taken without regard to case.
bool equalIgnoringCase(std::string_view a, std::string_view b);
