#include "console/terminal/key_decoder.h"

#include <termkey.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "console/terminal/pc_key_table.h"

namespace {
constexpr char escape = '\x1b';
/// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E, which the ANSI rules do not know.
constexpr std::string_view linuxFunctionIntro = "\x1b[[";

/// The terminfo key strings worth taking, so that a key reads the same on every terminal:
/// - not F13 and above: terminfo names so what Shift and Ctrl with F1 to F12 send on xterm;
///   left out, the ANSI rules read them as modified F1 to F12;
/// - not single bytes (the Linux console calls Ctrl-Z "suspend"): those are Ctrl-letters;
/// - not the mouse: no mouse reporting is ever asked for, and a stray report is dropped.
const char* keepKeyString(const char* name, const char* value, void* /*data*/) {
  if (std::strncmp(name, "key_f", 5) == 0 && std::atoi(name + 5) >= 13) return nullptr;
  if (!value || value == reinterpret_cast<const char*>(-1)) return value;  // absent
  if (value[0] != '\0' && value[1] == '\0') return nullptr;
  if (std::strcmp(name, "key_mouse") == 0) return nullptr;
  return value;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

/// How far `held` goes into ESC [ row ; column R (CPR: cursor position report).
bool isPositionReportPrefix(std::string_view held, bool& whole) {
  if (held.size() < 2) return true;
  if (held[1] != '[') return false;
  int fields = 1;
  int digits = 0;
  for (const char c : held.substr(2)) {
    if (whole) return false;
    if (isDigit(c) && digits < 4) {
      ++digits;
    } else if (c == ';' && fields == 1 && digits > 0) {
      fields = 2;
      digits = 0;
    } else if (c == 'R' && fields == 2 && digits > 0) {
      whole = true;
    } else {
      return false;
    }
  }
  return true;
}

/// The row and column of a complete report ESC [ row ; column R.
CellPosition positionOf(std::string_view report) {
  const int row = std::atoi(report.data() + 2);
  const int column = std::atoi(report.data() + report.find(';') + 1);
  return CellPosition{Row(row), Column(column)};
}
}  // namespace

KeyDecoder::KeyDecoder(const char* term, bool utf8) {
  const int flags = (utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW) | TERMKEY_FLAG_NOTERMIOS |
                    TERMKEY_FLAG_CTRLC | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART;
  termkey_ = termkey_new_abstract(term ? term : "", flags);
  if (!termkey_) throw std::bad_alloc();
  // The hook must be in place before the terminfo strings are loaded, at the start.
  termkey_hook_terminfo_getstr(termkey_, keepKeyString, nullptr);
  termkey_start(termkey_);
  // DEL (127) is the Backspace key on most terminals; Ctrl-H (8) reads as Backspace anyway.
  termkey_set_canonflags(termkey_, termkey_get_canonflags(termkey_) | TERMKEY_CANON_DELBS);
}

KeyDecoder::~KeyDecoder() {
  termkey_destroy(termkey_);
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  lastByte_ = now;
  for (const char byte : bytes) take(byte);
  drainLibrary(false);
}

std::optional<TerminalInput> KeyDecoder::next(Clock::time_point now) {
  const auto due = deadline();
  if (ready_.empty() && due && now >= *due) {
    releaseHeld();
    drainLibrary(true);
  }
  if (ready_.empty()) return std::nullopt;
  TerminalInput input = ready_.front();
  ready_.pop_front();
  return input;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (held_.empty() && !libraryWaiting_) return std::nullopt;
  return lastByte_ + escapeWait;
}

void KeyDecoder::take(char byte) {
  if (held_.empty() && byte != escape) {
    pushToLibrary(std::string_view(&byte, 1));
    return;
  }
  held_.push_back(byte);
  switch (matchHeld()) {
    case Match::prefix:
      return;
    case Match::whole:
      acceptHeld();
      return;
    case Match::none:
      held_.pop_back();
      releaseHeld();
      take(byte);  // the byte that did not fit may start a sequence of its own
      return;
  }
}

KeyDecoder::Match KeyDecoder::matchHeld() const {
  const std::string_view held = held_;
  if (held.size() <= linuxFunctionIntro.size()) {
    if (linuxFunctionIntro.starts_with(held)) return Match::prefix;
  } else if (held.size() == 4 && held.starts_with(linuxFunctionIntro) && held[3] >= 'A' &&
             held[3] <= 'E') {
    return Match::whole;
  }
  bool whole = false;
  if (expectingReport_ && isPositionReportPrefix(held, whole)) {
    return whole ? Match::whole : Match::prefix;
  }
  return Match::none;
}

void KeyDecoder::acceptHeld() {
  drainLibrary(true);  // what came before the sequence goes first, in order
  if (held_.back() == 'R') {
    ready_.push_back(positionOf(held_));
    expectingReport_ = false;
  } else {
    ready_.push_back(Key::extended(scancodes::f1 + (held_.back() - 'A')));
  }
  held_.clear();
}

void KeyDecoder::releaseHeld() {
  const std::string held = std::move(held_);
  held_.clear();
  pushToLibrary(held);
}

void KeyDecoder::pushToLibrary(std::string_view bytes) {
  while (!bytes.empty()) {
    if (termkey_get_buffer_remaining(termkey_) == 0) drainLibrary(false);
    if (termkey_get_buffer_remaining(termkey_) == 0) drainLibrary(true);
    const std::size_t taken = termkey_push_bytes(termkey_, bytes.data(), bytes.size());
    bytes.remove_prefix(taken);
  }
}

void KeyDecoder::drainLibrary(bool force) {
  TermKeyKey key;
  for (;;) {
    const TermKeyResult result =
        force ? termkey_getkey_force(termkey_, &key) : termkey_getkey(termkey_, &key);
    if (result != TERMKEY_RES_KEY) {
      libraryWaiting_ = result == TERMKEY_RES_AGAIN;
      return;
    }
    if (const auto pcKey = pcKeyOf(key)) ready_.push_back(*pcKey);
  }
}
