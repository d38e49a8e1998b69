#pragma once
// A console for unit tests: the real screen model and answer line, with a display that
// shows nothing and keys typed from a script. End-to-end tests use the real terminal.

#include <array>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/silent_display.h"

/// Keys typed from a script: text is typed as character keys, "\r" is Enter.
class ScriptedKeys : public KeySource {
 public:
  void type(std::string_view text) {
    for (const char c : text) keys_.push_back(Key::character(static_cast<std::uint8_t>(c)));
  }
  void press(Key key) { keys_.push_back(key); }
  std::optional<Key> pollKey() override {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  Key waitKey() override {
    if (keys_.empty()) throw std::logic_error("the test script ran out of keys");
    return *pollKey();
  }

 private:
  std::deque<Key> keys_;
};

/// A console over a SilentDisplay and ScriptedKeys.
struct TestConsole {
  SilentDisplay display;
  ScriptedKeys keys;
  Console console{display, keys};

  /// Row `row` of the screen as text, trailing blanks removed.
  std::string row(int row) const {
    std::array<char, Screen::columns> buffer{};
    std::string text(console.screen().rowCodes(Row(row), buffer));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  /// The rows from 1 to the last one that holds text.
  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int r = 1; r <= Screen::rows; ++r) all.push_back(row(r));
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }
};
