#pragma once
// What the tests of the survey, the margin question and the cleaning pass share: a fresh
// working directory with the printer a file in it, the names of the source and the
// destination, files written and read byte for byte, and a fixture with the screen model, a
// script of keys and the run's devices.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/test_console.h"
#include "devices/devices.h"
#include "text/cleaning_pass.h"
#include "text/margin_survey.h"
#include "text/pass_settings.h"

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Names as the operator types them, and the host files they come to (a name that matches no
// file is created in lower case).
constexpr const char* sourceSpec = "SOURCE.TXT";
constexpr const char* outputSpec = "SOURCE.KVP";
constexpr const char* sourceFile = "source.txt";
constexpr const char* outputFile = "source.kvp";
constexpr const char* printerName = "PRINTER.OUT";

/// A fresh directory that the test runs in; removed with everything in it at the end.
class WorkDirectory {
 public:
  WorkDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "vz-text-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
    // The printer is a plain file in this directory.
    setenv("LPT1", (path_ / printerName).c_str(), 1);
  }
  ~WorkDirectory() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

inline void writeBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// `lines` each followed by CR LF, as files are written.
inline std::string crlfLines(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

/// `bytes` with every CR LF made a line feed alone: the same text as a Unix file.
inline std::string lfForm(std::string bytes) {
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; ++at) {
    bytes.erase(at, 1);
  }
  return bytes;
}

inline PassSettings passOptions(std::int16_t blankLimit, bool removeDoubleSpacing) {
  PassSettings options;
  options.blankLimit = blankLimit;
  options.removeDoubleSpacing = removeDoubleSpacing;
  options.writeFile = true;
  options.sourceSpec = sourceSpec;
  options.sourceFile = sourceSpec;
  options.outputFile = outputSpec;
  return options;
}

class TextStages : public testing::Test {
 protected:
  /// The survey, its files closed, and the screen cleared for what follows.
  SurveyResult survey(LineEndChoice lineEnds = LineEndChoice::automatic) {
    const SurveyResult result = surveyMargin(console(), devices, sourceSpec, lineEnds);
    return result;
  }

  /// The cleaning pass, then the close of all files that the run frame does.
  bool pass(const PassSettings& options, Columns minimumIndent, LineColumn leftMargin) {
    const bool aborted = runCleaningPass(console(), devices, options, minimumIndent, leftMargin);
    devices.closeAllFiles();
    return aborted;
  }

  /// The cleaning pass after a real survey, with the screen cleared between the two; the pass
  /// keeps the line ends the survey found, as the run frame has it.
  void surveyThenPass(PassSettings options, LineColumn leftMargin,
                      LineEndChoice lineEnds = LineEndChoice::automatic) {
    const SurveyResult surveyed = survey(lineEnds);
    ASSERT_FALSE(surveyed.aborted);
    console().clearScreen();
    options.lineEnds = surveyed.lineEnds;
    pass(options, surveyed.minimumIndent, leftMargin);
  }

  /// The colour of the first cell of the first screen row that reads `text`.
  int colourOfRow(const std::string& text) const {
    for (int r = 1; r <= Screen::rows; ++r) {
      if (screen.row(r) == text) return screen.console.screen().cell(Row(r), Column(1)).colour;
    }
    ADD_FAILURE() << "no row reads \"" << text << "\"";
    return -1;
  }

  Console& console() { return screen.console; }

  WorkDirectory directory;
  TestConsole screen;
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
};
