#include "console/answer_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "console/break_request.h"
#include "console/console.h"
#include "console/screen.h"

enum class AnswerKeyAction : std::uint8_t {
  character,     // enters the key's own code
  accept,        // Enter
  backspace,     // deletes before the editing position (at 0, the first character)
  deleteHere,    // Del
  erase,         // Esc: the whole answer
  left,          //
  right,         // at the end of the answer it enters a space
  home,          //
  end,           //
  deleteToEnd,   // Ctrl-End
  wordLeft,      // Ctrl-Left
  wordRight,     // Ctrl-Right
  toggleInsert,  // Ins
  tab,           // spaces to the next multiple of 8
  breakOff,      // Ctrl-C, Ctrl-Break
  nothing,       // function keys F1 to F12, Ctrl-T
  cancelInsert,  // Ctrl-J: nothing but switching insert mode off
  bell,          // any other key
};

namespace {

using Action = AnswerKeyAction;

constexpr int tabWidth = 8;

// The character keys below 32, by code: Ctrl-A to Ctrl-Z, Esc and Ctrl-\ to Ctrl-_.
constexpr std::array<Action, 32> controlKeyActions = {
    Action::bell,      Action::character,   Action::wordLeft,     Action::breakOff,
    Action::character, Action::deleteToEnd, Action::wordRight,    Action::bell,
    Action::backspace, Action::tab,         Action::cancelInsert, Action::home,
    Action::bell,      Action::accept,      Action::end,          Action::character,
    Action::character, Action::character,   Action::toggleInsert, Action::character,
    Action::nothing,   Action::erase,       Action::character,    Action::character,
    Action::character, Action::character,   Action::character,    Action::erase,
    Action::right,     Action::left,        Action::bell,         Action::bell,
};

struct ScanAction {
  std::uint8_t scan;
  Action action;
};

// The extended keys with an action; every other extended key rings the bell.
constexpr ScanAction scanActions[] = {
    {0, Action::breakOff},  // Ctrl-Break
    {scancodes::del, Action::deleteHere},
    {scancodes::left, Action::left},
    {scancodes::right, Action::right},
    {scancodes::home, Action::home},
    {scancodes::end, Action::end},
    {scancodes::ctrlEnd, Action::deleteToEnd},
    {scancodes::ctrlLeft, Action::wordLeft},
    {scancodes::ctrlRight, Action::wordRight},
    {scancodes::insert, Action::toggleInsert},
    {scancodes::f11, Action::nothing},
    {scancodes::f12, Action::nothing},
};

// The keys that switch insert mode off once they have acted.
constexpr Action insertEnding[] = {
    Action::erase,       Action::left,     Action::right,     Action::home,         Action::end,
    Action::deleteToEnd, Action::wordLeft, Action::wordRight, Action::cancelInsert,
};

Action actionOf(Key key) {
  if (!key.isExtended()) {
    return key.code < controlKeyActions.size() ? controlKeyActions[key.code] : Action::character;
  }
  if (key.scan >= scancodes::f1 && key.scan <= scancodes::f10) return Action::nothing;
  const auto* found = std::find_if(std::begin(scanActions), std::end(scanActions),
                                   [key](ScanAction entry) { return entry.scan == key.scan; });
  return found == std::end(scanActions) ? Action::bell : found->action;
}

bool endsInsert(Action action) {
  return std::find(std::begin(insertEnding), std::end(insertEnding), action) !=
         std::end(insertEnding);
}

bool isWordCharacter(char c) {
  return ascii::isLetter(c) || (c >= '0' && c <= '9');
}

// The start of the word before `position`, or 0.
std::size_t wordStartBefore(const std::string& text, std::size_t position) {
  while (position > 0 && !isWordCharacter(text[position - 1])) --position;
  while (position > 0 && isWordCharacter(text[position - 1])) --position;
  return position;
}

// The start of the next word after `position`, or the end of `text`.
std::size_t wordStartAfter(const std::string& text, std::size_t position) {
  while (position < text.size() && isWordCharacter(text[position])) ++position;
  while (position < text.size() && !isWordCharacter(text[position])) ++position;
  return position;
}

}  // namespace

AnswerEditor::AnswerEditor(Screen& screen)
    : screen_(screen),
      startRow_(screen.row().value),
      startColumn_(screen.column().value),
      nextRow_(std::min(startRow_, Screen::scrollRows) + 1),
      scrollsSeen_(screen.scrollCount()) {}

