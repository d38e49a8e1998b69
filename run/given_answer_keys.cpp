#include "run/given_answer_keys.h"

#include <algorithm>
#include <iterator>

#include "base/message_quoting.h"
#include "base/questions.h"
#include "console/plain/line_script_keys.h"
#include "signals/signal_table.h"

namespace {
struct DefaultAnswer {
  std::string_view question;
  std::string_view text;
};

// What --yes answers where the empty answer (the question's own default) would not go on.
constexpr DefaultAnswer goOnAnswers[] = {
    {questions::confirmation, "y"},
};

std::string_view goOnAnswer(std::string_view prompt) {
  const auto* found =
      std::find_if(std::begin(goOnAnswers), std::end(goOnAnswers),
                   [prompt](const DefaultAnswer& row) { return row.question == prompt; });
  return found == std::end(goOnAnswers) ? std::string_view() : found->text;
}
}  // namespace

Key GivenAnswerKeys::waitKey() {
  return answerEverything_ ? Key::character(keycodes::enter) : typed_.waitKey();
}

std::optional<std::vector<Key>> GivenAnswerKeys::givenAnswer(std::string_view prompt) {
  // Ctrl-C at a terminal that the run does not read comes as SIGINT: it breaks off the next
  // question, given or not, as it would a typed one.
  if (takeInterrupts() > 0 || !refusal_.empty()) return std::vector<Key>{Key::ctrlBreak()};
  lastQuestion_ = prompt;
  lastGiven_.reset();
  const auto given =
      std::find_if(answers_.begin(), answers_.end(),
                   [prompt](const GivenAnswer& answer) { return answer.question == prompt; });
  if (given != answers_.end()) {
    std::vector<Key> keys = keysOfAnswerLine(given->text, host_);
    lastGiven_ = *given;
    answers_.erase(given);  // used once: a question asked again is asked as usual
    return keys;
  }
  if (answerEverything_) return keysOfAnswerLine(goOnAnswer(prompt), host_);
  return std::nullopt;
}

void GivenAnswerKeys::answerRefused(std::string_view prompt, std::string_view message) {
  if (!lastGiven_ || lastGiven_->question != prompt) return;
  refusal_ = "invalid value " + quotedForMessage(lastGiven_->text, PlainQuoting::single) +
             " for " + lastGiven_->givenBy + ": " +
             std::string(message);
  lastGiven_.reset();
}

void GivenAnswerKeys::answerTaken(std::string_view prompt, std::string_view value) {
  if (record_ != nullptr && !record_->complete) record_->note(prompt, host_.fromCp437(value));
}

void GivenAnswerKeys::startSource(std::vector<GivenAnswer> answers) {
  answers_ = std::move(answers);
  lastGiven_.reset();
  refusal_.clear();
  lastQuestion_.clear();
}
