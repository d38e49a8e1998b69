#include "run/given_answer_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../console/screen_text.h"
#include "../support/test_console.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/break_request.h"

namespace {

/// A console whose keys are `answers` given ahead over keys typed from a script.
struct GivenConsole {
  GivenConsole(std::vector<GivenAnswer> answers, bool answerEverything)
      : keys(typed, std::move(answers), answerEverything) {}
  SilentDisplay display;
  ScriptedKeys typed;
  GivenAnswerKeys keys;
  Console console{display, keys};
  std::string row(int r) const { return rowText(console.screen(), r); }
};

std::string asked(std::string_view question, std::string_view shown) {
  return std::string(question) + "? " + std::string(shown);
}

TEST(GivenAnswerKeys, AGivenAnswerIsTypedOnceAsItIsWritten) {
  GivenConsole c({{questions::margin, " \"7,\" "}}, false);
  c.typed.type("3\r");
  EXPECT_EQ(askAnswer(c.console, questions::margin), Text("7,"));
  EXPECT_EQ(askAnswer(c.console, questions::margin), Text("3"));  // asked again: typed
  EXPECT_EQ(c.row(1), asked(questions::margin, " \"7,\""));
  EXPECT_EQ(c.row(2), asked(questions::margin, "3"));
  EXPECT_TRUE(c.keys.refusal().empty());
}

TEST(GivenAnswerKeys, AGivenAnswerRefusedBreaksOffTheQuestionAskedAgainAndSaysWhy) {
  GivenConsole c({{questions::source, "a,b", "SOURCE"}}, true);
  EXPECT_THROW(askAnswer(c.console, questions::source), BreakRequest);
  EXPECT_EQ(c.row(1), asked(questions::source, "a,b"));
  EXPECT_EQ(c.row(3), "Redo from start");
  EXPECT_EQ(c.row(4), asked(questions::source, "*Break*"));
  EXPECT_EQ(c.keys.refusal(), "invalid value 'a,b' for SOURCE: Redo from start");
}

TEST(GivenAnswerKeys, ARefusedAnswerThatWasNotGivenIsAskedAgain) {
  // The given answer was taken; the typed one refused at the next question is asked again.
  GivenConsole c({{questions::blankLines, "1", "'-b'"}}, false);
  c.typed.type("x,y\r4\r");
  EXPECT_EQ(askAnswer(c.console, questions::blankLines), Text("1"));
  EXPECT_EQ(askAnswer(c.console, questions::margin), Text("4"));
  EXPECT_TRUE(c.keys.refusal().empty());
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

// The record of the answers that hold for every source: what the questions took, typed or
// given, the last taken at a question asked again, none of the others; given to the next
// source only once complete, and left as it was by the answers after that.
TEST(GivenAnswerKeys, TheDialogsRecordKeepsWhatItsQuestionsTookUntilComplete) {
  GivenConsole c({{questions::blankLines, "3", "'-b'"}}, false);
  DialogRecord record;
  c.keys.keepRecord(&record);
  c.typed.type("no\rOUT\rOUT/\r7\r");
  askAnswer(c.console, questions::blankLines);
  askAnswer(c.console, questions::doubleSpacing);
  askAnswer(c.console, questions::destinationPath);
  askAnswer(c.console, questions::destinationPath);  // asked again, as after a refusal
  askAnswer(c.console, questions::margin);           // the file's own: not kept
  EXPECT_TRUE(record.answers().empty()) << "not complete yet";
  record.complete = true;
  const std::vector<GivenAnswer> expected = {
      {questions::blankLines, "3"},
      {questions::doubleSpacing, "no"},
      {questions::destinationPath, "OUT/"},
  };
  const std::vector<GivenAnswer> kept = record.answers();
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].question, expected[i].question);
    EXPECT_EQ(kept[i].text, expected[i].text);
  }
  c.keys.startSource(record.answers());
  c.typed.type("9\r");
  EXPECT_EQ(askAnswer(c.console, questions::blankLines), Text("3"));
  EXPECT_EQ(askAnswer(c.console, questions::blankLines), Text("9"));
  EXPECT_EQ(record.blankLines, "3") << "a complete record stays as it is";
}
