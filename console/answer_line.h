#pragma once
// The answer line: a question's prompt with "? ", one edited line of up to 255 characters,
// and the value taken from it.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/key.h"
#include "text/text.h"

class Console;
class Screen;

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
  Screen& screen_;
  std::string answer_;
  std::size_t editPosition_ = 0;
  bool insertMode_ = false;
  // Screen position of the answer's first character; it moves up when the echo scrolls.
  int startRow_ = 0;
  int startColumn_ = 0;
};

enum class AnswerValue { accepted, refused };

/// The value of a typed answer: quoted or up to the first comma, trailing spaces removed;
/// refused when anything but spaces follows the value.
AnswerValue answerValue(std::string_view answer, std::string& value);

/// Asks `prompt` + "? " and returns the answer's value; "Redo from start" and the question
/// again for a refused answer; throws BreakRequest after writing "*Break*" on Ctrl-C.
Text askAnswer(Console& console, std::string_view prompt);
