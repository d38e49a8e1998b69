#pragma once
// The text console the program writes to and reads from: the screen model, the display
// that shows it and the source of keys, joined behind the operations the program calls.

#include <cstdint>
#include <string_view>

#include "console/display.h"
#include "console/key.h"
#include "console/key_source.h"
#include "console/screen.h"

class Console {
 public:
  Console(Display& display, KeySource& keys) : display_(display), keys_(keys) {}

  /// Takes over the console: the cursor position comes from the display (row 25 scrolls).
  void startConsole();
  void clearScreen() {
    display_.beforeClear(screen_);
    screen_.clearScreen();
  }
  void setColour(Colour colour) { screen_.setColour(colour); }
  void moveCursor(Row row, Column column) { screen_.moveCursor(row, column); }
  void writeText(std::string_view text) { screen_.writeText(text); }
  void writeNumber(std::int16_t value) { screen_.writeNumber(value); }
  void endLine() { screen_.endLine(); }
  void advanceToColumn(int n) { screen_.advanceToColumn(n); }

  /// The next waiting key as a KeyEvent ("" when none); Ctrl-Break is dropped; never waits.
  KeyEvent pollKey();
  /// Drops every key typed so far (after bringing the display up to date when due).
  void discardKeys();
  /// Waits for one key with the screen brought up to date first (the answer line).
  Key waitKey();
  /// Drops every typed-ahead key without drawing (the display is released for a report).
  void discardKeysQuietly() { keys_.discardKeys(); }
  /// Waits for one key without drawing, so that plain text on standard output stays.
  Key waitKeyQuietly() { return keys_.waitKey(); }
  /// Shows the cursor at the model's cursor for a child program that shares the console.
  void handOverConsole();
  /// Takes the cursor position the child left as the model's own and hides the cursor.
  void takeBackConsole();
  /// Brings the display fully up to date (before a report or the end).
  void flush() { display_.present(screen_, Urgency::now); }

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Display& display() { return display_; }

 private:
  Screen screen_;
  Display& display_;
  KeySource& keys_;
};
