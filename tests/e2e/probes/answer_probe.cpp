// Asks questions on the real terminal console and shows each answer's value in brackets, so
// that the answer line can be tried end to end on its own.
//
// Usage: answer_probe [ARGUMENT...]. Each argument is a prompt for askAnswer, except:
//   @ROW,COLUMN  moves the cursor there before the next question;
//   =TEXT        writes TEXT (one item) without ending the line.
// Without arguments it asks "Name ". After the last answer the screen stays as it is; a break
// ends with the key prompt, as in the program.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "console/answer_line.h"
#include "console/break_request.h"
#include "console/console.h"
#include "console/terminal/terminal_host.h"
#include "failure/error_report.h"

namespace {

/// Acts on one argument: a cursor move, a written text, or a question and its value.
void act(Console& console, std::string_view argument) {
  if (argument.starts_with('@')) {
    int row = 0, column = 0;
    std::sscanf(std::string(argument.substr(1)).c_str(), "%d,%d", &row, &column);
    console.moveCursor(Row(row), Column(column));
  } else if (argument.starts_with('=')) {
    console.writeText(argument.substr(1));
  } else {
    const Text value = askAnswer(console, argument);
    console.writeText("[" + std::string(value.view()) + "]");
    console.endLine();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::unique_ptr<TerminalHost> terminal = openTerminalHost();
  if (!terminal) {
    std::fputs("answer_probe: no terminal\n", stderr);
    return 2;
  }
  Console console(*terminal, *terminal);
  console.startConsole();
  console.setColour(colours::lightGrey);
  try {
    if (argc < 2) act(console, "Name ");
    for (int i = 1; i < argc; ++i) act(console, argv[i]);
    console.flush();
  } catch (const BreakRequest&) {
    keyPrompt(console);
  }
  terminal->restore();
  return 0;
}
