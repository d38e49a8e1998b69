#pragma once
// File names as the operator types them (d:\path\name.ext), mapped onto the host's tree.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/host_encoding.h"
#include "base/bounded_text.h"

/// A name mapped onto the host.
struct HostName {
  std::string path;      ///< the host path to open (relative to the working directory or not)
  std::string fullName;  ///< absolute and in capitals, for telling open files apart by name
};

/// A file as a run names it, before it is looked up on the host.
struct FileName {
  enum class Form : std::uint8_t {
    typed,     ///< code page 437, spelled as the operator typed it
    host,      ///< the same kind of name, in the host's character set already
    hostPath,  ///< a host path of an existing file, taken byte for byte
  };
  std::string spelling;
  Form form = Form::typed;

  FileName() = default;
  FileName(const Text& typed) : spelling(typed.str()) {}  // NOLINT: typed names are texts
  FileName(const char* typed) : spelling(typed) {}        // NOLINT
  FileName(std::string spelled, Form spelledIn) : spelling(std::move(spelled)), form(spelledIn) {}
};

/// Maps `name` onto the host. A typed name or one in the host's set: "\" and "/" separate
/// directories, "X:" followed by a separator means the root and "X:" alone the working
/// directory, every component (put in the host's character set `host` when typed) is matched
/// without regard to the case of a to z: the entry spelled exactly so first, then the one in
/// lower case, then the first in byte order (the file of a name in the host's set: only the
/// first two, so that its directory is never read for it); a component found nowhere is
/// taken in lower case. Error 52 for an empty name; a typed one is error 64 for a mask or a forbidden
/// character. A host path is taken as it is.
HostName mapFileName(const FileName& name, const HostEncoding& host = HostEncoding::ofLocale());

/// mapFileName of the typed name `name`.
inline HostName mapOperatorName(const Text& name,
                                const HostEncoding& host = HostEncoding::ofLocale()) {
  return mapFileName(FileName(name), host);
}

/// Host path `path` made absolute and rid of "." and ".." by its spelling alone, in capitals:
/// the same for every spelling of one name, as names are told apart.
std::string hostFullName(const std::string& path);

/// Maps the directory part of a typed mask (possibly empty: the working directory) the same
/// way, without checking its characters. Answers a host path.
std::string mapOperatorDirectory(std::string_view directory,
                                 const HostEncoding& host = HostEncoding::ofLocale());

/// The host path of the directory that holds `path` ("." when it has no directory part).
std::string parentDirectory(const std::string& path);

/// True when `a` and `b` are equal with the letters a to z taken without regard to case.
bool equalIgnoringCase(std::string_view a, std::string_view b);
