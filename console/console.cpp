#include "console/console.h"

#include <algorithm>

void Console::startConsole() {
  // A later source's run goes on from the screen the last one left; after a report, whose
  // text moved the cursor, the display is the console's again and the cursor is asked for.
  if (started_ && !released_) return;
  if (released_) display_.reclaim(screen_);
  started_ = true;
  released_ = false;
  // Without an answer from the terminal the model starts at the top-left corner.
  screen_.adoptCursor(display_.cursorPosition().value_or(CellPosition{Row(1), Column(1)}));
}

void Console::paceLooks() {
  const Clock::time_point now = Clock::now();
  const bool slow = now - lastLook_ > lookInterval;
  lastLook_ = now;
  pollsPerLook_ = slow ? 1 : std::min(2 * pollsPerLook_, mostPollsPerLook_);
  pollsSkipped_ = 0;
}

KeyEvent Console::lookForKey() {
  paceLooks();
  if (display_.frameDue()) {
    showLate();
    display_.present(screen_, Urgency::whenDue);
  }
  std::optional<Key> key;
  try {
    key = nextKey();
  } catch (...) {
    showLate();  // the run ends: its last frame shows everything done
    throw;
  }
  if (!key) return KeyEvent();
  showLate();  // what the key brings about starts from a true screen
  return toKeyEvent(*key);
}

std::optional<Key> Console::nextKey() {
  const std::optional<Key> key = keys_.pollKey();
  if (key && (key->isCtrlBreak() || *key == Key::character(keycodes::ctrl('C')))) {
    breakPolled_ = true;
  }
  return key;
}

void Console::discardKeys() {
  pollsPerLook_ = 1;  // the first poll after this looks at once
  display_.present(screen_, Urgency::whenDue);
  keys_.discardKeys();
}

Key Console::waitKey() {
  display_.present(screen_, Urgency::now);
  pollsPerLook_ = 1;  // the first poll after a wait looks at once
  return keys_.waitKey();
}

void Console::releaseForReport() {
  if (released_) return;
  flush();
  display_.releaseForReport(screen_);
  released_ = true;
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
