#pragma once
// Answers given on the command line as one more source of answers: the question they answer
// takes them as if they were typed; every other key comes from the keys of the host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host_encoding.h"
#include "console/key_source.h"
#include "run/command_line.h"
#include "run/dialog_record.h"

class GivenAnswerKeys : public KeySource {
 public:
  /// `typed`: the host's keys. `answerEverything`: a question without a given answer (or
  /// asked again) gets its default answer instead of waiting.
  GivenAnswerKeys(KeySource& typed, std::vector<GivenAnswer> answers, bool answerEverything)
      : typed_(typed),
        answers_(std::move(answers)),
        answerEverything_(answerEverything),
        host_(HostEncoding::ofLocale()) {}

  std::optional<Key> pollKey() override { return typed_.pollKey(); }
  /// The next typed key; Enter at once when every answer is given, so that nothing waits
  /// for a person (a listing's pause after each screenful).
  Key waitKey() override;
  bool pollsMayBeBatched() const override { return typed_.pollsMayBeBatched(); }
  bool keysOnlyAtQuestions() const override { return typed_.keysOnlyAtQuestions(); }
  void discardKeys() override { typed_.discardKeys(); }
  bool answersRanOut() const override { return typed_.answersRanOut(); }
  /// The given answer to `prompt`, taken away; under --yes the default answer of `prompt`;
  /// Ctrl-Break after a SIGINT, and after a given answer was refused.
  std::optional<std::vector<Key>> givenAnswer(std::string_view prompt) override;
  /// When `prompt` had its answer from the command line, the run is to end: the next
  /// question breaks off, and refusal() tells why.
  void answerRefused(std::string_view prompt, std::string_view message) override;
  /// Notes the answer `value` took at `prompt` in the record kept (see keepRecord).
  void answerTaken(std::string_view prompt, std::string_view value) override;
  /// The next source's answers, given ahead as at the start; the refusal and the last
  /// question of the source before are forgotten.
  void startSource(std::vector<GivenAnswer> answers);
  /// Notes the answers taken from now on in `record` (nullptr: in none).
  void keepRecord(DialogRecord* record) { record_ = record; }
  /// The line about a refused given answer ("invalid value 'x' for '--to': ..."), or empty.
  const std::string& refusal() const { return refusal_; }
  /// The question that asked last: the one that waited when the answers ran out.
  std::string_view lastQuestion() const { return lastQuestion_; }

 private:
  KeySource& typed_;
  std::vector<GivenAnswer> answers_;
  bool answerEverything_;
  HostEncoding host_;  ///< the locale's character set, that the command line is written in
  std::optional<GivenAnswer> lastGiven_;  ///< the answer last taken, while its question decides
  std::string refusal_;
  std::string lastQuestion_;
  DialogRecord* record_ = nullptr;
};
