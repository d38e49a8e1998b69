#pragma once
// The host's identity of a file: the same for every name and link that leads to it.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

struct FileIdentity {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity of the file `info` describes.
inline FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino};
}

/// The identity of the file at host path `path` (links followed), or nullopt when there is
/// none.
inline std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}
