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

/// One state of a file: its identity and, for a regular file, its size, last change of
/// contents and last change of state (which a modification time set back moves as well). A
/// pipe or a device is known by its identity alone (writing moves its times).
struct FileVersion {
  FileIdentity identity{};
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};
  friend bool operator==(const FileVersion& a, const FileVersion& b) {
    return a.identity == b.identity && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

/// The state of the file `info` describes.
inline FileVersion versionOf(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return FileVersion{identityOf(info)};
  return FileVersion{identityOf(info), info.st_size, info.st_mtim, info.st_ctim};
}

/// The identity of the file at host path `path` (links followed), or nullopt when there is
/// none.
inline std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}