AnswerEditor::Outcome AnswerEditor::feed(Key key) {
  const Action action = actionOf(key);
  if (action == Action::breakOff) return Outcome::breakRequested;
  if (action == Action::accept) {
    screen_.endLine();
    return Outcome::accepted;
  }
  if (perform(action, key) && endsInsert(action)) insertMode_ = false;
  return Outcome::editing;
}

bool AnswerEditor::perform(Action action, Key key) {
  const std::size_t length = answer_.size();
  switch (action) {
    case Action::character:
      return enter(std::string(1, static_cast<char>(key.code)));
    case Action::tab:
      return enter(std::string(tabWidth - editPosition_ % tabWidth, ' '));
    case Action::right:
      if (editPosition_ == length) return enter(" ");
      moveTo(editPosition_ + 1);
      return true;
    case Action::backspace:
      // At position 0 the first character goes, if there is one.
      if (editPosition_ > 0) --editPosition_;
      if (editPosition_ < length) remove(editPosition_, 1);
      return true;
    case Action::deleteHere:
      if (editPosition_ < length) remove(editPosition_, 1);
      return true;
    case Action::deleteToEnd:
      remove(editPosition_, length - editPosition_);
      return true;
    case Action::erase:
      editPosition_ = 0;
      remove(0, length);
      return true;
    case Action::left:
      moveTo(editPosition_ > 0 ? editPosition_ - 1 : 0);
      return true;
    case Action::home:
      moveTo(0);
      return true;
    case Action::end:
      moveTo(length);
      return true;
    case Action::wordLeft:
      moveTo(wordStartBefore(answer_, editPosition_));
      return true;
    case Action::wordRight:
      moveTo(wordStartAfter(answer_, editPosition_));
      return true;
    case Action::toggleInsert:
      insertMode_ = !insertMode_;
      return true;
    case Action::bell:
      return refuse();
    case Action::accept:
    case Action::breakOff:
    case Action::nothing:
    case Action::cancelInsert:
      return true;
  }
  return true;
}

bool AnswerEditor::enter(std::string_view text) {
  const std::size_t oldLength = answer_.size();
  const std::size_t newLength =
      insertMode_ ? oldLength + text.size() : std::max(oldLength, editPosition_ + text.size());
  if (newLength > maxLength) return refuse();
  if (insertMode_) {
    answer_.insert(editPosition_, text);
  } else {
    answer_.replace(editPosition_, std::min(text.size(), oldLength - editPosition_), text);
  }
  const std::size_t from = editPosition_;
  editPosition_ += text.size();
  redraw(from, oldLength);
  return true;
}

void AnswerEditor::remove(std::size_t index, std::size_t count) {
  const std::size_t oldLength = answer_.size();
  answer_.erase(index, count);
  redraw(index, oldLength);
}

void AnswerEditor::moveTo(std::size_t position) {
  editPosition_ = position;
  placeCursor(editPosition_);
}

bool AnswerEditor::refuse() {
  screen_.putCharacter(7);  // BEL
  return false;
}

void AnswerEditor::redraw(std::size_t index, std::size_t oldLength) {
  std::string cells = answer_.substr(index);
  if (oldLength > answer_.size()) cells.append(oldLength - answer_.size(), ' ');
  echo(index, cells);
  placeCursor(editPosition_);
}

// Row piece by row piece, each from its own place: a piece never runs into the pending wrap,
// so rewriting an echo that began on the status row does not scroll the area again.
void AnswerEditor::echo(std::size_t index, std::string_view cells) {
  while (!cells.empty()) {
    placeCursor(index);
    const auto room = static_cast<std::size_t>(Screen::columns + 1 - placeOf(index).column.value);
    const std::size_t count = std::min(room, cells.size());
    screen_.putGlyphs(cells.substr(0, count));
    index += count;
    cells.remove_prefix(count);
  }
}

// The cursor goes to the character's place; a place below row 24 is first brought in by
// scrolling, as the echo would, so that the cursor never waits in the pending wrap.
void AnswerEditor::placeCursor(std::size_t index) {
  while (!onScreen(index)) {
    screen_.moveCursor(Row(Screen::scrollRows), Column(1));
    screen_.endLine();
    followScrolls();
  }
  const CellPosition place = placeOf(index);
  screen_.moveCursor(place.row, place.column);
}

