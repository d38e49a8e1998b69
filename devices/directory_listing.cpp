#include "devices/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "devices/host_names.h"
#include "base/ascii.h"

namespace {
bool sameByte(char patternByte, char nameByte) {
  return patternByte == '?' || ascii::upper(patternByte) == ascii::upper(nameByte);
}

/// Plain wildcard matching, "*" by backtracking to the last star.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && sameByte(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

/// Where the directory part of a mask ends: behind its last separator or the drive colon.
std::size_t patternStart(std::string_view mask) {
  const std::size_t separator = mask.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  return mask.size() >= 2 && mask[1] == ':' ? 2 : 0;
}

/// Code page 437 name `name` as it is shown: capitals, and "?" for bytes that would act on
/// the screen.
std::string shownName(std::string name) {
  for (char& c : name) c = static_cast<unsigned char>(c) < 32 ? '?' : ascii::upper(c);
  return name;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

/// The entry `name` of the directory `directoryFd`, its name shown as `cp437`.
ListedEntry describe(int directoryFd, const char* name, std::string cp437) {
  struct stat info {};
  if (::fstatat(directoryFd, name, &info, 0) != 0) {
    ::fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW);
  }
  const bool directory = S_ISDIR(info.st_mode);
  return ListedEntry{shownName(std::move(cp437)), directory,
                     directory ? 0 : static_cast<std::uint64_t>(info.st_size)};
}
}  // namespace

bool matchesMask(std::string_view pattern, std::string_view name) {
  if (wildcardMatch(pattern, name)) return true;
  const bool anyExtension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
  return anyExtension && name.find('.') == std::string_view::npos &&
         wildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<ListedEntry> listDirectory(std::string_view mask, const HostEncoding& host) {
  const std::size_t start = patternStart(mask);
  const std::string_view pattern = start == mask.size() ? "*" : mask.substr(start);
  const std::string directory = mapOperatorDirectory(mask.substr(0, start), host);
  std::vector<ListedEntry> entries;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The mask is typed in code page 437: "?" stands for one character, whatever its bytes.
    std::string cp437 = host.toCp437(name);
    if (!matchesMask(pattern, cp437)) continue;
    entries.push_back(describe(::dirfd(dir.get()), entry->d_name, std::move(cp437)));
  }
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return entries;
}
