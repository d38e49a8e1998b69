/*
 * One table pairs each shared question's prompt with the record field that keeps its answer.
 * Noting, reading out and the membership test all go through it, so a row added there reaches all
 * three. Answers go in until `complete` is set and come out only after that.
 */
#include "run/dialog_record.h"

#include <algorithm>
#include <iterator>

#include "base/questions.h"

namespace {
struct HeldQuestion {
  std::string_view prompt;
  std::optional<std::string> DialogRecord::*answer;
};

constexpr HeldQuestion heldQuestions[] = {
    {questions::blankLines, &DialogRecord::blankLines},
    {questions::doubleSpacing, &DialogRecord::doubleSpacing},
    {questions::print, &DialogRecord::print},
    {questions::destinationFile, &DialogRecord::destinationFile},
    {questions::destinationPath, &DialogRecord::destinationPath},
};

const HeldQuestion* heldQuestion(std::string_view prompt) {
  const auto* found =
      std::find_if(std::begin(heldQuestions), std::end(heldQuestions),
                   [prompt](const HeldQuestion& row) { return row.prompt == prompt; });
  return found == std::end(heldQuestions) ? nullptr : found;
}

/// Who a record's answer is told as given by, when a later source refuses it.
constexpr std::string_view recordedBy = "the first source's dialog";
}  // namespace

bool holdsForEverySource(std::string_view prompt) {
  return heldQuestion(prompt) != nullptr;
}

void DialogRecord::note(std::string_view prompt, std::string text) {
  if (complete) return;
  // A prompt without a row is dropped silently: its answer belongs to the current source alone.
  if (const HeldQuestion* held = heldQuestion(prompt)) this->*(held->answer) = std::move(text);
}

std::vector<GivenAnswer> DialogRecord::answers() const {
  std::vector<GivenAnswer> given;
  if (!complete) return given;
  for (const HeldQuestion& held : heldQuestions) {
    const std::optional<std::string>& answer = this->*(held.answer);
    // A question never noted yields no entry, while one noted with empty text does, as an empty
    // answer is an answer too.
    if (answer) given.push_back(GivenAnswer{held.prompt, *answer, std::string(recordedBy)});
  }
  return given;
}
