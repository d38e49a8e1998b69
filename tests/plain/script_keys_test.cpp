// Answer lines of a script as keys: written in the locale's character set, typed as code
// page 437 keys, as a terminal's keys are.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "console/plain/line_script_keys.h"

namespace {

/// The codes of the keys that type `line` under the locale `locale`.
std::vector<int> codesUnder(const char* locale, std::string_view line) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
  std::vector<int> codes;
  for (const Key key : keysOfAnswerLine(line, HostEncoding::ofLocale())) codes.push_back(key.code);
  std::setlocale(LC_CTYPE, previous.c_str());
  return codes;
}

TEST(ScriptKeys, LinesInTheLocalesSetBecomeCodePage437Keys) {
  using Codes = std::vector<int>;
  EXPECT_EQ(codesUnder("C.UTF-8", "caf\xC3\xA9"), (Codes{'c', 'a', 'f', 0x82}));
  EXPECT_EQ(codesUnder("C.UTF-8",
                       "\xE2\x82\xAC"
                       "5"),
            (Codes{'?', '5'}));                                                 // no glyph: "?"
  EXPECT_EQ(codesUnder("C.UTF-8", std::string("a\0b", 3)), (Codes{'a', 'b'}));  // no NUL key
  // Under the C locale the bytes are the keys.
  EXPECT_EQ(codesUnder("C", "caf\xC3\xA9"), (Codes{'c', 'a', 'f', 0xC3, 0xA9}));
}

}  // namespace
