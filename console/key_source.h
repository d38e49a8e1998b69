#pragma once
// Where keys come from: the terminal, lines of a script on standard input, answers given on
// the command line, or a test double.

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key.h"

class KeySource {
 public:
  virtual ~KeySource() = default;
  /// The next typed-ahead key, without waiting; nullopt when none waits.
  virtual std::optional<Key> pollKey() = 0;
  /// The next key, waiting for it as long as it takes (the answer line, the key prompt).
  virtual Key waitKey() = 0;
  /// Whether keys reach this source only now and then anyway (a terminal read at most once
  /// a millisecond), so that the console may leave out most polls, and the frames drawn
  /// with them, between two looks.
  virtual bool pollsMayBeBatched() const { return false; }
  /// Whether keys come only while a question waits for them (a script, with no terminal to
  /// watch), so that looks between questions serve the signals only and may be rarer still.
  virtual bool keysOnlyAtQuestions() const { return false; }
  /// Drops every key typed so far, also one whose bytes may still be the start of a longer
  /// key (a lone Esc that the terminal has sent but not yet finished).
  virtual void discardKeys() {
    while (pollKey()) {
    }
  }
  /// The keys of an answer given before the question `prompt` is asked (on the command
  /// line), without the Enter that ends it; a given answer is taken once. nullopt: the
  /// question waits for keys.
  virtual std::optional<std::vector<Key>> givenAnswer(std::string_view /*prompt*/) {
    return std::nullopt;
  }
  /// The question `prompt` refused the answer it was just given, showing `message`
  /// ("Redo from start", ...), and asks again.
  virtual void answerRefused(std::string_view /*prompt*/, std::string_view /*message*/) {}
  /// The question `prompt` took the answer `value` (code page 437), typed or given.
  virtual void answerTaken(std::string_view /*prompt*/, std::string_view /*value*/) {}
  /// Whether the keys have run out for good (the script's input ended), so that the break
  /// that followed says nobody was left to answer.
  virtual bool answersRanOut() const { return false; }
};
