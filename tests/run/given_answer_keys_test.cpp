#include "run/given_answer_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../console/screen_text.h"
#include "../support/test_console.h"
#include "base/questions.h"
#include "console/answer_line.h"

namespace {

/// A console whose keys are `answers` given ahead over keys typed from a script.
struct GivenConsole {
  GivenConsole(std::vector<GivenAnswer> answers, bool answerEverything)
      : keys(typed, std::move(answers), answerEverything) {}
  NullDisplay display;
  ScriptedKeys typed;
  GivenAnswerKeys keys;
  Console console{display, keys};
  std::string row(int r) const { return rowText(console.screen(), r); }
};

std::string asked(std::string_view question, std::string_view shown) {
  return std::string(question) + "? " + std::string(shown);
}

TEST(GivenAnswerKeys, AGivenAnswerIsTypedOnceAndARefusedOneIsAskedAgainAsUsual) {
  GivenConsole c({{questions::blankLines, "a,b"}, {questions::margin, " \"7,\" "}}, false);
  c.typed.type("3\r");
  EXPECT_EQ(askAnswer(c.console, questions::blankLines), Text("3"));
  EXPECT_EQ(askAnswer(c.console, questions::margin), Text("7,"));
  EXPECT_EQ(c.row(1), asked(questions::blankLines, "a,b"));
  EXPECT_EQ(c.row(2), "");
  EXPECT_EQ(c.row(3), "Redo from start");
  EXPECT_EQ(c.row(4), asked(questions::blankLines, "3"));
  EXPECT_EQ(c.row(5), asked(questions::margin, " \"7,\""));
}

TEST(GivenAnswerKeys, EverythingAnsweredGivesDefaultsAndGoesOnWithoutAKey) {
  GivenConsole c({{questions::source, "*.txt"}}, true);
  const struct {
    std::string_view question;
    const char* value;
  } cases[] = {
      {questions::source, "*.txt"},    // the given answer, once
      {questions::source, ""},         // asked again: the default, here quitting
      {questions::blankLines, ""},     //
      {questions::confirmation, "y"},  // the one answer that goes on
      {questions::confirmation, "y"},  //
      {questions::quit, ""},           //
      {"Any other question ", ""},     //
  };
  for (const auto& q : cases) {
    SCOPED_TRACE(q.question);
    EXPECT_EQ(askAnswer(c.console, q.question), Text(q.value));  // no typed key is taken
  }
  EXPECT_EQ(c.keys.waitKey(), Key::character(keycodes::enter));  // a pause does not wait
}

}  // namespace
