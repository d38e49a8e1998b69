/*
 * Carries out a command line without starting a program: the first word is compared with DIR in
 * any letter case, and another word gets an error line. For DIR, the rest of the line is parsed
 * into a mask and switches, by which the entries are fetched and laid out wide or long. The
 * listing goes out through one Pager, whose count decides where a pause falls, so a line written
 * past it would throw the screenful off.
 */
#include "devices/builtin_interpreter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "devices/directory_listing.h"
#include "devices/host_names.h"

namespace {
constexpr std::size_t wideColumn = 16;  // five to a screen line
constexpr std::size_t screenWidth = 80;
constexpr int linesPerPage = 23;
constexpr std::string_view pausePrompt = "Press any key to continue . . .";

/// The console lines of a listing, with a pause after each screenful when asked.
class Pager {
 public:
  Pager(Console& console, bool pause) : console_(console), pause_(pause) {}
  void line(std::string_view text) {
    // Asked before a line, not after one: the prompt comes only when a 24th line is due, so a
    // listing of exactly 23 lines ends without it.
    if (pause_ && written_ == linesPerPage) {
      console_.writeText(pausePrompt);
      console_.waitKey();
      console_.endLine();
      written_ = 0;
    }
    if (!text.empty()) console_.writeText(text);
    console_.endLine();
    ++written_;
  }

 private:
  Console& console_;
  bool pause_;
  int written_ = 0;
};

struct DirCommand {
  std::string mask = "*.*";
  bool wide = false;
  bool pause = false;
};

/// True when `word` is a run of switches such as "/w/p".
bool isSwitches(std::string_view word) {
  // Switches come in pairs of a slash and a letter, so "/w/p" passes with 4 characters, while "/"
  // and "/wp" fail.
  if (word.size() < 2 || word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    if (word[i] != '/') return false;
  }
  return true;
}

DirCommand parseDir(std::string_view arguments) {
  DirCommand dir;
  std::vector<std::string_view> words;
  for (std::size_t start = 0;
       (start = arguments.find_first_not_of(' ', start)) != arguments.npos;) {
    // The last word has no blank behind it: find then gives npos, which min brings down to the
    // length.
    const std::size_t end = std::min(arguments.find(' ', start), arguments.size());
    words.push_back(arguments.substr(start, end - start));
    start = end;
  }
  // Switches are taken off from the back: "*.txt /w/p" leaves "*.txt" as the mask. Letters other
  // than W and P are passed over.
  while (!words.empty() && isSwitches(words.back())) {
    for (std::size_t i = 1; i < words.back().size(); i += 2) {
      const char letter = words.back()[i];
      dir.wide = dir.wide || letter == 'w' || letter == 'W';
      dir.pause = dir.pause || letter == 'p' || letter == 'P';
    }
    words.pop_back();
  }
  if (!words.empty()) dir.mask = std::string(words.front());
  return dir;
}

/// An entry of the wide form: one or more columns of 16, at most one screen line.
std::string wideCell(const ListedEntry& entry) {
  std::string cell = entry.directory ? "[" + entry.name + "]" : entry.name;
  // A name of 5 bytes gets 16 columns and one of 16 gets 32, so a blank parts it from the next.
  cell.resize(std::min(screenWidth, (cell.size() / wideColumn + 1) * wideColumn), ' ');
  if (cell.size() == screenWidth) cell.back() = ' ';
  return cell;
}

std::string longLine(const ListedEntry& entry) {
  const std::string size = entry.directory ? "<DIR>" : std::to_string(entry.size);
  char line[screenWidth];
  // The name is cut at 60 bytes to leave room for the size: 60 + 1 + 10 = 71 characters.
  std::snprintf(line, sizeof line, "%-16.60s %10s", entry.name.c_str(), size.c_str());
  return line;
}

std::string trimmed(std::string text) {
  // For text of blanks only, npos + 1 wraps to 0 and everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void listWide(Pager& pager, const std::vector<ListedEntry>& entries) {
  std::string row;
  for (const ListedEntry& entry : entries) {
    const std::string cell = wideCell(entry);
    // Five cells of 16 fill the 80 columns exactly; a sixth sends the row out first.
    if (row.size() + cell.size() > screenWidth) pager.line(trimmed(std::exchange(row, "")));
    row += cell;
  }
  if (!row.empty()) pager.line(trimmed(row));
}

std::string countLine(const std::vector<ListedEntry>& entries) {
  std::uint64_t files = 0, bytes = 0;
  for (const ListedEntry& entry : entries) {
    if (entry.directory) continue;
    ++files;
    bytes += entry.size;
  }
  char line[64];
  std::snprintf(line, sizeof line, "%9" PRIu64 " file(s) %10" PRIu64 " bytes", files, bytes);
  return line;
}

void runDir(Console& console, const DirCommand& dir) {
  Pager pager(console, dir.pause);
  const std::vector<ListedEntry> entries = listDirectory(dir.mask);
  if (entries.empty()) {
    pager.line("File not found");
    return;
  }
  if (dir.wide) {
    listWide(pager, entries);
  } else {
    for (const ListedEntry& entry : entries) pager.line(longLine(entry));
  }
  pager.line(countLine(entries));
}
}  // namespace

void runBuiltInCommand(Console& console, const Text& command) {
  const std::string_view text = command.view();
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return;  // no command: nothing to do
  const std::size_t end = std::min(text.find(' ', start), text.size());
  if (equalIgnoringCase(text.substr(start, end - start), "DIR")) {
    runDir(console, parseDir(text.substr(end)));
    return;
  }
  console.writeText("Bad command or file name");
  console.endLine();
}