int AnswerEditor::lineOf(std::size_t index) const {
  return static_cast<int>((static_cast<std::size_t>(startColumn_ - 1) + index) / Screen::columns);
}

bool AnswerEditor::onScreen(std::size_t index) const {
  return lineOf(index) == 0 || placeOf(index).row.value <= Screen::scrollRows;
}

CellPosition AnswerEditor::placeOf(std::size_t index) const {
  const int line = lineOf(index);
  const auto column = (static_cast<std::size_t>(startColumn_ - 1) + index) % Screen::columns;
  return CellPosition{Row(line == 0 ? startRow_ : nextRow_ + line - 1),
                      Column(static_cast<int>(column) + 1)};
}

// The status row never scrolls: an answer begun there keeps its first row.
void AnswerEditor::followScrolls() {
  const auto scrolls = static_cast<int>(screen_.scrollCount() - scrollsSeen_);
  scrollsSeen_ = screen_.scrollCount();
  nextRow_ -= scrolls;
  if (startRow_ <= Screen::scrollRows) startRow_ -= scrolls;
}

AnswerValue answerValue(std::string_view answer, std::string& value) {
  const std::size_t first = answer.find_first_not_of(' ');
  std::string_view rest = first == std::string_view::npos ? "" : answer.substr(first);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    const std::size_t close = rest.find('"');
    value = rest.substr(0, close);
    rest = close == std::string_view::npos ? "" : rest.substr(close + 1);
  } else {
    const std::size_t comma = rest.find(',');
    std::string_view taken = rest.substr(0, comma);
    taken = taken.substr(0, taken.find_last_not_of(' ') + 1);
    value = taken;
    rest = comma == std::string_view::npos ? "" : rest.substr(comma);
  }
  return rest.find_first_not_of(' ') == std::string_view::npos ? AnswerValue::accepted
                                                               : AnswerValue::refused;
}

namespace {

// The prompt goes out without the item rule; an answer that would begin in the pending wrap
// begins in column 1 of the next row instead.
void writePrompt(Screen& screen, std::string_view prompt) {
  screen.putText(prompt);
  screen.putText("? ");
  if (screen.column().value <= Screen::columns) return;
  screen.putCharacter(' ');
  screen.moveCursor(screen.row(), Column(screen.column().value - 1));
}

// Feeds keys to `editor` until Enter or a break, showing the cursor only while waiting.
AnswerEditor::Outcome editAnswer(Console& console, AnswerEditor& editor) {
  Screen& screen = console.screen();
  for (;;) {
    screen.setCursorShape(editor.insertMode() ? CursorShape::lowerHalf : CursorShape::underline);
    const Key key = console.waitKey();
    screen.setCursorShape(CursorShape::hidden);
    const AnswerEditor::Outcome outcome = editor.feed(key);
    if (outcome != AnswerEditor::Outcome::editing) return outcome;
  }
}

// Feeds the keys of an answer given ahead, then Enter, to `editor`: it shows as if typed.
AnswerEditor::Outcome enterGiven(AnswerEditor& editor, const std::vector<Key>& keys) {
  for (const Key key : keys) {
    const AnswerEditor::Outcome outcome = editor.feed(key);
    if (outcome != AnswerEditor::Outcome::editing) return outcome;
  }
  return editor.feed(Key::character(keycodes::enter));
}

[[noreturn]] void breakOff(Console& console) {
  console.discardKeys();
  console.screen().putText("*Break*");
  throw BreakRequest();
}

}  // namespace

Text askAnswer(Console& console, std::string_view prompt) {
  Screen& screen = console.screen();
  for (;;) {
    writePrompt(screen, prompt);
    AnswerEditor editor(screen);
    const std::optional<std::vector<Key>> given = console.givenAnswer(prompt);
    const AnswerEditor::Outcome outcome =
        given ? enterGiven(editor, *given) : editAnswer(console, editor);
    if (outcome == AnswerEditor::Outcome::breakRequested) breakOff(console);
    std::string value;
    if (answerValue(editor.answer(), value) == AnswerValue::accepted) {
      console.answerTaken(prompt, value);
      return Text(value);
    }
    constexpr std::string_view redo = "Redo from start";
    screen.endLine();
    screen.writeText(redo);
    screen.endLine();
    console.answerRefused(prompt, redo);
  }
}
