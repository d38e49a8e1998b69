#include "devices/host_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/run_error.h"
#include "base/ascii.h"
#include "devices/directory_cache.h"

namespace {
// Characters no name may hold; the colon is allowed only as the drive's separator.
constexpr std::string_view forbiddenCharacters = "*?\"+,;<=>[]|";

constexpr std::string_view operatorSeparators = "\\/";

bool isSeparator(char c) {
  return operatorSeparators.find(c) != std::string_view::npos;
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::lower(c);
  return out;
}

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::upper(c);
  return out;
}

void checkCharacters(std::string_view name) {
  if (name.empty()) raiseError(errors::badFileNameOrNumber);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool driveColon = c == ':' && i == 1 && ascii::isLetter(name[0]);
    if (c < 32 || forbiddenCharacters.find(static_cast<char>(c)) != std::string_view::npos ||
        (c == ':' && !driveColon)) {
      raiseError(errors::badFileName);
    }
  }
}

/// The name without its drive ("X:"), which says nothing on this host.
std::string_view withoutDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && ascii::isLetter(name[0])) name.remove_prefix(2);
  return name;
}

/// The non-empty parts of `rest` between the bytes of `separators`.
std::vector<std::string_view> components(std::string_view rest, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && separators.find(rest[i]) == std::string_view::npos) continue;
    if (i > start) parts.push_back(rest.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::string join(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  if (directory.back() == '/') return directory + std::string(component);
  return directory + "/" + std::string(component);
}

bool exists(const std::string& directory, std::string_view component) {
  struct stat info {};
  return ::fstatat(AT_FDCWD, join(directory, component).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

/// How far the case of a to z is looked past for one component.
enum class CaseSearch : bool {
  spellingOnly,  ///< the exact spelling, else the one in lower case
  anyCase,       ///< those, else any entry that differs only in case
};

/// The host name of the entry `component` of `directory`: the exact spelling when it exists,
/// else the one in lower case (the form this program makes), else under CaseSearch::anyCase
/// the first case variant in byte order, else (a file still to be made) the component in
/// lower case.
std::string lookUp(const std::string& directory, std::string_view component, CaseSearch search) {
  if (component == "." || component == "..") return std::string(component);
  const std::string searched = directory.empty() ? "." : directory;
  if (exists(searched, component)) return std::string(component);
  std::string lower = lowerCase(component);
  if (lower != component && exists(searched, lower)) return lower;
  if (search == CaseSearch::spellingOnly) return lower;
  if (std::optional<std::string> variant = firstCaseVariant(searched, component)) {
    return std::move(*variant);
  }
  return lower;
}

/// The host path of `spelling`; each component crosses from code page 437 to `host` first
/// when `typed`. Every component of a typed name is found in any case; of a name in the
/// host's set, the directories only: its file is named as the host spells it (made from a
/// host path), so that its directory, however big, is never read for it.
std::string mapPath(std::string_view spelling, const HostEncoding& host, bool typed) {
  const std::string_view rest = withoutDrive(spelling);
  std::string path = !rest.empty() && isSeparator(rest[0]) ? "/" : "";
  const std::vector<std::string_view> parts = components(rest, operatorSeparators);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const CaseSearch search =
        typed || i + 1 < parts.size() ? CaseSearch::anyCase : CaseSearch::spellingOnly;
    path = join(path, lookUp(path, typed ? host.fromCp437(parts[i]) : std::string(parts[i]), search));
  }
  return path.empty() ? "." : path;
}
}  // namespace

std::string hostFullName(const std::string& path) {
  std::error_code error;
  const std::string base = path[0] == '/' ? "" : std::filesystem::current_path(error).string();
  std::vector<std::string_view> kept;
  const std::string absolute = base + "/" + path;
  for (const std::string_view component : components(absolute, "/")) {
    if (component == ".") continue;
    if (component != "..") {
      kept.push_back(component);
    } else if (!kept.empty()) {
      kept.pop_back();
    }
  }
  std::string full;
  for (const std::string_view component : kept) {
    full += '/';
    full += component;
  }
  return upperCase(full.empty() ? "/" : full);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii::upper(a[i]) != ascii::upper(b[i])) return false;
  }
  return true;
}

HostName mapFileName(const FileName& name, const HostEncoding& host) {
  if (name.form == FileName::Form::hostPath) {
    if (name.spelling.empty()) raiseError(errors::badFileNameOrNumber);
    return HostName{name.spelling, hostFullName(name.spelling)};
  }
  // A name made from a host's own name holds what the host allows.
  const bool typed = name.form == FileName::Form::typed;
  if (typed) checkCharacters(name.spelling);
  if (name.spelling.empty()) raiseError(errors::badFileNameOrNumber);
  std::string path = mapPath(name.spelling, host, typed);
  std::string fullName = hostFullName(path);
  return HostName{std::move(path), std::move(fullName)};
}

std::string mapOperatorDirectory(std::string_view directory, const HostEncoding& host) {
  return mapPath(directory, host, true);
}

std::string parentDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
