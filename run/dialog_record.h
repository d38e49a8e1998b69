#pragma once
// The answers that hold for every source of a command line: blank lines allowed, double
// spacing, print or test mode, destination file and destination path. The first source's
// dialog fills the record with the answers it took, typed or given by the options; every
// later source takes the record's answers as given, so that these questions are asked once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.h"

struct DialogRecord {
  std::optional<std::string> blankLines;
  std::optional<std::string> doubleSpacing;
  std::optional<std::string> print;
  std::optional<std::string> destinationFile;
  std::optional<std::string> destinationPath;
  /// The dialog and the file naming of a source reached their end: the record holds.
  bool complete = false;

  /// Keeps `text` (in the locale's character set) as the answer taken at `prompt`, when
  /// `prompt` is one of the record's questions and the record is not complete yet; the
  /// answer taken last at a question asked again is the one kept.
  void note(std::string_view prompt, std::string text);
  /// The record's answers, each to its question; none while the record is not complete.
  std::vector<GivenAnswer> answers() const;
};

/// Whether `prompt` is one of the questions a record holds for every source.
bool holdsForEverySource(std::string_view prompt);
