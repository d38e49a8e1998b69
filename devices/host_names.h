#pragma once
// File names as the operator types them (d:\path\name.ext), mapped onto the host's tree.

#include <string>
#include <string_view>

#include "base/host_encoding.h"
#include "base/text.h"

/// A name mapped onto the host.
struct HostName {
  std::string path;      ///< the host path to open (relative to the working directory or not)
  std::string fullName;  ///< absolute and in capitals, for telling open files apart by name
};

/// Maps operator name `name` (code page 437, as typed): "\" and "/" separate directories,
/// "X:" followed by a separator means the root and "X:" alone the working directory, every
/// component is put in the host's character set `host` and matched without regard to the
/// case of a to z (an exact match first), and a component found nowhere is taken in lower
/// case. Error 52 for an empty name, 64 for a mask or a forbidden character.
HostName mapOperatorName(const Text& name, const HostEncoding& host = HostEncoding::ofLocale());

/// Maps the directory part of a mask (possibly empty: the working directory) the same way,
/// without checking its characters. Answers a host path.
std::string mapOperatorDirectory(std::string_view directory,
                                 const HostEncoding& host = HostEncoding::ofLocale());

/// The host path of the directory that holds `path` ("." when it has no directory part).
std::string parentDirectory(const std::string& path);

/// True when `a` and `b` are equal with the letters a to z taken without regard to case.
bool equalIgnoringCase(std::string_view a, std::string_view b);
