/*
 * Feeds raw terminal bytes to KeyDecoder and compares the keys and position reports that come out.
 * Time is passed in as a value, so the escape wait is tested without sleeping. keysOf makes a
 * fresh decoder and goes through decode, which feeds everything at t0 and then reads as if the
 * wait had passed. Tests about timing, split reads or position reports drive a decoder of their
 * own, because the state it keeps between calls is what they check.
 */
#include "console/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it stands outside the anonymous
// namespace. std::hex stays set on a stream, hence the std::dec at the end.
void PrintTo(const Key& key, std::ostream* os) {
  *os << "Key{" << int(key.code) << ", 0x" << std::hex << int(key.scan) << std::dec << "}";
}

namespace {
using namespace std::string_literals;
using Clock = KeyDecoder::Clock;
const Clock::time_point t0{};
constexpr auto later = KeyDecoder::escapeWait + std::chrono::milliseconds(1);

Key ext(std::uint8_t scan) {
  return Key::extended(scan);
}
Key ch(std::uint8_t code) {
  return Key::character(code);
}

/// Everything the decoder makes of `bytes`, with the escape wait run out at the end.
std::vector<TerminalInput> decode(KeyDecoder& decoder, std::string_view bytes) {
  // The decoder comes from the caller, who may have called expectPositionReport on it first. Since
  // the reads happen after the wait, a sequence still incomplete here is settled as cut short.
  decoder.feed(bytes, t0);
  std::vector<TerminalInput> inputs;
  while (auto input = decoder.next(t0 + later)) inputs.push_back(*input);
  return inputs;
}

std::vector<Key> keysOf(const char* term, std::string_view bytes,
                        std::string_view codeset = "UTF-8") {
  KeyDecoder decoder(term, codeset);
  std::vector<Key> keys;
  for (const TerminalInput& input : decode(decoder, bytes)) {
    if (const Key* key = std::get_if<Key>(&input)) {
      keys.push_back(*key);
    } else {
      ADD_FAILURE() << "a position report where none was asked for";
    }
  }
  return keys;
}

struct KeyCase {
  const char* what;
  // A std::string, since some cases hold zero bytes, at which a plain literal would end. Literals
  // are split where a hex digit follows a hex escape, or the escape would swallow it: ESC and the
  // letter a need two pieces.
  std::string bytes;
  std::vector<Key> expected;
};

// clang-format off
/// What xterm, tmux (TERM=screen or tmux-256color), rxvt and the Linux console send.
const std::vector<KeyCase> keyCases = {
    {"Up, normal cursor mode", "\x1b[A", {ext(0x48)}},
    {"Up, application mode", "\x1bOA", {ext(0x48)}},
    {"Down Left Right", "\x1b[B\x1b[D\x1b[C", {ext(0x50), ext(0x4B), ext(0x4D)}},
    {"F1 xterm", "\x1bOP", {ext(0x3B)}},
    {"F1 rxvt", "\x1b[11~", {ext(0x3B)}},
    {"F1 Linux console", "\x1b[[A", {ext(0x3B)}},
    {"F5 Linux console", "\x1b[[E", {ext(0x3F)}},
    {"F4 F5 xterm", "\x1bOS\x1b[15~", {ext(0x3E), ext(0x3F)}},
    {"F10 F11 F12", "\x1b[21~\x1b[23~\x1b[24~", {ext(0x44), ext(0x85), ext(0x86)}},
    {"Shift-F1 xterm", "\x1b[1;2P", {ext(0x54)}},
    {"Shift-F3 Linux console and rxvt", "\x1b[25~", {ext(0x56)}},
    {"Shift-F10 Linux console", "\x1b[34~", {ext(0x5D)}},
    {"Ctrl-F5", "\x1b[15;5~", {ext(0x62)}},
    {"Alt-F1", "\x1b[1;3P", {ext(0x68)}},
    {"Shift-F11 Ctrl-F12 Alt-F12", "\x1b[23;2~\x1b[24;5~\x1b[24;3~", {ext(0x87), ext(0x8A), ext(0x8C)}},
    {"Home End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {ext(0x47), ext(0x4F), ext(0x47), ext(0x4F)}},
    {"Home End tmux and Linux console", "\x1b[1~\x1b[4~", {ext(0x47), ext(0x4F)}},
    {"Home End rxvt", "\x1b[7~\x1b[8~", {ext(0x47), ext(0x4F)}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(0x52), ext(0x53), ext(0x49), ext(0x51)}},
    {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {ext(0x73), ext(0x74)}},
    {"Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {ext(0x77), ext(0x75)}},
    {"Ctrl-PgUp Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {ext(0x84), ext(0x76)}},
    {"Shift-Up is Up", "\x1b[1;2A", {ext(0x48)}},
    {"Alt-Up", "\x1b[1;3A", {ext(0x98)}},
    {"Shift-Tab", "\x1b[Z", {ext(0x0F)}},
    {"Backspace as DEL", "\x7f", {ch(8)}},
    {"Backspace as Ctrl-H", "\x08", {ch(8)}},
    {"Enter Tab", "\r\t", {ch(13), ch(9)}},
    {"Ctrl-C Ctrl-Z Ctrl-S Ctrl-Q", "\x03\x1a\x13\x11", {ch(3), ch(26), ch(19), ch(17)}},
    {"Ctrl-V Ctrl-O Ctrl-A", "\x16\x0f\x01", {ch(22), ch(15), ch(1)}},
    {"Ctrl-\\ Ctrl-] Ctrl-^ Ctrl-_", "\x1c\x1d\x1e\x1f", {ch(28), ch(29), ch(30), ch(31)}},
    {"Ctrl-Space", std::string(1, '\0'), {ext(0x03)}},
    {"Ctrl-C as CSI u", "\x1b[99;5u", {ch(3)}},
    {"Alt-Q Alt-P", "\x1bq\x1bp", {ext(0x10), ext(0x19)}},
    {"Alt-A Alt-L", "\x1b" "a\x1bl", {ext(0x1E), ext(0x26)}},
    {"Alt-Z Alt-M", "\x1bz\x1bm", {ext(0x2C), ext(0x32)}},
    {"Alt with a capital", "\x1bQ", {ext(0x10)}},
    {"Alt-1 Alt-=", "\x1b" "1\x1b=", {ext(0x78), ext(0x83)}},
    {"Alt with a character no PC key has is refused", "\x1b\xc3\xa9\x1b!\x1b\xc5\xa1", {Key::refused(), Key::refused(), Key::refused()}},
    {"text", "Ab 1~", {ch('A'), ch('b'), ch(' '), ch('1'), ch('~')}},
    {"UTF-8 e acute", "\xc3\xa9", {ch(130)}},
    {"UTF-8 box drawing and shade", "\xe2\x94\x80\xe2\x96\x91", {ch(0xC4), ch(0xB0)}},
    {"a character outside code page 437 is refused", "a\xe2\x82\xac" "b", {ch('a'), Key::refused(), ch('b')}},
    {"an unknown CSI is dropped whole", "a\x1b[99x" "b", {ch('a'), ch('b')}},
    {"a device attributes answer is dropped", "\x1b[?1;2c", {}},
    {"a mouse report is dropped", "\x1b[<0;10;5M", {}},
    {"an old-form mouse report and its three bytes are dropped", "\x1b[M !!a\x1b[M\0\0\0b"s, {ch('a'), ch('b')}},
    {"an old-form mouse report with parameters, ESC among its bytes", "\x1b[1;2M\x1b[Ab", {ch('b')}},
    {"a mouse report with three parameters", "\x1b[32;10;5Ma", {ch('a')}},
    {"an old-form mouse report cut short by the wait", "\x1b[M\0"s, {}},
    {"lone Esc once the wait ran out", "\x1b", {ch(27)}},
    {"Esc then Up", "\x1b\x1b[A", {ext(0x98)}},
    {"F1 split over reads is one key", "\x1bO" "P", {ext(0x3B)}},
    // Shapes the key library reads out of bounds: the decoder drops them whole.
    {"an intermediate byte", "a\x1b[-Ab", {ch('a'), ch('b')}},
    {"a private marker on a cursor key", "\x1b[?A\x1b[>1;2A", {}},
    {"a number too long for the library", "\x1b[" + std::string(21, '6') + "u", {}},
    {"six digits are too many, five are not", "\x1b[000099u\x1b[00099u", {ch('c')}},
    {"nine parameters are too many, eight are not", "\x1b[1;1;1;1;1;1;1;1;1A\x1b[1;1;1;1;1;1;1;1A", {ext(0x48)}},
    {"a sequence of more than 32 bytes", "\x1b[00000;00000;00000;00000;00000;00000A", {}},
    {"CSI u without its character", "\x1b[u\x1b[;5u", {}},
    {"other keys without their character", "\x1b[27;5~\x1b[27;5;~\x1b[27;5;99~", {ch(3)}},
    {"sub-parameters", "\x1b[97:65;2u", {}},
    {"SS3 with parameters", "\x1bO1;2P", {}},
    // Cut short: by a control byte or a new sequence it is dropped, by the wait it is keys.
    {"a control byte cuts a sequence off", "\x1b[1;5\rz", {ch(13), ch('z')}},
    {"ESC cuts a sequence off", "\x1b[1;\x1b[B", {ext(0x50)}},
    {"a bare ESC [ cut off is Alt-[", "\x1b[\r", {ext(0x1A), ch(13)}},
    {"a sequence cut short by the wait", "\x1b[1", {ext(0x1A), ch('1')}},
    {"a faulty sequence cut short by the wait", "\x1b[1-", {}},
    {"UTF-8 with 9B as a continuation byte", "\xe2\x95\x9b", {ch(0xBE)}},
    {"a stray 8-bit CSI in UTF-8", "\x9b-Sx", {ch('x')}},
};
// clang-format on

class KeyTable : public ::testing::TestWithParam<const char*> {};

// In the table the second parameter of a cursor or function key gives the modifier: 2 is Shift, 3
// Alt and 5 Ctrl. So ESC [ 15 ; 5 ~ is F5 with Ctrl, 0x62, while Shift-Up has no code of its own
// and gives plain Up, 0x48.
TEST_P(KeyTable, EveryTerminalSequenceGivesItsPcKey) {
  // The case for an overlong sequence breaks just one rule: six parameters of five digits are both
  // allowed, but they come to 2 + 30 + 5 + 1 = 38 bytes, over the limit of 32.
  for (const KeyCase& c : keyCases) {
    EXPECT_EQ(keysOf(GetParam(), c.bytes), c.expected) << c.what;
  }
}

// The same expectations must hold under each name, so a key in the table cannot depend on what one
// terminfo entry happens to list.
INSTANTIATE_TEST_SUITE_P(Terminals, KeyTable,
                         ::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color",
                                           "linux", "rxvt", "no-such-terminal"));

// Bytes are read in the codeset first and then looked up in code page 437. E9 is e acute in
// ISO-8859-1 and becomes 0x82, but in the C locale it passes through as 0xE9. A character without
// a code still gives one key, the refused one, so it does not vanish.
TEST(KeyDecoder, CharactersComeInTheLocalesSetAndThoseWithoutACodeAreRefused) {
  struct CharacterCase {
    const char* codeset;
    std::string bytes;
    std::vector<Key> expected;
  };
  const Key refused = Key::refused();
  const std::vector<CharacterCase> cases = {
      {"UTF-8", "a\xc3\xa9" "b", {ch('a'), ch(0x82), ch('b')}},
      {"UTF-8", "\xe2\x82\xac\xe4\xb8\xad", {refused, refused}},  // the euro sign, a CJK character
      {"ISO-8859-1", "\xe9\xc7", {ch(0x82), ch(0x80)}},
      {"ISO-8859-1", "\x82", {refused}},  // a C1 control, not a character
      {"ISO-8859-15", "\xa4\xe9", {refused, ch(0x82)}},  // the euro sign has no code
      // The C locale takes every byte as it is, C1 range and all.
      {"ANSI_X3.4-1968", "a\x82\xe9\xff", {ch('a'), ch(0x82), ch(0xE9), ch(0xFF)}},
  };
  for (const CharacterCase& c : cases) {
    EXPECT_EQ(keysOf("xterm", c.bytes, c.codeset), c.expected) << c.codeset;
  }
}

// In a one-byte codeset 9B alone is CSI and 8F is SS3, bytes that UTF-8 uses as continuations. In
// the mouse case the report takes the three bytes after M, 00 9B 9B, and the next 9B starts a
// sequence of its own, Up.
TEST(KeyDecoder, EightBitControlSequencesAreCheckedToo) {
  const std::vector<KeyCase> cases = {
      {"CSI",
       "\x9b"
       "A\x8fP",
       {ext(0x48), ext(0x3B)}},
      {"an intermediate byte", "\x9b-S", {}},
      {"a number too long for the library", "\x9b" + std::string(21, '4') + "u", {}},
      {"a CSI cut off by another is Alt-[", "\x9b\x9b\x9b-S", {ext(0x1A), ext(0x1A)}},
      {"an old-form mouse report", "\x9bM\0\x9b\x9b\x9b" "A"s, {ext(0x48)}},
      {"ESC and CSI",
       "\x1b\x9b"
       "A",
       {ext(0x98)}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keysOf("xterm", c.bytes, "ISO-8859-1"), c.expected) << c.what;
  }
}

TEST(KeyDecoder, RxvtShiftKeysEndInDollar) {
  // ESC [ 3 $ is Shift-Del where terminfo says so; elsewhere $ is an intermediate byte.
  const std::string bytes = "\x1b[3$\x1b[8$\x1b[d";
  // These keys have no shifted codes, so they come out as plain Del, End and Left. Under xterm ESC
  // [ d is unknown and is dropped too.
  EXPECT_EQ(keysOf("rxvt", bytes), (std::vector<Key>{ext(0x53), ext(0x4F), ext(0x4B)}));
  EXPECT_EQ(keysOf("xterm", bytes), std::vector<Key>{});
}

// Of the 100 ESC bytes 98 come out as Esc, and the last two join the x as Alt-X. The run is far
// longer than the 32 bytes allowed to one sequence, so it must not be counted as one.
TEST(KeyDecoder, ARunOfEscBytesGivesEscKeysThenAlt) {
  // Two ESC bytes before a key read as Alt with it; each one before those stands alone.
  std::vector<Key> expected(98, ch(27));
  expected.push_back(ext(0x2D));  // Alt-X
  for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
    EXPECT_EQ(keysOf("xterm", std::string(100, '\x1b') + "x", codeset), expected);
  }
}

TEST(KeyDecoder, EscWaitsForItsSequenceThenStandsAlone) {
  KeyDecoder decoder("xterm-256color", "UTF-8");
  decoder.feed("\x1b", t0);
  // At the moment it arrives an ESC may still begin a sequence, so next gives nothing and deadline
  // tells the caller when to ask again.
  EXPECT_EQ(decoder.next(t0), std::nullopt);
  ASSERT_TRUE(decoder.deadline());
  EXPECT_EQ(*decoder.deadline(), t0 + KeyDecoder::escapeWait);
  // Asking early must not restart the wait: counted from here, it would still be running at the
  // next check, 1 ms after the first deadline.
  EXPECT_EQ(decoder.next(t0 + std::chrono::milliseconds(10)), std::nullopt);
  EXPECT_EQ(decoder.next(t0 + later), TerminalInput(ch(27)));
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  // The same in two reads inside the wait is one key.
  decoder.feed("\x1b[", t0);
  // The half sequence is kept between feeds. Once B completes it, Down comes out at 5 ms with no
  // wait to run out.
  decoder.feed("B", t0 + std::chrono::milliseconds(5));
  EXPECT_EQ(decoder.next(t0 + std::chrono::milliseconds(5)), TerminalInput(ext(0x50)));
}

TEST(KeyDecoder, PositionReportIsTakenOutAmongKeysInOrder) {
  KeyDecoder decoder("xterm-256color", "UTF-8");
  // Without this call a sequence ending in R is not taken for a report, so it must come before the
  // answer is decoded. One report then ends the expectation by itself.
  decoder.expectPositionReport();
  const std::vector<TerminalInput> expected = {ch('a'), ext(0x48),
                                               CellPosition{Row(12), Column(40)}, ch('b')};
  EXPECT_EQ(decode(decoder, "a\x1b[A\x1b[12;40Rb"), expected);
  EXPECT_FALSE(decoder.expectingPositionReport());
}

TEST(KeyDecoder, PositionReportSplitOverReads) {
  KeyDecoder decoder("linux", "UTF-8");
  decoder.expectPositionReport();
  decoder.feed("x\x1b[2", t0);
  decoder.feed("5;8", t0);
  decoder.feed("0R", t0);
  // The x needs no wait, and the three pieces join to ESC [ 25 ; 80 R, complete at t0. The last
  // check shows that no piece is left over as a key.
  EXPECT_EQ(decoder.next(t0), TerminalInput(ch('x')));
  EXPECT_EQ(decoder.next(t0), TerminalInput(CellPosition{Row(25), Column(80)}));
  EXPECT_EQ(decoder.next(t0 + later), std::nullopt);
}

TEST(KeyDecoder, WithoutAQueryTheSameBytesAreShiftF3) {
  // xterm sends Shift-F3 as ESC [ 1 ; 2 R, which is also the report of row 1, column 2.
  EXPECT_EQ(keysOf("xterm-256color", "\x1b[1;2R"), std::vector<Key>{ext(0x56)});
  KeyDecoder decoder("xterm-256color", "UTF-8");
  decoder.expectPositionReport();
  // The first of the two equal sequences uses up the expectation and is a position; the second is
  // a key again.
  EXPECT_EQ(decode(decoder, "\x1b[1;2R\x1b[1;2R"),
            (std::vector<TerminalInput>{CellPosition{Row(1), Column(2)}, ext(0x56)}));
}

TEST(KeyDecoder, ABrokenReportBecomesWhatItsBytesSay) {
  KeyDecoder decoder("xterm-256color", "UTF-8");
  decoder.expectPositionReport();
  // ESC [ 1 ; 5 D is Ctrl-Left, not a report; the report after it still counts.
  EXPECT_EQ(decode(decoder, "\x1b[1;5D\x1b[3;4R"),
            (std::vector<TerminalInput>{ext(0x73), CellPosition{Row(3), Column(4)}}));
}

TEST(KeyDecoder, ManyBytesAtOnceLoseNothing) {
  std::string bytes;
  // Even steps add x and odd ones Up, 200 x 1 + 200 x 3 = 800 bytes in one feed, giving 400 keys
  // that end in x, Up.
  for (int i = 0; i < 400; ++i) bytes += (i % 2) ? "\x1b[A" : "x";
  const std::vector<Key> keys = keysOf("xterm", bytes);
  ASSERT_EQ(keys.size(), 400u);
  EXPECT_EQ(keys[398], ch('x'));
  EXPECT_EQ(keys[399], ext(0x48));
}
}  // namespace
