#include "console/console.h"

void Console::startConsole() {
  // Without an answer from the terminal the model starts at the top-left corner.
  screen_.adoptCursor(display_.cursorPosition().value_or(CellPosition{Row(1), Column(1)}));
}

KeyEvent Console::pollKey() {
  display_.present(screen_, Urgency::whenDue);
  while (auto key = keys_.pollKey()) {
    if (!key->isCtrlBreak()) return toKeyEvent(*key);
  }
  return KeyEvent();
}

void Console::discardKeys() {
  display_.present(screen_, Urgency::whenDue);
  keys_.discardKeys();
}

Key Console::waitKey() {
  display_.present(screen_, Urgency::now);
  return keys_.waitKey();
}

void Console::handOverConsole() {
  screen_.setCursorShape(CursorShape::underline);
  display_.handOver(screen_);
}

void Console::takeBackConsole() {
  display_.takeBack();
  screen_.setCursorShape(CursorShape::hidden);
  if (auto position = display_.cursorPosition()) screen_.adoptCursor(*position);
  display_.present(screen_, Urgency::now);
}
