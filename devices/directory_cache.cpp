#include "devices/directory_cache.h"

#include <dirent.h>

#include <memory>
#include <unordered_map>

#include "base/ascii.h"

namespace {
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

/// `name` with a to z in capitals: the key every case variant shares.
std::string caseKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = ascii::upper(c);
  return key;
}

/// One directory as read: for each case key, the entry first in byte order; nullopt when
/// it could not be listed.
using Variants = std::unordered_map<std::string, std::string>;

/// Keeps `name` under its key when it comes before the entry kept there.
void keep(Variants& variants, std::string_view name) {
  auto [place, added] = variants.try_emplace(caseKey(name), name);
  if (!added && name < place->second) place->second = std::string(name);
}

std::optional<Variants> readDirectory(const std::string& directory) {
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return std::nullopt;
  Variants variants;
  while (const dirent* entry = ::readdir(dir.get())) keep(variants, entry->d_name);
  return variants;
}

/// Every directory read so far, by its host path as searched. One process runs one command
/// line, so this lives as long as the command line does.
std::unordered_map<std::string, std::optional<Variants>>& directoriesRead() {
  static std::unordered_map<std::string, std::optional<Variants>> read;
  return read;
}

std::optional<Variants>& directory(const std::string& path) {
  auto& read = directoriesRead();
  auto found = read.find(path);
  if (found == read.end()) found = read.emplace(path, readDirectory(path)).first;
  return found->second;
}
}  // namespace

std::optional<std::string> firstCaseVariant(const std::string& path, std::string_view component) {
  const std::optional<Variants>& variants = directory(path);
  if (!variants) return std::nullopt;
  const auto found = variants->find(caseKey(component));
  if (found == variants->end()) return std::nullopt;
  return found->second;
}
