#pragma once
// Fuzz target: any key sequence typed on the answer line, first into editors on a bare screen
// (checking the answer, the editing position, the echo and the cursor after every key), then
// through askAnswer on a console until the keys run out and Ctrl-Break ends it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "../support/test_console.h"
#include "console/answer_line.h"
#include "console/break_request.h"
#include "console/console.h"
#include "console/screen.h"
#include "fuzz_support.h"

namespace answer_line {

/// The next key of the input: a zero byte and the byte behind it are an extended key (its
/// scan code), any other byte is that character key.
inline Key nextKey(FuzzInput& in) {
  const std::uint8_t code = in.byte();
  return code == 0 ? Key::extended(in.byte()) : Key::character(code);
}

/// Where an editor's answer began and how the screen had scrolled then.
struct EchoStart {
  int row;
  int column;
  std::uint64_t scrolls;

  explicit EchoStart(const Screen& screen)
      : row(screen.row().value), column(screen.column().value), scrolls(screen.scrollCount()) {}

  /// The screen place of the answer's character `index` now: the first row stays on the
  /// status row or moves up with the scrolls; the rows after it follow row 24 down.
  FUZZ_CHECKER CellPosition placeOf(std::size_t index, const Screen& screen) const {
    const auto scrolled = static_cast<int>(screen.scrollCount() - scrolls);
    const auto offset = static_cast<std::size_t>(column - 1) + index;
    const int line = static_cast<int>(offset / Screen::columns);
    const int firstRow = row <= Screen::scrollRows ? row - scrolled : row;
    const int laterRow = std::min(row, Screen::scrollRows) + line - scrolled;
    return CellPosition{Row(line == 0 ? firstRow : laterRow),
                        Column(static_cast<int>(offset % Screen::columns) + 1)};
  }
};

/// The echo shows the answer, and blanks where a longer echo stood, wherever still on screen.
FUZZ_CHECKER inline void checkEcho(const Screen& screen, const AnswerEditor& editor,
                                   const EchoStart& start, std::size_t longest) {
  const std::string& answer = editor.answer();
  for (std::size_t i = 0; i < longest; ++i) {
    const CellPosition place = start.placeOf(i, screen);
    if (place.row.value < 1) continue;  // scrolled off the top
    const auto shown = screen.cell(place.row, place.column).code;
    const auto expected = static_cast<std::uint8_t>(i < answer.size() ? answer[i] : ' ');
    require(shown == expected, "the echo differs from the answer", i);
  }
}

FUZZ_CHECKER inline void checkEditor(const Screen& screen, const AnswerEditor& editor,
                                     const EchoStart& start, std::size_t longest) {
  require(editor.answer().size() <= AnswerEditor::maxLength, "answer past 255 characters");
  require(editor.editPosition() <= editor.answer().size(), "editing position past the end");
  require(editor.answer().find('\0') == std::string::npos, "a zero code in the answer");
  require(screen.row().value >= 1 && screen.row().value <= Screen::rows, "cursor row off");
  require(screen.column().value >= 1 && screen.column().value <= Screen::columns,
          "cursor column off the screen or in the pending wrap");
  require(
      start.placeOf(editor.editPosition(), screen) == CellPosition{screen.row(), screen.column()},
      "cursor not at the editing position");
  checkEcho(screen, editor, start, longest);
}

/// Types the keys into editors on a bare screen; a new answer begins after Enter or a break.
inline void editOnScreen(std::string_view bytes) {
  FuzzInput in(bytes);
  Screen screen;
  screen.moveCursor(Row(1 + in.byte() % Screen::rows), Column(1 + in.byte() % Screen::columns));
  std::optional<AnswerEditor> editor(std::in_place, screen);
  std::optional<EchoStart> start(std::in_place, screen);
  std::size_t longest = 0;
  while (!in.empty()) {
    const AnswerEditor::Outcome outcome = editor->feed(nextKey(in));
    if (outcome != AnswerEditor::Outcome::editing) {
      editor.emplace(screen);
      start.emplace(screen);
      longest = 0;
      continue;
    }
    longest = std::max(longest, editor->answer().size());
    checkEditor(screen, *editor, *start, longest);
  }
}

/// The script's keys, then Ctrl-Break for every further wait.
class KeysThenBreak : public KeySource {
 public:
  explicit KeysThenBreak(std::string_view bytes) {
    FuzzInput in(bytes);
    while (!in.empty()) keys_.push_back(nextKey(in));
  }
  std::optional<Key> pollKey() override {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  Key waitKey() override { return pollKey().value_or(Key::ctrlBreak()); }

 private:
  std::deque<Key> keys_;
};

/// Answers questions with the keys until a break; every value is at most 255 characters.
inline void askOnConsole(std::string_view bytes) {
  SilentDisplay display;
  KeysThenBreak keys(bytes);
  Console console(display, keys);
  try {
    for (;;) {
      const Text value = askAnswer(console, "Answer ");
      require(value.size() <= AnswerEditor::maxLength, "a value past 255 characters");
      const CellPosition cursor = console.screen().visibleCursor();
      require(cursor.row.value >= 1 && cursor.row.value <= Screen::rows &&
                  cursor.column.value >= 1 && cursor.column.value <= Screen::columns,
              "cursor off the screen after an answer");
    }
  } catch (const BreakRequest&) {
  }
}

inline void run(std::string_view bytes) {
  editOnScreen(bytes);
  askOnConsole(bytes.substr(std::min<std::size_t>(2, bytes.size())));
}

}  // namespace answer_line
