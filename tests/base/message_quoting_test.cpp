// Names and values in messages: printable ones as they are, anything a terminal could take
// as an order escaped in the $'...' form, as the locale reads the bytes.
#include "base/message_quoting.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

/// LC_CTYPE set to `name` for the life of the object.
class CharacterLocale {
 public:
  explicit CharacterLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    if (std::setlocale(LC_CTYPE, name) == nullptr) ADD_FAILURE() << "no locale " << name;
  }
  ~CharacterLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

struct QuotingCase {
  const char* locale;
  std::string text;
  std::string bare;    // as a name shows
  std::string quoted;  // as a quoted value shows
};

TEST(MessageQuoting, PrintableTextStaysAndEverythingElseIsEscaped) {
  const QuotingCase cases[] = {
      {"C.UTF-8", "memo.txt", "memo.txt", "'memo.txt'"},
      {"C.UTF-8", "it's a\\b.txt", "it's a\\b.txt", "'it's a\\b.txt'"},
      {"C.UTF-8", "caf\xC3\xA9-\xE4\xB8\xAD.txt", "caf\xC3\xA9-\xE4\xB8\xAD.txt",
       "'caf\xC3\xA9-\xE4\xB8\xAD.txt'"},
      {"C.UTF-8", "", "", "''"},
      // C1 CSI, string terminator and OSC; a right-to-left override; a line separator.
      {"C.UTF-8",
       "c1\xC2\x9B"
       "31mRED.txt",
       "$'c1\\u009B31mRED.txt'", "$'c1\\u009B31mRED.txt'"},
      {"C.UTF-8", "\xC2\x9C\xC2\x9D", "$'\\u009C\\u009D'", "$'\\u009C\\u009D'"},
      {"C.UTF-8",
       "u\xE2\x80\xAE"
       "txt.exe",
       "$'u\\u202Etxt.exe'", "$'u\\u202Etxt.exe'"},
      {"C.UTF-8",
       "a\xE2\x80\xA8"
       "b",
       "$'a\\u2028b'", "$'a\\u2028b'"},
      // A private character of the fourth plane, a quote and a backslash beside an escape.
      {"C.UTF-8", "\xF3\xB0\x80\x80'\\", "$'\\U000F0000\\'\\\\'", "$'\\U000F0000\\'\\\\'"},
      // Controls by their letters, ESC and DEL in octal; bytes that are no UTF-8.
      {"C.UTF-8", "a\tb\nc\rd\x1b[31m\x7f", "$'a\\tb\\nc\\rd\\033[31m\\177'",
       "$'a\\tb\\nc\\rd\\033[31m\\177'"},
      {"C.UTF-8", "x\x9By\xC3", "$'x\\233y\\303'", "$'x\\233y\\303'"},
      {"C.UTF-8", "caf\xC3\xA9\x80", "$'caf\xC3\xA9\\200'", "$'caf\xC3\xA9\\200'"},
      // The C locale's set is ASCII: every byte above 127 is escaped.
      {"C", "x\x9By", "$'x\\233y'", "$'x\\233y'"},
      {"C", "caf\xC3\xA9", "$'caf\\303\\251'", "$'caf\\303\\251'"},
      {"C", "plain name", "plain name", "'plain name'"},
  };
  for (const QuotingCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.bare);
    const CharacterLocale locale(c.locale);
    EXPECT_EQ(quotedForMessage(c.text), c.bare);
    EXPECT_EQ(quotedForMessage(c.text, PlainQuoting::single), c.quoted);
  }
}

}  // namespace
