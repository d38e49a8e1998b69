#pragma once
// The answer line: a question's prompt with "? ", one edited line of up to 255 characters,
// and the value taken from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key.h"
#include "console/screen_types.h"
#include "base/bounded_text.h"

class Console;
class Screen;

/// What a key does on the answer line (the key table lives with the editor).
enum class AnswerKeyAction : std::uint8_t;

/// The editing of one answer, fed one key at a time; it echoes on the screen it is given.
class AnswerEditor {
 public:
  static constexpr std::size_t maxLength = 255;

  enum class Outcome { editing, accepted, breakRequested };

  /// Starts an answer at the screen's cursor (which stands right after the "? ").
  explicit AnswerEditor(Screen& screen);

  /// Acts on one key: edits, moves, accepts with Enter, or asks for a break.
  Outcome feed(Key key);

  const std::string& answer() const { return answer_; }
  std::size_t editPosition() const { return editPosition_; }
  bool insertMode() const { return insertMode_; }

 private:
  /// Applies `action` of `key`; false when the key was refused with the bell.
  bool perform(AnswerKeyAction action, Key key);
  /// Enters `text` at the editing position, inserting or overwriting; refused past maxLength.
  bool enter(std::string_view text);
  /// Deletes `count` characters from `index` on.
  void remove(std::size_t index, std::size_t count);
  void moveTo(std::size_t position);
  bool refuse();

  /// Echoes the answer from `index` on, blanks what is left of an echo `oldLength` long, and
  /// puts the cursor at the editing position.
  void redraw(std::size_t index, std::size_t oldLength);
  /// Writes `cells` as glyphs at the places of the answer's characters from `index` on.
  void echo(std::size_t index, std::string_view cells);
  void placeCursor(std::size_t index);
  /// Where the answer's character `index` shows, by the echo's wrapping.
  CellPosition placeOf(std::size_t index) const;
  /// The echo's screen row, counted from 0, that holds the answer's character `index`.
  int lineOf(std::size_t index) const;
  /// Whether the place of the answer's character `index` has come onto the screen yet.
  bool onScreen(std::size_t index) const;
  /// Moves the echo's rows up by the scrolls the screen made since last looked at.
  void followScrolls();

  Screen& screen_;
  std::string answer_;
  std::size_t editPosition_ = 0;
  bool insertMode_ = false;
  // Screen position of the answer's first character; it moves up when the echo scrolls.
  int startRow_ = 0;
  int startColumn_ = 0;
  // Row of the echo's second screen row; one past row 24 until the echo reaches it.
  int nextRow_ = 0;
  std::uint64_t scrollsSeen_ = 0;
};

enum class AnswerValue { accepted, refused };

/// The value of a typed answer: quoted or up to the first comma, trailing spaces removed;
/// refused when anything but spaces follows the value.
AnswerValue answerValue(std::string_view answer, std::string& value);

/// Asks `prompt` + "? " and returns the answer's value; "Redo from start" and the question
/// again for a refused answer; throws BreakRequest after writing "*Break*" on Ctrl-C. An
/// answer given ahead for `prompt` (KeySource::givenAnswer) is entered as if typed.
Text askAnswer(Console& console, std::string_view prompt);
