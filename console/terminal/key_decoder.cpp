#include "console/terminal/key_decoder.h"

#include <termkey.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/terminal/pc_key_table.h"

namespace {
using Step = SequenceFilter::Step;
constexpr char escape = '\x1b';
constexpr char eightBitCsi = '\x9b';

/// The terminfo key strings worth taking, so that a key reads the same on every terminal:
/// - not F13 and above: terminfo names so what Shift and Ctrl with F1 to F12 send on xterm;
///   left out, the ANSI rules read them as modified F1 to F12;
/// - not single bytes (the Linux console calls Ctrl-Z "suspend"): those are Ctrl-letters;
/// - not the mouse: no mouse reporting is ever asked for, and a stray report is dropped.
/// `data` collects the strings taken.
const char* keepKeyString(const char* name, const char* value, void* data) {
  if (std::strncmp(name, "key_f", 5) == 0 && std::atoi(name + 5) >= 13) return nullptr;
  if (!value || value == reinterpret_cast<const char*>(-1)) return value;  // absent
  if (value[0] != '\0' && value[1] == '\0') return nullptr;
  if (std::strcmp(name, "key_mouse") == 0) return nullptr;
  if (std::strncmp(name, "key_", 4) == 0)
    static_cast<std::vector<std::string>*>(data)->push_back(value);
  return value;
}

/// Whether the escape grammar is still waiting for more when `keyString` ends.
bool outrunsGrammar(std::string_view keyString) {
  if (keyString.empty() || !SequenceFilter::isIntroducer(keyString[0])) return false;
  SequenceFilter filter;
  filter.begin(keyString[0]);
  Step step = Step::more;
  for (const char c : keyString.substr(1)) {
    if (step != Step::more) return false;
    step = filter.add(c);
  }
  return step == Step::more;
}

/// Of the terminal's key strings, those the grammar would hold on past their end and that
/// start no longer key string.
std::vector<std::string> unendedAmong(const std::vector<std::string>& keyStrings) {
  std::vector<std::string> unended;
  for (const std::string& s : keyStrings) {
    const auto extends = [&s](const std::string& t) {
      return t.size() > s.size() && t.starts_with(s);
    };
    if (outrunsGrammar(s) && std::none_of(keyStrings.begin(), keyStrings.end(), extends)) {
      unended.push_back(s);
    }
  }
  return unended;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

/// Skips 1 to 4 digits at `at`; false when there are none.
bool skipNumber(std::string_view s, std::size_t& at) {
  const std::size_t start = at;
  while (at < s.size() && at - start < 4 && isDigit(s[at])) ++at;
  return at > start;
}

/// Whether `body`, the bytes after ESC [, is row ; column R (CPR: cursor position report).
bool isPositionReport(std::string_view body) {
  std::size_t at = 0;
  if (!skipNumber(body, at) || at >= body.size() || body[at++] != ';') return false;
  return skipNumber(body, at) && body.substr(at) == "R";
}

/// The row and column of a report's body row ; column R.
CellPosition positionOf(std::string_view body) {
  const std::string text(body);
  const int row = std::atoi(text.c_str());
  const int column = std::atoi(text.c_str() + text.find(';') + 1);
  return CellPosition{Row(row), Column(column)};
}

/// The bytes of a control sequence after its introducer (ESC [ or the 8-bit CSI); empty for
/// other sequences.
std::string_view csiBody(std::string_view held) {
  if (!held.empty() && held[0] == eightBitCsi) return held.substr(1);
  if (held.starts_with("\x1b[")) return held.substr(2);
  return {};
}

/// The continuation bytes a UTF-8 lead byte asks for (as libtermkey reads it); 0 for others.
int continuationsAfter(unsigned char lead) {
  struct LeadRange {
    unsigned char first, last;
    int continuations;
  };
  constexpr LeadRange leads[] = {
      {0xC0, 0xDF, 1}, {0xE0, 0xEF, 2}, {0xF0, 0xF7, 3}, {0xF8, 0xFB, 4}, {0xFC, 0xFD, 5}};
  for (const LeadRange& range : leads) {
    if (lead >= range.first && lead <= range.last) return range.continuations;
  }
  return 0;
}
}  // namespace

KeyDecoder::KeyDecoder(const char* term, std::string_view codeset)
    : host_(codeset), utf8_(host_.isUtf8()) {
  const int flags = (utf8_ ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW) | TERMKEY_FLAG_NOTERMIOS |
                    TERMKEY_FLAG_CTRLC | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART;
  termkey_ = termkey_new_abstract(term ? term : "", flags);
  if (!termkey_) throw std::bad_alloc();
  // The hook must be in place before the terminfo strings are loaded, at the start.
  termkey_hook_terminfo_getstr(termkey_, keepKeyString, &unendedKeyStrings_);
  termkey_start(termkey_);
  unendedKeyStrings_ = unendedAmong(unendedKeyStrings_);
  // DEL (127) is the Backspace key on most terminals; Ctrl-H (8) reads as Backspace anyway.
  termkey_set_canonflags(termkey_, termkey_get_canonflags(termkey_) | TERMKEY_CANON_DELBS);
}

KeyDecoder::~KeyDecoder() {
  termkey_destroy(termkey_);
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  lastByte_ = now;
  for (const char byte : bytes) take(byte);
}

std::optional<TerminalInput> KeyDecoder::next(Clock::time_point now) {
  const auto due = deadline();
  if (ready_.empty() && due && now >= *due) {
    while (!held_.empty()) releaseHeld();  // what it gives back may start another sequence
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

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::escapeHeldSince() const {
  if (held_.empty()) return std::nullopt;
  return heldSince_;
}

void KeyDecoder::take(char byte) {
  if (held_.empty()) {
    if (opensSequence(byte, false)) return hold(byte);
    // libtermkey reads the bytes of an 8-bit set as Latin-1 and 128 to 159 as C1 controls.
    if (!utf8_ && static_cast<unsigned char>(byte) >= 0x80) return pushHostByte(byte);
    return pushToLibrary(std::string_view(&byte, 1));
  }
  if (held_.size() == 1 && held_[0] == escape && opensSequence(byte, true)) {
    // ESC before a sequence is Alt with it; before that, a third ESC stands alone.
    if (metaEscape_) pushAlone(escape);
    metaEscape_ = true;
    held_.clear();
    return hold(byte);
  }
  addToHeld(byte);
}

bool KeyDecoder::opensSequence(char byte, bool afterEscape) const {
  if (!SequenceFilter::isIntroducer(byte)) return false;
  // In UTF-8 the 8-bit CSI and SS3 are continuation bytes, but libtermkey takes them as
  // introducers where a character would begin.
  return byte == escape || !utf8_ || afterEscape || utf8Continuations_ == 0;
}

void KeyDecoder::hold(char byte) {
  if (held_.empty() && !metaEscape_) heldSince_ = lastByte_;
  held_.push_back(byte);
  filter_.begin(byte);
}

void KeyDecoder::addToHeld(char byte) {
  const Step step = filter_.add(byte);
  if (step == Step::broken) {
    endBrokenHeld();
    take(byte);  // the byte that did not fit may start a sequence of its own
    return;
  }
  if (held_.size() < SequenceFilter::maxLength) held_.push_back(byte);
  switch (step) {
    case Step::more:
      if (isUnendedKeyString()) passHeld();
      return;
    case Step::whole:
      acceptHeld();
      return;
    case Step::unknown:
    case Step::broken:
      clearHeld();  // escape sequences the decoder does not know are dropped whole
      return;
  }
}

bool KeyDecoder::isUnendedKeyString() const {
  return std::find(unendedKeyStrings_.begin(), unendedKeyStrings_.end(), held_) !=
         unendedKeyStrings_.end();
}

std::optional<TerminalInput> KeyDecoder::ownInput() const {
  const std::string_view body = csiBody(held_);
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E, which the ANSI rules do not know.
  if (body.size() == 2 && body[0] == '[') return Key::extended(scancodes::f1 + (body[1] - 'A'));
  if (expectingReport_ && isPositionReport(body)) return positionOf(body);
  return std::nullopt;
}

void KeyDecoder::acceptHeld() {
  const std::optional<TerminalInput> own = ownInput();
  if (!own) return passHeld();
  if (metaEscape_) pushAlone(escape);
  drainLibrary(true);  // what came before the sequence goes first, in order
  if (std::holds_alternative<CellPosition>(*own)) expectingReport_ = false;
  ready_.push_back(*own);
  clearHeld();
}

void KeyDecoder::passHeld() {
  const std::string whole = (metaEscape_ ? std::string(1, escape) : std::string()) + held_;
  clearHeld();
  pushToLibrary(whole);
}

void KeyDecoder::releaseHeld() {
  if (filter_.faulty()) return clearHeld();  // known already not to be keys
  // The introducer and the byte after it go as one key (Alt with that byte); the rest is
  // taken afresh.
  const std::size_t lead = held_[0] == escape ? 2 : 1;
  const std::string first =
      (metaEscape_ ? std::string(1, escape) : std::string()) + held_.substr(0, lead);
  const std::string rest = held_.size() > lead ? held_.substr(lead) : std::string();
  clearHeld();
  pushToLibrary(first);
  drainLibrary(true);
  for (const char byte : rest) take(byte);
}

void KeyDecoder::endBrokenHeld() {
  // A control byte or a new sequence inside a sequence cuts it off: once past its
  // introduction it is dropped; a bare ESC [ or ESC O is Alt with [ or O.
  if (held_.size() > 2 || (held_.size() > 1 && held_[0] != escape)) return clearHeld();
  releaseHeld();
}

void KeyDecoder::clearHeld() {
  held_.clear();
  metaEscape_ = false;
}

void KeyDecoder::pushAlone(char byte) {
  pushToLibrary(std::string_view(&byte, 1));
  drainLibrary(true);
}

void KeyDecoder::pushHostByte(char byte) {
  const HostCharacter character = host_.firstCharacter(std::string_view(&byte, 1));
  ready_.push_back(character.code ? Key::character(*character.code) : Key::refused());
}

void KeyDecoder::pushToLibrary(std::string_view bytes) {
  // Once the start of its bytes passes the middle of its buffer, libtermkey slides them down
  // by half, even in its nested reading of an ESC-prefixed key; coming back out it steps the
  // start back once per ESC, below zero, and a look-ahead that eats nothing leaves it there
  // for the next push to copy from before the buffer. Kept a quarter full at most, the start
  // never reaches the middle.
  const std::size_t size = termkey_get_buffer_size(termkey_);
  const std::size_t held = size - termkey_get_buffer_remaining(termkey_);
  if (held + bytes.size() > size / 4) drainLibrary(true);
  termkey_push_bytes(termkey_, bytes.data(), bytes.size());
  for (const char byte : bytes) noteUtf8(byte);
  drainLibrary(false);
}

void KeyDecoder::noteUtf8(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (utf8Continuations_ > 0 && c >= 0x80 && c < 0xC0) {
    --utf8Continuations_;
  } else {
    utf8Continuations_ = continuationsAfter(c);
  }
}

void KeyDecoder::drainLibrary(bool force) {
  TermKeyKey key;
  for (;;) {
    const TermKeyResult result =
        force ? termkey_getkey_force(termkey_, &key) : termkey_getkey(termkey_, &key);
    if (result != TERMKEY_RES_KEY) {
      libraryWaiting_ = result == TERMKEY_RES_AGAIN;
      if (force) utf8Continuations_ = 0;  // forced, libtermkey gives up a partial character
      return;
    }
    if (const auto pcKey = pcKeyOf(key)) ready_.push_back(*pcKey);
  }
}
