#pragma once
// The text console the program writes to and reads from: the screen model, the display
// that shows it and the source of keys, joined behind the operations the program calls.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "console/display.h"
#include "console/key.h"
#include "console/key_source.h"
#include "console/screen.h"

/// Work a caller has done without putting it on the screen yet, because nobody could see the
/// screen meanwhile; the console asks for it whenever a look needs a true screen.
class LateRows {
 public:
  /// Puts everything held back on the screen.
  virtual void showLate() = 0;

 protected:
  ~LateRows() = default;
};

class Console {
 public:
  Console(Display& display, KeySource& keys)
      : display_(display),
        keys_(keys),
        batchesPolls_(keys.pollsMayBeBatched()),
        mostPollsPerLook_(keys.keysOnlyAtQuestions() ? mostPollsPerLookOfAScript
                                                     : mostPollsPerLook) {
    screen_.setRowSink(display.rowSink());
  }

  /// Takes over the console: the cursor position comes from the display (row 25 scrolls).
  /// Called again for the next source: nothing to do, unless a report had the display,
  /// which is then reclaimed and asked for the cursor anew.
  void startConsole();
  void clearScreen() {
    display_.beforeClear(screen_);
    screen_.clearScreen();
  }
  void setColour(Colour colour) { screen_.setColour(colour); }
  void moveCursor(Row row, Column column) { screen_.moveCursor(row, column); }
  void writeText(std::string_view text) { screen_.writeText(text); }
  /// Writes UTF-8 `text` as one item, measured in columns (Screen::writeUtf8Text).
  void writeUtf8Text(std::string_view text) { screen_.writeUtf8Text(text); }
  void writeGlyphs(std::uint8_t code, std::size_t count) { screen_.writeGlyphs(code, count); }
  void writeNumber(std::int16_t value) { screen_.writeNumber(value); }
  void endLine() { screen_.endLine(); }
  void advanceToColumn(int n) { screen_.advanceToColumn(n); }
  void scrollUnseen(std::uint64_t rows, std::string_view texts = {}) {
    screen_.scrollUnseen(rows, texts);
  }

  /// The next waiting key as a KeyEvent ("" when none), Ctrl-Break as character 0 and scan
  /// code 0; never waits.
  KeyEvent pollKey() {
    if (batchesPolls_ && ++pollsSkipped_ < pollsPerLook_) return KeyEvent();
    return lookForKey();
  }
  /// As pollKey, looking at the display and the keys now whatever the batching (a last look
  /// at the end of a reading).
  KeyEvent pollKeyNow() { return lookForKey(); }
  /// Whether a poll has given Ctrl-C or Ctrl-Break since the last call.
  bool takeBreakPolled() { return std::exchange(breakPolled_, false); }
  /// How many of the next pollKey calls will not look at the display and the keys (0: the
  /// next one looks).
  int pollsBeforeLook() const { return batchesPolls_ ? pollsPerLook_ - pollsSkipped_ - 1 : 0; }
  /// While `late` is set, a look that draws a frame, finds a key or meets an end of the run
  /// first has it show what it held back (nullptr: nothing is held back).
  void setLateRows(LateRows* late) { late_ = late; }
  /// Drops every key typed so far (after bringing the display up to date when due).
  void discardKeys();
  /// Waits for one key with the screen brought up to date first (the answer line).
  Key waitKey();
  /// Drops every typed-ahead key without drawing (the display is released for a report).
  void discardKeysQuietly() { keys_.discardKeys(); }
  /// Waits for one key without drawing, so that plain text on standard output stays.
  Key waitKeyQuietly() { return keys_.waitKey(); }
  /// The keys of the answer given ahead for the question `prompt`, if any (taken once).
  std::optional<std::vector<Key>> givenAnswer(std::string_view prompt) {
    return keys_.givenAnswer(prompt);
  }
  /// Tells the keys that the question `prompt` refused its answer with `message`.
  void answerRefused(std::string_view prompt, std::string_view message) {
    keys_.answerRefused(prompt, message);
  }
  /// Tells the keys that the question `prompt` took `value` (code page 437).
  void answerTaken(std::string_view prompt, std::string_view value) {
    keys_.answerTaken(prompt, value);
  }
  /// Shows the cursor at the model's cursor for a child program that shares the console.
  void handOverConsole();
  /// Takes the cursor position the child left as the model's own and hides the cursor.
  void takeBackConsole();
  /// Brings the display fully up to date (before a report or the end).
  void flush() { display_.presentLast(screen_); }
  /// The last frame, then the display prepared for plain text on standard output (the error
  /// report, the key prompt); once: drawing again would move the cursor back over that text.
  void releaseForReport();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Display& display() { return display_; }

 private:
  using Clock = std::chrono::steady_clock;
  /// With a key source that allows it, pollKey asks the display and the keys on every
  /// pollsPerLook_-th call only, and always on the first call after a wait. Processing asks
  /// once per line and asking costs more than a fast line, so while lines come fast the
  /// calls between two looks grow up to mostPollsPerLook (a key then waits microseconds
  /// longer); when a look finds more than lookInterval gone since the one before (slow
  /// lines: a slow printer), every call looks. Keys that come only at questions (a script)
  /// leave the looks to the signals alone: they grow up to mostPollsPerLookOfAScript.
  static constexpr int mostPollsPerLook = 64;
  static constexpr int mostPollsPerLookOfAScript = 512;
  static constexpr std::chrono::microseconds lookInterval{500};
  void paceLooks();
  /// pollKey's look: the display brought up to date when due, then the next waiting key.
  KeyEvent lookForKey();
  /// The next key, if any; Ctrl-C and Ctrl-Break noted for takeBreakPolled.
  std::optional<Key> nextKey();
  void showLate() {
    if (late_) late_->showLate();
  }

  Screen screen_;
  Display& display_;
  KeySource& keys_;
  bool batchesPolls_;
  int mostPollsPerLook_;
  int pollsPerLook_ = 1;
  int pollsSkipped_ = 0;
  bool breakPolled_ = false;  ///< a poll gave Ctrl-C or Ctrl-Break
  Clock::time_point lastLook_{};
  bool released_ = false;  ///< plain text follows the last frame
  bool started_ = false;   ///< startConsole has placed the model's cursor
  LateRows* late_ = nullptr;
};
